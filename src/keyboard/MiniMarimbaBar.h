#pragma once
// MiniMarimbaBar: a bar's small twin in the overview strip inside the position scroll bar. It
// shows the bar's shape and the tutorial highlight (child 0). Main thread only.

#include "platform/scene/Behaviour.h"
#include "platform/scene/Color.h"

namespace tonvale::scene {
class Image;
}

class MiniMarimbaBar : public tonvale::scene::Behaviour {
  public:
    static constexpr int BarWidth = 16;
    static constexpr int BarDistance = 2;
    static constexpr int BaseBarHeight = 80;
    static constexpr int MIDI_DIFF_HEIGHT = 1;
    static constexpr int MIDI_BLACK_NOTE_BASE_POS_Y = 70;

    MiniMarimbaBar() = default;
    MiniMarimbaBar(const MiniMarimbaBar& other) : Behaviour(other), Midi(other.Midi) {}

    int Midi = 48;
    tonvale::scene::Image* SongRectImage = nullptr; // the highlight picture (child 0)

    // Lays the strip bar out for instrument marimbaType (0..4) and MIDI number midi, and
    // takes the instrument's picture and tint at once.
    void init(int marimbaType, int midi);
    // Colours the highlight and shows it.
    void enableSongRect(const tonvale::scene::Color& color);
    void disableSongRect();
};
