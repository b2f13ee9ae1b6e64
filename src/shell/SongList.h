#pragma once
// SongList: the song menu on its list container inside the menu panel. It holds the names of the
// menu's entries: free play, the nine packaged songs (by number) and the online catalogue.
//
// The menu shows no entries (no ButtonSong clones are made); the names are here because the
// main screen shows the chosen song's name from start-up.

#include "platform/scene/Behaviour.h"

#include <array>
#include <string>

class SongList : public tonvale::scene::Behaviour {
  public:
    // Entry 0 "FreePlay", entries 1..9 the packaged songs "Song/1".."Song/9" (entry 1 a bare
    // title, 2..9 "title - performer", entry 9 with a line break before the dash), entry 10
    // "More songs...".
    static const std::array<std::string, 11> SongNames;
};
