#include "net/HttpLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "core/LibraryFunction.h"

namespace kanorive {
namespace {

// Where the library is installed relative to the program (the build tree is laid out the same way); set at
// build time.
constexpr char kHttpLibraryFromProgram[] = KANORIVE_HTTP_LIBRARY_FROM_PROGRAM;

// The program's own copy, found from where the running program is rather than on the linker's search path, so
// that no other file of that name is taken for it. Without /proc, the linker's search is all there is.
std::string ProgramsHttpLibrary() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::path(kHttpLibraryFromProgram).filename().string();
    }
    return (program.parent_path() / kHttpLibraryFromProgram).lexically_normal().string();
}

struct Loader {
    std::mutex mutex;
    std::string file = ProgramsHttpLibrary();
    HttpSessionFactory factory = nullptr;
};

// Never destroyed: a recording thread may still make a request while the process exits.
Loader& TheLoader() {
    static auto* loader = new Loader;
    return *loader;
}

}  // namespace

OpenedHttpSession OpenHttpSession() {
    Loader& loader = TheLoader();
    HttpSessionFactory factory = nullptr;
    {
        std::lock_guard lock(loader.mutex);
        if (!loader.factory) {
            // Kept open once its factory is found: its sessions may live until the process ends.
            void* library = dlopen(loader.file.c_str(), RTLD_NOW | RTLD_LOCAL);
            loader.factory = LibraryFunction<HttpSessionFactory>(library, kHttpSessionFactoryName);
            if (!loader.factory) {
                // Copied before dlclose, which may reuse the reason's text.
                const char* reason = dlerror();
                QString why = QString::fromLocal8Bit(reason ? reason : "no reason given");
                if (library) {
                    dlclose(library);
                }
                return {nullptr, std::move(why)};
            }
        }
        factory = loader.factory;
    }
    std::unique_ptr<HttpSession> session(factory());
    if (!session) {
        throw std::bad_alloc();
    }
    return {std::move(session), {}};
}

void SetHttpLibraryFileForTests(const std::string& file) {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    loader.file = file.empty() ? ProgramsHttpLibrary() : file;
    loader.factory = nullptr;
}

}  // namespace kanorive
