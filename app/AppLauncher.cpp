#include "AppLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace tonvale::app {

int AppLauncher::exec(int argc, char** argv, const char* fileName) {
    // The running executable's own file, never a search of PATH or the working folder: the
    // app that starts is the one installed beside this one.
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::cerr << "tonvale: cannot find its own folder: " << std::strerror(errno) << '\n';
        return 1;
    }
    std::string path(self, std::size_t(n));
    path.erase(path.rfind('/') + 1);
    path += fileName;

    std::vector<char*> args(argv, argv + argc);
    args[0] = path.data();
    args.push_back(nullptr);
    ::execv(path.c_str(), args.data());
    std::cerr << "tonvale: cannot start " << path << ": " << std::strerror(errno) << '\n';
    return 1;
}

} // namespace tonvale::app
