#pragma once
// WorldSong: a row of the online catalogue's list, showing one song's name and author. Its
// button (bound in the scene) asks the catalogue on "WorldCanvas" to download the song.

#include "online/WorldSongInfo.h"
#include "platform/scene/Behaviour.h"

namespace tonvale::scene {
class Text;
}

class WorldSong : public tonvale::scene::Behaviour {
  public:
    tonvale::scene::Text* TextSongName = nullptr;
    tonvale::scene::Text* TextAuthor = nullptr;
    // The entry the cell shows now. A copy: the catalogue may drop its entries (a Refresh)
    // while recycled cells still remember theirs.
    WorldSongInfo _data;

    WorldSong() = default;
    WorldSong(const WorldSong&) = default;

    void show(const WorldSongInfo& data);
    void _on_Pressed();
    void onCloned(const tonvale::scene::CloneMap& map) override;
};
