/*
 * Picks the data folder, tidies its path, creates it and then tests it, recording a failure as a
 * sentence in problem_. A path from the environment and one from SDL go through the same checks,
 * and problem_ left empty is what marks the folder as writable.
 */
#include "platform/desktop/DataFolder.h"

#include <SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tonvale::desktop {

namespace {

// Stops at one character so that the root "/" survives; "/data//" becomes "/data".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

DataFolder DataFolder::resolve() {
    DataFolder folder;
    if (const char* env = std::getenv("TONVALE_DATA_DIR"); env && *env) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(env, ec);
        // Normalising turns "/a/../b/" into "/b/", whose last slash is stripped below.
        folder.path_ = ec ? std::string(env) : absolute.lexically_normal().string();
    } else {
        // An empty organisation keeps the folder at <data home>/Tonvale.
        char* pref = SDL_GetPrefPath("", "Tonvale");
        if (!pref) {
            folder.problem_ = std::string("There is no private data folder (") + SDL_GetError() +
                              "), so recordings, exports and settings are not saved.";
            return folder;
        }
        folder.path_ = pref;
        SDL_free(pref);
    }
    folder.path_ = withoutTrailingSlash(folder.path_);

    std::error_code ec;
    std::filesystem::create_directories(folder.path_, ec);
    // The outcome decides, not the error from create_directories, which this call overwrites in
    // ec.
    folder.exists_ = std::filesystem::is_directory(folder.path_, ec);
    if (!folder.exists_) {
        // Typically a regular file where the folder (or one of its parents) should be.
        folder.problem_ = "The private data folder " + folder.path_ +
                          " cannot be created (a file may be in its way), so recordings, "
                          "exports and settings are not saved.";
    } else if (::access(folder.path_.c_str(), W_OK | X_OK) != 0) {
        // Adding a file to a folder takes both write and search permission on it.
        folder.problem_ = "The private data folder " + folder.path_ +
                          " is not writable, so recordings, exports and settings are not saved.";
    }
    return folder;
}

} // namespace tonvale::desktop
