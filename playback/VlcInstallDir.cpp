/*
 * Finds the directory VLC is loaded from. A setting in the environment wins outright; otherwise
 * the dynamic linker is asked for its search directories, the user's own are taken out, and the
 * first one left that holds the library file is the answer. Nothing is cached, so a later call
 * works it all out again.
 */
#include "playback/VlcInstallDir.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kanorive {
namespace {

// The dynamic linker's own default directories (those it searches without any configuration), in its order.
std::vector<std::string> SplitPathList(const char* list) {
    // Trailing slashes go so that entries compare equal to the linker's: "/opt/a/:/b" gives
    // "/opt/a" and "/b", while "/" alone stays.
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = list; c != nullptr && *c != '\0'; ++c) {
        if (*c == ':' || *c == ';') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    // The last part has no separator after it; a null or empty list thus gives one empty part.
    parts.push_back(part);
    for (std::string& p : parts) {
        while (p.size() > 1 && p.back() == '/') {
            p.pop_back();
        }
    }
    return parts;
}

std::vector<std::string> DefaultLibraryDirs() {
    std::vector<std::string> dirs;
    const std::vector<std::string> userDirs = SplitPathList(std::getenv("LD_LIBRARY_PATH"));
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (self == nullptr) {
        return dirs;
    }
    Dl_serinfo size{};
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        // The answer has a variable length. Whole max_align_t units keep it aligned, and the + 1
        // covers the remainder: with 32-byte units, 100 bytes take 3 + 1 = 4.
        std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
        // The second request expects the size and count of the first in its own buffer.
        info->dls_size = size.dls_size;
        info->dls_cnt = size.dls_cnt;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                std::string dir = info->dls_serpath[i].dls_name;
                while (dir.size() > 1 && dir.back() == '/') {
                    dir.pop_back();
                }
                // glibc does not flag where an entry came from: leave out those of LD_LIBRARY_PATH.
                if (std::find(userDirs.begin(), userDirs.end(), dir) == userDirs.end()) {
                    dirs.push_back(dir);
                }
            }
        }
    }
    dlclose(self);
    return dirs;
}

}  // namespace

std::string ReadVlcInstallDir() {
    // Returned unchecked: the default directories are not tried even if this one lacks the
    // library.
    if (const char* setting = std::getenv("KANORIVE_VLC_DIR")) {
        return setting;
    }
    for (const std::string& dir : DefaultLibraryDirs()) {
        std::error_code error;
        // With an error_code, a directory that cannot be examined counts as a miss instead of
        // throwing.
        if (std::filesystem::is_regular_file(dir + "/libvlc.so.5", error)) {
            return dir;
        }
    }
    return {};
}

}  // namespace kanorive
