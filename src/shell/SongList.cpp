#include "shell/SongList.h"

#include "platform/scene/SceneObject.h"
#include "shell/ButtonSong.h"

// The packaged songs' titles live beside the songs (assets/songs/titles.json); the build writes
// them into SongTitles.inc as string literals, one per line.
const std::array<std::string, 11> SongList::SongNames = {
    "FreePlay",
#include "SongTitles.inc"
    "More songs...",
};

// start() runs once, the first time the container is active: the entries are made then and
// never again.
void SongList::start() {
    if (!buttonSongTemplate)
        return;
    tonvale::scene::SceneObject& container = gameObject();
    const float height = buttonSongTemplate->size().y;
    const int last = int(SongNames.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const int before = container.childCount();
        tonvale::scene::SceneObject& entry = buttonSongTemplate->clone(&container);
        entry.setActive(true);
        entry.setAnchoredPosition({0.0f, -float(before) * (height + spacing)});
        entry.requireComponent<ButtonSong>().init(i == last ? MORE_SONGS_VALUE : i,
                                                  SongNames[std::size_t(i)]);
    }
}
