#pragma once
// MidiInput: the notes of the MIDI controllers plugged in. The desktop build listens to every
// input port of the system's MIDI sequencer and follows ports coming and going; the keyboard
// takes what arrived once a frame. No controller (or no sequencer) simply delivers nothing.

#include "platform/MidiNoteMessage.h"

#include <vector>

namespace tonvale {

class MidiInput {
  public:
    virtual ~MidiInput() = default;

    // Appends the note messages received since the last call to `out`, oldest first. Main
    // thread; allocates nothing once `out` has grown to a frame's worth.
    virtual void takeMessages(std::vector<MidiNoteMessage>& out) = 0;
};

} // namespace tonvale
