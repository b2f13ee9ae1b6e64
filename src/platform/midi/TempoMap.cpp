/*
 * Integer arithmetic in 128 bits turns ticks into microseconds and note lengths into fractions,
 * and the one division comes last, so rounding does not add up from change to change. The
 * constructor sorts the changes, keeps one per tick and sums the scaled start of each. For
 * metrical files a query finds the change in force by binary search and goes on from its start;
 * for SMPTE files time follows from the frame rate alone.
 */
#include "platform/midi/TempoMap.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tonvale::midi {

namespace {

using Wide = unsigned __int128;

constexpr std::int64_t INT64_MAXIMUM = std::numeric_limits<std::int64_t>::max();

// num / den rounded to nearest, halves up, saturated to the int64 range.
std::int64_t roundedQuotient(Wide num, Wide den) {
    // Doubling both sides keeps half of den whole even when den is odd. For 5 / 2 this gives (10 +
    // 2) / 4 = 3.
    Wide q = (num * 2 + den) / (den * 2);
    return q > Wide(INT64_MAXIMUM) ? INT64_MAXIMUM : std::int64_t(q);
}

// 29 in the header means 29.97 frames per second (30 drop-frame).
void smpteRate(const TimeDivision& d, std::uint64_t& framesNum, std::uint64_t& framesDen) {
    if (d.smpteFrames == 29) {
        framesNum = 30000;
        framesDen = 1001;
    } else {
        framesNum = std::uint64_t(d.smpteFrames);
        framesDen = 1;
    }
}

Wide gcdWide(Wide a, Wide b) {
    while (b != 0) {
        Wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

TempoMap::TempoMap() : TempoMap(TimeDivision::metrical(480), {}) {}

TempoMap::TempoMap(TimeDivision division, std::vector<Change> changes)
    : division_(division), changes_(std::move(changes)) {
    // Clamped before the sort, so that changes at negative ticks become equal to those at 0 and
    // are merged with them below.
    for (Change& c : changes_)
        c.tick = std::max<std::int64_t>(c.tick, 0);
    // The sort must be stable: among equal ticks the caller's later entry has to stay last to win.
    std::stable_sort(changes_.begin(), changes_.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    // Keep the last change of each tick: it is the one in force after that tick's events.
    auto out = changes_.begin();
    for (auto it = changes_.begin(); it != changes_.end(); ++it) {
        if (out != changes_.begin() && (out - 1)->tick == it->tick)
            *(out - 1) = *it;
        else
            *out++ = *it;
    }
    changes_.erase(out, changes_.end());
    // indexAt() and bpmAtTickZero() rely on there being a change at tick 0.
    if (changes_.empty() || changes_.front().tick > 0)
        changes_.insert(changes_.begin(), Change{0, DEFAULT_MICROS_PER_QUARTER});

    scaledStarts_.resize(changes_.size());
    scaledStarts_[0] = 0;
    // The division by ticks per quarter is left to the query. At 480 ticks per quarter and a tempo
    // of 500000, a change at tick 960 starts at 480000000, which is 1000000 microseconds.
    for (std::size_t i = 1; i < changes_.size(); ++i) {
        Wide span = Wide(changes_[i].tick - changes_[i - 1].tick);
        scaledStarts_[i] = scaledStarts_[i - 1] + span * changes_[i - 1].microsPerQuarter;
    }
}

std::size_t TempoMap::indexAt(std::int64_t tick) const {
    // Finds the first change after tick; the one before it is in force, so a change at exactly
    // tick already counts.
    auto it = std::upper_bound(changes_.begin(), changes_.end(), tick,
                               [](std::int64_t t, const Change& c) { return t < c.tick; });
    return it == changes_.begin() ? 0 : std::size_t(it - changes_.begin()) - 1;
}

double TempoMap::bpmAtTickZero() const {
    return 60000000.0 / changes_.front().microsPerQuarter;
}

std::uint32_t TempoMap::microsPerQuarterAt(std::int64_t tick) const {
    return changes_[indexAt(std::max<std::int64_t>(tick, 0))].microsPerQuarter;
}

std::int64_t TempoMap::microsecondsAt(std::int64_t tick) const {
    tick = std::max<std::int64_t>(tick, 0);
    if (division_.isSmpte()) {
        std::uint64_t framesNum = 0, framesDen = 1;
        smpteRate(division_, framesNum, framesDen);
        return roundedQuotient(Wide(tick) * 1000000u * framesDen,
                               Wide(framesNum) * std::uint64_t(division_.ticksPerFrame));
    }
    std::size_t i = indexAt(tick);
    Wide scaled = scaledStarts_[i] + Wide(tick - changes_[i].tick) * changes_[i].microsPerQuarter;
    return roundedQuotient(scaled, Wide(std::uint64_t(division_.ticksPerQuarter)));
}

NoteFraction TempoMap::wholeNoteFraction(const MidiNote& note) const {
    std::int64_t length = std::max<std::int64_t>(note.lengthTicks, 0);
    if (!division_.isSmpte())
        return {length, 4 * std::int64_t(division_.ticksPerQuarter)};

    // length x (1e6 / ticks per second) over 4 quarter notes of the tempo in force.
    std::uint64_t framesNum = 0, framesDen = 1;
    smpteRate(division_, framesNum, framesDen);
    Wide num = Wide(std::uint64_t(length)) * 1000000u * framesDen;
    Wide den = Wide(4u) * microsPerQuarterAt(note.startTick) * framesNum *
               std::uint64_t(division_.ticksPerFrame);
    // At 25 frames of 40 ticks and a tempo of 500000, 500 ticks give 500000000 / 2000000000,
    // reduced to 1 / 4. A length of 0 becomes 0 / 1.
    Wide g = gcdWide(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    // Absurd lengths only: keep the ratio, give up exactness.
    while (num > Wide(INT64_MAXIMUM) || den > Wide(INT64_MAXIMUM)) {
        num >>= 1;
        den >>= 1;
    }
    // The halving can bring den down to 0, and NoteFraction needs it above 0.
    return {std::int64_t(num), std::max<std::int64_t>(std::int64_t(den), 1)};
}

} // namespace tonvale::midi
