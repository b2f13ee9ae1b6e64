#pragma once
// ModuleLoader: opens one of the app's own shared modules and resolves its entry function.
//
// The module is looked for only in the folders given, by full path: by default the running
// executable's own folder (the build tree keeps the module beside the app) and then
// lib/tonvale beside the executable's bin folder (the installed layout). Neither the
// environment's library path nor the working folder is searched, so a module left in a folder
// the user happens to run from is never picked up.
//
// A module once opened stays loaded for the life of the process: what it made (objects, their
// code) may be in use until the very end.

#include <string>
#include <vector>

namespace tonvale::net {

class ModuleLoader {
  public:
    // Opens the first of `folders`/`fileName` that exists. On failure, error() says why.
    ModuleLoader(const std::string& fileName, const std::vector<std::string>& folders);
    explicit ModuleLoader(const std::string& fileName)
        : ModuleLoader(fileName, foldersBesideExecutable()) {}
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The file opened; empty when none was.
    const std::string& path() const { return path_; }
    // Why the module or a symbol could not be had; empty when nothing failed.
    const std::string& error() const { return error_; }

    // The address of `symbol` in the module; null (and error() set) when it is not there.
    void* resolve(const char* symbol);

    // The executable's folder, then <its parent>/lib/tonvale; empty when /proc/self/exe
    // cannot be read.
    static std::vector<std::string> foldersBesideExecutable();

  private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace tonvale::net
