#pragma once
// TempoMap: every tempo change of a MIDI file on one time line, turning ticks into
// microseconds and note lengths into fractions of a whole note.
//
// Metrical files: time advances by the tempo in force (microseconds per quarter note) over the
// ticks per quarter note; 120 beats per minute until the first change. SMPTE files: a tick is a
// fixed fraction of a second (one frame over ticks per frame), so tempo changes do not move
// time; they still give the tempo at tick 0 and the length of a whole note.

#include "platform/midi/MidiNote.h"
#include "platform/midi/NoteFraction.h"
#include "platform/midi/TimeDivision.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tonvale::midi {

class TempoMap {
  public:
    struct Change {
        std::int64_t tick = 0;              // absolute tick, >= 0
        std::uint32_t microsPerQuarter = 0; // 1..16777215
        friend bool operator==(const Change&, const Change&) = default;
    };

    static constexpr std::uint32_t DEFAULT_MICROS_PER_QUARTER = 500000; // 120 beats per minute

    // 480 ticks per quarter note at 120 beats per minute throughout.
    TempoMap();
    // changes in any order; at equal ticks the later entry wins; microsPerQuarter must be > 0.
    TempoMap(TimeDivision division, std::vector<Change> changes);

    const TimeDivision& division() const { return division_; }
    // The changes in force, ascending, one per tick, the first at tick 0 (120 BPM if the file
    // set none there).
    std::span<const Change> changes() const { return changes_; }

    // Beats (quarter notes) per minute at tick 0.
    double bpmAtTickZero() const;
    // Microseconds per quarter note in force at tick (ticks < 0 count as 0).
    std::uint32_t microsPerQuarterAt(std::int64_t tick) const;
    // Time of tick from the start of the file in microseconds, rounded to nearest (halves up);
    // ticks < 0 count as 0; saturates at the int64 maximum for absurd ticks.
    std::int64_t microsecondsAt(std::int64_t tick) const;
    // The note's length over a whole note: lengthTicks / (4 x ticks per quarter note). For SMPTE
    // files the quarter note is the tempo in force at the note's start.
    NoteFraction wholeNoteFraction(const MidiNote& note) const;

  private:
    std::size_t indexAt(std::int64_t tick) const;

    TimeDivision division_;
    std::vector<Change> changes_;
    // Start of each change in microseconds x ticks per quarter note, exact (metrical files).
    std::vector<unsigned __int128> scaledStarts_;
};

} // namespace tonvale::midi
