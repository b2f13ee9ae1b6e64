#pragma once
// MidiFile: what the reader takes from a Standard MIDI File: every note of every track merged
// into one list, and the tempo map.

#include "platform/midi/MidiNote.h"
#include "platform/midi/TempoMap.h"
#include "platform/midi/TimeDivision.h"

#include <vector>

namespace tonvale::midi {

struct MidiFile {
    int format = 0;         // 0, 1 or 2 as the header says
    int declaredTracks = 0; // the header's track count, 0..65535
    int tracks = 0;         // track chunks actually read
    TimeDivision division;
    // Ascending start tick; equal ticks keep track order, then event order within a track.
    std::vector<MidiNote> notes;
    TempoMap tempoMap;
};

} // namespace tonvale::midi
