#pragma once
// ButtonSong: one entry of the song menu, cloned from the menu's template by SongList. Its child
// 0 is the entry's label; `value` is what choosing it means to the controller (-1 the online
// catalogue, 0 free play, 1..9 a packaged song). The scene binds the entry's button to
// _on_pressed.

#include "platform/scene/Behaviour.h"

#include <string>

class ButtonSong : public tonvale::scene::Behaviour {
  public:
    int value = 0;

    // Stores value and shows songName on the label.
    void init(int value, const std::string& songName);
    // Hands value to the controller on "Main Camera" (Main::_on_chooseSong).
    void _on_pressed();
};
