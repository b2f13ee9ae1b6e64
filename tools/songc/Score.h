#pragma once
// Score: what a song source compiles to, before it becomes a Standard MIDI File.

#include <cstdint>
#include <string>
#include <vector>

namespace songc {

struct ScoreNote {
    std::int64_t start = 0;  // ticks from the start of the song
    std::int64_t length = 0; // ticks, > 0
    int pitch = 60;          // MIDI note number 0..127
    int channel = 0;         // 0 right hand, 1 left hand
    int velocity = 80;       // 1..127
};

struct ScoreTempo {
    std::int64_t tick = 0;
    int microsPerQuarter = 500000; // 120 beats per minute
};

struct Score {
    std::string title;
    int ppq = 480;                  // ticks per quarter note
    int numerator = 4;              // time signature
    int denominator = 4;            // a power of two
    std::vector<ScoreTempo> tempos; // ascending tick, at least one at tick 0
    std::vector<ScoreNote> notes;   // ascending (start, channel, pitch)
    std::int64_t endTick = 0;       // the end of the last note or rest
};

} // namespace songc
