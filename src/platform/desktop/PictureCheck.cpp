/*
 * Walks a draw list's quads, resolves each picture key to a file and test-decodes it, stopping at
 * the first failure and remembering the keys that passed.
 */
#include "platform/desktop/PictureCheck.h"

#include "platform/net/PictureStore.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tonvale::desktop {

bool PictureCheck::check(const scene::DrawList& list, std::string& error) {
    for (const scene::DrawItem& item : list) {
        if (item.kind != scene::DrawItem::Kind::Quad || !item.imageKey || item.imageKey->empty())
            continue;
        const std::string& key = *item.imageKey;
        // The set holds keys, not paths, so two keys that resolve to one file decode it twice.
        if (good_.count(key))
            continue;
        // A downloaded picture was decoded when it arrived; one no longer kept draws nothing,
        // as in a window.
        if (net::PictureStore::isStoreKey(key))
            continue;
        const std::string& path = images_.resolve(key);
        if (path.empty()) {
            error = "missing picture " + images_.describeMissing(key);
            return false;
        }
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) {
            error = "cannot decode picture file '" + path + "': " + IMG_GetError();
            return false;
        }
        SDL_FreeSurface(surface);
        // Reached only after a successful decode, so a failed key is tried again on the next call.
        good_.insert(key);
    }
    return true;
}

} // namespace tonvale::desktop
