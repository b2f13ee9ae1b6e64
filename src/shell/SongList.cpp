#include "shell/SongList.h"

// The packaged songs' titles live beside the songs (assets/songs/titles.json); the build writes
// them into SongTitles.inc as string literals, one per line.
const std::array<std::string, 11> SongList::SongNames = {
    "FreePlay",
#include "SongTitles.inc"
    "More songs...",
};
