#include "platform/desktop/DataFolder.h"

#include "platform/Files.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace tonvale::desktop {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string resolveDataFolder() {
    std::string folder;
    if (const char* env = std::getenv("TONVALE_DATA_DIR"); env && *env) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(env, ec);
        folder = ec ? std::string(env) : absolute.lexically_normal().string();
    } else {
        // An empty organisation keeps the folder at <data home>/Tonvale.
        char* pref = SDL_GetPrefPath("", "Tonvale");
        if (!pref)
            return {};
        folder = pref;
        SDL_free(pref);
    }
    folder = withoutTrailingSlash(folder);
    if (!files::createFolders(folder))
        return {};
    return folder;
}

} // namespace tonvale::desktop
