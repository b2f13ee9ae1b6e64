#pragma once
// TimeDivision: the header's division word, either ticks per quarter note or SMPTE time
// (frames per second and ticks per frame).

#include <cstdint>

namespace tonvale::midi {

struct TimeDivision {
    int ticksPerQuarter = 480; // 1..32767 when metrical; 0 when SMPTE
    int smpteFrames = 0;       // 24, 25, 29 (30 drop-frame, i.e. 29.97) or 30 when SMPTE; else 0
    int ticksPerFrame = 0;     // 1..255 when SMPTE; else 0

    bool isSmpte() const { return smpteFrames != 0; }

    // Ticks per quarter note (metrical), or 0 for SMPTE.
    static TimeDivision metrical(int ticksPerQuarter) { return {ticksPerQuarter, 0, 0}; }
    static TimeDivision smpte(int frames, int ticksPerFrame) { return {0, frames, ticksPerFrame}; }

    friend bool operator==(const TimeDivision&, const TimeDivision&) = default;
};

} // namespace tonvale::midi
