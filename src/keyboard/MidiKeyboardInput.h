#pragma once
// MidiKeyboardInput: a MIDI controller plays the bars. Once a frame it takes the note messages
// that arrived from the platform's MIDI input (Platform::midiInput) since the last frame; a
// note-on on a note the keyboard has a bar for taps that bar, exactly as a finger entering it
// would, at the strike volume scaled by the velocity (127 plays the full volume); its note-off
// lets go of the bar as a finger leaving it does. Notes without a bar are ignored, and so are
// note-ons while a finger could reach no bar at all (a dialog or the loading screen covers the
// keyboard); bars scrolled out of view play, as a controller's keys are all there. The note
// number is the bar's own (the numbers the songs use), whatever the instrument. Lives on
// "Main Camera". Main thread only.

#include "platform/MidiNoteMessage.h"
#include "platform/scene/Behaviour.h"

#include <array>
#include <vector>

class MidiKeyboardInput : public tonvale::scene::Behaviour {
  public:
    // Volume scale of a note-on's velocity (1..127): linear, 127 is 1.
    static float velocityScale(int velocity);

    MidiKeyboardInput();
    MidiKeyboardInput(const MidiKeyboardInput& other);

    void update() override;

  private:
    void handle(const tonvale::MidiNoteMessage& message);
    // True when some bar lies open to a finger (MarimbaBar::isOpenToFingers).
    static bool isKeyboardOpenToFingers();

    std::vector<tonvale::MidiNoteMessage> messages_; // reused every frame
    std::array<bool, 128> held_{};                  // notes whose bar was tapped and not let go
    bool keyboardOpen_ = true;                      // this frame's isKeyboardOpenToFingers
};
