/*
 * Tries the folders in order, opens the module from the first absolute one that has it, and keeps
 * the handle for later symbol lookups. Failures are left in error_ for the caller to read.
 */
#include "platform/net/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tonvale::net {

ModuleLoader::ModuleLoader(const std::string& fileName, const std::vector<std::string>& folders) {
    std::string looked;
    for (const std::string& folder : folders) {
        if (folder.empty() || folder.front() != '/')
            continue; // a relative folder would be the working folder's
        std::string candidate = folder + '/' + fileName;
        if (::access(candidate.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : ", ") + folder;
            continue;
        }
        ::dlerror();
        // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL
        // keeps the module's symbols out of later lookups by other libraries.
        handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but cannot be opened ends the search; later folders are not tried.
        if (!handle_) {
            const char* why = ::dlerror();
            error_ = why ? why : "cannot open " + candidate;
            return;
        }
        path_ = std::move(candidate);
        return;
    }
    error_ = fileName + " not found" + (looked.empty() ? std::string() : " in " + looked);
}

void* ModuleLoader::resolve(const char* symbol) {
    if (!handle_)
        return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, symbol);
    if (!address) {
        const char* why = ::dlerror();
        error_ = why ? why : std::string(symbol) + " not found in " + path_;
    }
    return address;
}

std::vector<std::string> ModuleLoader::foldersBesideExecutable() {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the count n.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string folder(self, std::size_t(n));
    // For /opt/x/bin/app this leaves /opt/x/bin, and the second folder becomes /opt/x/lib/tonvale.
    folder.erase(folder.rfind('/'));
    std::string parent = folder.substr(0, folder.rfind('/'));
    return {folder, parent + "/lib/tonvale"};
}

} // namespace tonvale::net
