#pragma once
// SongList: the song menu on its list container inside the menu panel. The first time the
// container is shown it fills itself with one entry per name of SongNames, each cloned from the
// ButtonSong template and stacked top to bottom: free play, the nine packaged songs (by number)
// and the online catalogue.

#include "platform/scene/Behaviour.h"

#include <array>
#include <string>

namespace tonvale::scene {
class SceneObject;
}

class SongList : public tonvale::scene::Behaviour {
  public:
    // Entry 0 "FreePlay", entries 1..9 the packaged songs "Song/1".."Song/9" (entry 1 a bare
    // title, 2..9 "title - performer", entry 9 with a line break before the dash), entry 10
    // "More songs...".
    static const std::array<std::string, 11> SongNames;
    // The value the catalogue entry (the last) gives the controller.
    static constexpr int MORE_SONGS_VALUE = -1;

    // The entry template: a button carrying ButtonSong (set in the scene).
    tonvale::scene::SceneObject* buttonSongTemplate = nullptr;
    // Layout units between two entries.
    float spacing = 10.0f;

    void start() override;
};
