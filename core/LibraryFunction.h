#pragma once

#include <dlfcn.h>

#include <cstring>

namespace kanorive {

// A function of a library opened with dlopen; nothing when the library is not open or has no such symbol.
// dlsym gives an object pointer; copying its bits is the portable way to turn it into a function pointer.
template <typename Fn>
Fn LibraryFunction(void* library, const char* name) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* address = library != nullptr ? dlsym(library, name) : nullptr;
    Fn function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

}  // namespace kanorive
