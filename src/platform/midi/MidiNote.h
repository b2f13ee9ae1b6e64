#pragma once
// MidiNote: one note of a Standard MIDI File as the reader pairs it.

#include <cstdint>

namespace tonvale::midi {

struct MidiNote {
    std::int64_t startTick = 0;   // absolute ticks from the start of the file
    std::int64_t lengthTicks = 0; // >= 0; a note never ended lasts to its track's end
    int number = 0;               // note number 0..127
    int channel = 0;              // channel 0..15

    friend bool operator==(const MidiNote&, const MidiNote&) = default;
};

} // namespace tonvale::midi
