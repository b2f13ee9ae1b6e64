// Ticks to microseconds, the tempo at tick 0 and note lengths, as read from files.

#include "SmfBuilder.h"

#include "platform/midi/MidiReader.h"

#include <gtest/gtest.h>

using namespace tonvale::midi;
using namespace tonvale::midi::test;

namespace {

TEST(TempoMap, WithoutTempoEventsIs120Bpm) {
    MidiFile file = MidiReader::read(smf(0, 480, {Track().on(960, 0, 60).off(480, 0, 60).end()}));
    EXPECT_DOUBLE_EQ(file.tempoMap.bpmAtTickZero(), 120.0);
    EXPECT_EQ(file.tempoMap.microsecondsAt(960), 1000000);
    EXPECT_EQ(file.tempoMap.changes().size(), 1u);
}

// Tempo changes of every track go into one map: here they live in a track without notes.
TEST(TempoMap, TakesEveryTempoChangeOfEveryTrack) {
    MidiFile file = MidiReader::read(
        smf(1, 480,
            {Track().tempo(0, 1000000).tempo(960, 250000).end(),
             Track().on(0, 0, 60).off(10, 0, 60).end(), Track().tempo(1440, 2000000).end()}));
    const TempoMap& map = file.tempoMap;
    EXPECT_DOUBLE_EQ(map.bpmAtTickZero(), 60.0);
    struct Row {
        std::int64_t tick;
        std::int64_t micros;
    };
    for (Row r : {Row{0, 0}, Row{480, 1000000}, Row{960, 2000000}, Row{1200, 2125000},
                  Row{1440, 2250000}, Row{1680, 3250000}}) {
        EXPECT_EQ(map.microsecondsAt(r.tick), r.micros) << "tick " << r.tick;
    }
    EXPECT_EQ(map.microsPerQuarterAt(1439), 250000u);
    EXPECT_EQ(map.microsPerQuarterAt(1440), 2000000u);
}

TEST(TempoMap, FirstTempoAfterTickZeroLeaves120BpmBeforeIt) {
    MidiFile file = MidiReader::read(smf(0, 480, {Track().tempo(480, 1000000).end(480)}));
    EXPECT_DOUBLE_EQ(file.tempoMap.bpmAtTickZero(), 120.0);
    EXPECT_EQ(file.tempoMap.microsecondsAt(960), 500000 + 1000000);
}

// Several tempos at one tick: the last one read (track order, then event order) holds.
TEST(TempoMap, LastTempoAtATickWins) {
    MidiFile file = MidiReader::read(smf(
        1, 480, {Track().tempo(0, 400000).tempo(0, 600000).end(), Track().tempo(0, 750000).end()}));
    EXPECT_DOUBLE_EQ(file.tempoMap.bpmAtTickZero(), 80.0);
    EXPECT_EQ(file.tempoMap.changes().size(), 1u);
}

TEST(TempoMap, Format2TempoChangesFollowTheirTrack) {
    MidiFile file =
        MidiReader::read(smf(2, 480,
                             {Track().on(0, 0, 60).off(960, 0, 60).end(),
                              Track().tempo(0, 1000000).on(0, 0, 62).off(480, 0, 62).end()}));
    EXPECT_EQ(file.notes.at(1).startTick, 960);
    EXPECT_EQ(file.tempoMap.microsecondsAt(960), 1000000);
    EXPECT_EQ(file.tempoMap.microsecondsAt(1440), 2000000);
}

TEST(TempoMap, RoundsMicrosecondsToNearest) {
    TempoMap thirds(TimeDivision::metrical(3), {});
    EXPECT_EQ(thirds.microsecondsAt(1), 166667); // 166666.67
    EXPECT_EQ(thirds.microsecondsAt(2), 333333); // 333333.33
    TempoMap halves(TimeDivision::metrical(2), {{0, 1}});
    EXPECT_EQ(halves.microsecondsAt(1), 1); // 0.5 rounds up
    EXPECT_EQ(halves.microsecondsAt(3), 2); // 1.5
}

TEST(TempoMap, ExactFarIntoALongSlowFile) {
    // tick x tempo needs more than 64 bits here; the result still fits.
    TempoMap map(TimeDivision::metrical(7), {{0, 0xFFFFFF}});
    EXPECT_EQ(map.microsecondsAt(std::int64_t(7) << 38), 4611685743549480960);
}

TEST(TempoMap, SmpteTicksAreFixedFractionsOfASecond) {
    // 25 frames x 40 ticks: one millisecond per tick, whatever the tempo says.
    MidiFile file = MidiReader::read(
        smf(0, smpteDivision(25, 40), {Track().tempo(0, 1000000).tempo(500, 250000).end()}));
    EXPECT_DOUBLE_EQ(file.tempoMap.bpmAtTickZero(), 60.0);
    EXPECT_EQ(file.tempoMap.microsecondsAt(1000), 1000000);
    EXPECT_EQ(file.tempoMap.microsecondsAt(1), 1000);

    // 29 means 29.97 frames per second: 30 frames take 1.001 s.
    TempoMap dropFrame(TimeDivision::smpte(29, 4), {});
    EXPECT_EQ(dropFrame.microsecondsAt(120), 1001000);
    TempoMap film(TimeDivision::smpte(24, 1), {});
    EXPECT_EQ(film.microsecondsAt(1), 41667);
}

TEST(TempoMap, NoteLengthAsFractionOfAWholeNote) {
    TempoMap metrical(TimeDivision::metrical(480), {{0, 300000}});
    EXPECT_EQ(metrical.wholeNoteFraction({0, 840, 60, 0}), (NoteFraction{840, 1920})); // 7/16
    EXPECT_EQ(metrical.wholeNoteFraction({0, 0, 60, 0}), (NoteFraction{0, 1920}));

    // SMPTE: the quarter note is the tempo in force at the note's start.
    TempoMap smpte(TimeDivision::smpte(25, 40), {{0, 500000}, {2000, 1000000}});
    EXPECT_EQ(smpte.wholeNoteFraction({0, 875, 60, 0}), (NoteFraction{7, 16}));
    EXPECT_EQ(smpte.wholeNoteFraction({2000, 1000, 60, 0}), (NoteFraction{1, 4}));
}

} // namespace
