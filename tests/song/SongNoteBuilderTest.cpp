// Song preparation: reading a file into the raw notes, the approach time and the playable
// range, and building chords from the raw notes.

#include "SmfBuilder.h"

#include "platform/audio/Resources.h"
#include "platform/midi/MidiError.h"
#include "song/SongNoteBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using tonvale::midi::MidiNote;
using tonvale::midi::TempoMap;
using tonvale::midi::TimeDivision;
using namespace tonvale::midi::test;

namespace {

// TIME_TO_ACTIVE is read through the class, so a value set by one test outlives that test's
// builder. The reset on both sides lets a test start from the launch values in any order and
// leaves none of its own behind.
class SongNoteBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { SongNoteBuilder::resetToLaunchValues(); }
    void TearDown() override { SongNoteBuilder::resetToLaunchValues(); }

    SongNoteBuilder builder;
    // -7 is neither a valid MIDI pitch nor the 0 reported for a file without notes, so a range
    // that was not written can be told from one that was.
    int midiMin = -7;
    int midiMax = -7;

    bool prepare(const Bytes& file) { return builder.prepairSong(file, midiMin, midiMax); }
};

// ---- chords -------------------------------------------------------------------------------------

struct Expected {
    // The pitch after transposition, unlike the raw pitches in the case's notes.
    int midi;
    bool rightHand;
};
using ExpectedChords = std::vector<std::vector<Expected>>;

constexpr bool R = true;  // right hand
constexpr bool L = false; // left hand

// The parameter order differs from MidiNote's, where the length comes second. The default of 240
// ticks is an eighth note at 480 ticks per quarter, well short of a roll.
MidiNote note(std::int64_t tick, int number, int channel, std::int64_t length = 240) {
    return MidiNote{tick, length, number, channel};
}

struct ChordCase {
    const char* name;
    std::vector<MidiNote> notes;
    int trans;
    ExpectedChords chords;
};

// The rules behind the table: channel 0 is the right hand's, and of its notes on one tick the
// highest alone stays right-hand. Notes keep their input order, and a doubled pitch collapses into
// its first place. Raw pitches 48 to 89 are on the keyboard, both ends included. With a
// transposition of 2, 47 is dropped although it would become 49, while 88 is kept and becomes 90.
const ChordCase CHORD_CASES[] = {
    {"a triad on one tick keeps only its top note in the right hand",
     {note(0, 60, 0), note(0, 64, 0), note(0, 67, 0)},
     0,
     {{{60, L}, {64, L}, {67, R}}}},
    {"the right hand's top note, not the chord's",
     {note(0, 72, 0), note(0, 60, 0), note(0, 84, 1)},
     0,
     {{{72, R}, {60, L}, {84, L}}}},
    {"a doubled note is right-hand when its first copy is",
     {note(0, 60, 0), note(0, 60, 2)},
     0,
     {{{60, R}}}},
    {"a doubled note is right-hand when its second copy is",
     {note(0, 60, 2), note(0, 60, 0)},
     0,
     {{{60, R}}}},
    {"a doubled note on other channels stays left-hand",
     {note(0, 60, 2), note(0, 60, 2)},
     0,
     {{{60, L}}}},
    {"a note made right-hand by its copy still competes for the top",
     {note(0, 64, 1), note(0, 64, 0), note(0, 60, 0)},
     0,
     {{{64, R}, {60, L}}}},
    {"notes one tick apart make two chords",
     {note(480, 60, 0), note(481, 64, 0)},
     0,
     {{{60, R}}, {{64, R}}}},
    {"a chord on other channels only has no right-hand note",
     {note(0, 60, 1), note(0, 64, 3), note(0, 67, 15)},
     0,
     {{{60, L}, {64, L}, {67, L}}}},
    {"notes off the keyboard are dropped and open no chord",
     {note(0, 30, 0), note(0, 100, 0), note(480, 60, 1), note(960, 47, 0), note(960, 90, 0),
      note(1440, 48, 0), note(1440, 89, 1)},
     0,
     {{{60, L}}, {{48, R}, {89, L}}}},
    {"the transposition is added after the range test",
     {note(0, 60, 0), note(0, 47, 0), note(480, 88, 1)},
     2,
     {{{62, R}}, {{90, L}}}},
    {"a downward transposition", {note(0, 50, 0), note(0, 55, 1)}, -2, {{{48, R}, {53, L}}}},
};

TEST_F(SongNoteBuilderTest, BuildsChordsByTickChannelAndPitch) {
    const TempoMap tempo; // 480 ticks per quarter note, 120 beats per minute
    for (const ChordCase& c : CHORD_CASES) {
        SCOPED_TRACE(c.name);
        const auto chords = SongNoteBuilder::processNoteList(c.notes, tempo, c.trans);
        // The size checks are assertions because the loops index both lists; a shorter result
        // would otherwise be read past its end.
        ASSERT_EQ(chords.size(), c.chords.size());
        for (std::size_t i = 0; i < chords.size(); ++i) {
            // Merged doubles count once here: two copies of 60 must give a chord of size 1.
            ASSERT_EQ(chords[i].size(), c.chords[i].size()) << "chord " << i;
            bool anyRightHand = false;
            for (std::size_t j = 0; j < chords[i].size(); ++j) {
                EXPECT_EQ(chords[i][j].midi, c.chords[i][j].midi) << "chord " << i << " note " << j;
                EXPECT_EQ(chords[i][j].isRightHand, c.chords[i][j].rightHand)
                    << "chord " << i << " note " << j;
                // Notes of one chord share their time exactly, since they come from the same tick.
                EXPECT_EQ(chords[i][j].timeToAppear, chords[i][0].timeToAppear);
                // Building chords creates no screen objects, so both references must still be
                // empty at this point.
                EXPECT_FALSE(chords[i][j].objRef);
                EXPECT_FALSE(chords[i][j].subrectObjRef);
                anyRightHand = anyRightHand || c.chords[i][j].rightHand;
            }
            // The answer is compared with the table's flags and not with the chord's own, so a
            // wrong flag cannot hide a wrong answer.
            EXPECT_EQ(SongNoteBuilder::haveRightHand(chords[i]), anyRightHand) << "chord " << i;
        }
    }
}

// With no first note to look at, the answer must be a plain false.
TEST_F(SongNoteBuilderTest, EmptyChordHasNoRightHand) {
    EXPECT_FALSE(SongNoteBuilder::haveRightHand({}));
}

// Seven sixteenths of a whole note (four quarter notes) or more is a roll.
TEST_F(SongNoteBuilderTest, LongNotesAreRolls) {
    // The limit is 4 * ticksPerQuarter * 7 / 16: 840 ticks at 480 per quarter and 168 at 96, with
    // the limit itself counted as a roll. At 1 tick per quarter it is 1.75, so a length of 2 is a
    // roll and 1 is not; a limit cut down to a whole 1 would fail the last row.
    struct Row {
        int ticksPerQuarter;
        std::int64_t length;
        bool roll;
    };
    for (Row r : {Row{480, 840, true}, Row{480, 839, false}, Row{480, 720, false},
                  Row{480, 1920, true}, Row{480, 0, false}, Row{96, 168, true}, Row{96, 167, false},
                  Row{1, 2, true}, Row{1, 1, false}}) {
        SCOPED_TRACE(::testing::Message() << r.length << " ticks at " << r.ticksPerQuarter);
        // The empty list of tempo changes leaves the default tempo, which has no part in the
        // result: a roll is decided by note value, not by seconds.
        const TempoMap tempo(TimeDivision::metrical(r.ticksPerQuarter), {});
        const auto chords = SongNoteBuilder::processNoteList({note(0, 60, 0, r.length)}, tempo, 0);
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0][0].isRoll, r.roll);
    }
}

// The tempo change sits in a track of its own, so the times come out right only if it is applied
// to the notes of the other track.
TEST_F(SongNoteBuilderTest, ChordTimesFollowTheTempoMap) {
    // 60 beats per minute for the first quarter note, then 240.
    const Track tempo = Track().tempo(0, 1000000).tempo(480, 250000).end();
    // The first argument of each event is the distance in ticks from the event before it in the
    // track, so the three chords start at ticks 0, 480 and 960.
    Track notes;
    notes.on(0, 1, 60).off(480, 1, 60);                            // 0 s
    notes.on(0, 0, 72).on(0, 1, 55).off(480, 0, 72).off(0, 1, 55); // 1 s
    notes.on(0, 0, 74).off(480, 0, 74).end();                      // 1 s + 480 ticks at 240
    ASSERT_TRUE(prepare(smf(1, 480, {tempo, notes})));
    const auto chords =
        SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, builder.transpose);
    ASSERT_EQ(chords.size(), 3u);
    EXPECT_EQ(chords[0][0].timeToAppear, 0.0f);
    // Exact comparison works because 1 and 1.25 have exact binary forms.
    EXPECT_EQ(chords[1][0].timeToAppear, 1.0f);
    EXPECT_EQ(chords[1][1].timeToAppear, 1.0f);
    EXPECT_EQ(chords[2][0].timeToAppear, 1.25f);

    // Without a tempo event a song runs at 120 beats per minute.
    ASSERT_TRUE(prepare(smf(0, 480, {Track().on(960, 0, 60).off(480, 0, 60).end()})));
    const auto plain =
        SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, builder.transpose);
    ASSERT_EQ(plain.size(), 1u);
    // Tick 960 is two quarter notes of half a second each. The builder is reused, so this also
    // shows that the earlier song's tempo changes are gone.
    EXPECT_EQ(plain[0][0].timeToAppear, 1.0f);
}

// ---- preparation --------------------------------------------------------------------------------

TEST_F(SongNoteBuilderTest, ApproachTimeIsTwoOpeningBeatsWithinOneToTwoSeconds) {
    // This must come before the first prepare call, which overwrites the value.
    EXPECT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, 2.0f); // before any song

    struct Row {
        const char* name;
        Track tempo;
        float expected;
    };
    // Two beats at 40 bpm last 3 s and are held to 2; at 200 bpm they last 0.6 s and are raised to
    // 1. In the last row the slow tempo would give 2 if it counted, but the song opens at the
    // default 120 bpm.
    const Row rows[] = {
        {"40 bpm", Track().tempo(0, 1500000), 2.0f},
        {"60 bpm", Track().tempo(0, 1000000), 2.0f},
        {"80 bpm", Track().tempo(0, 750000), 1.5f},
        // 666667 us a beat is 89.99996 bpm, whose two beats are 1.333334 s.
        {"about 90 bpm", Track().tempo(0, 666667), 1.333334f},
        {"120 bpm", Track().tempo(0, 500000), 1.0f},
        {"200 bpm", Track().tempo(0, 300000), 1.0f},
        {"no tempo event", Track(), 1.0f},
        {"a slow tempo only after tick 0", Track().tempo(480, 1500000), 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows are const, so the end event is added to a copy of the track.
        Track tempo = r.tempo;
        // Each file needs a note as well as its tempo, so that the rows go through the preparation
        // of a playable song.
        prepare(smf(1, 480, {tempo.end(), Track().on(0, 0, 60).off(480, 0, 60).end()}));
        // The tolerant comparison is for the 1.333334 row, whose value has no exact float form.
        EXPECT_FLOAT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, r.expected);
    }
}

TEST_F(SongNoteBuilderTest, PreparingTakesEveryNoteAndTheRangeOnTheKeyboard) {
    // Two tracks, three channels; notes at 30 and 100, the first of them first in the file.
    const Bytes file =
        smf(1, 480,
            {Track()
                 .on(0, 0, 30)
                 .on(0, 0, 64)
                 .off(480, 0, 30)
                 .off(0, 0, 64)
                 .on(0, 0, 80)
                 .off(480, 0, 80)
                 .end(),
             Track().on(240, 1, 50).on(0, 2, 100).off(480, 1, 50).off(0, 2, 100).end()});
    // This goes through the stream overload, while the prepare helper passes the bytes directly.
    std::istringstream stream(std::string(file.begin(), file.end()));

    // Transposition, chords and clock are set to leftovers of an earlier song, so the checks below
    // can tell a reset from a value that was never touched.
    builder.transpose = 5;
    builder.songNoteList.push_back({SongNoteBuilder::SongNoteType(60, true, false, 0.0f)});
    builder.isTimerStart = true;
    EXPECT_TRUE(builder.prepairSong(stream, midiMin, midiMax));

    // 30 and 100 lie off the keyboard and must not widen the range, even though 30 is the first
    // note read.
    EXPECT_EQ(midiMin, 50);
    EXPECT_EQ(midiMax, 80);
    EXPECT_EQ(builder.transpose, 0);
    EXPECT_TRUE(builder.songNoteList.empty());
    EXPECT_FALSE(builder.isTimerStart);
    // Off-keyboard notes stay in the raw list. It is ordered by start tick across both tracks, so
    // the notes at 240 come between those of the first track.
    const std::vector<MidiNote> expected = {
        {0, 480, 30, 0}, {0, 480, 64, 0}, {240, 480, 50, 1}, {240, 480, 100, 2}, {480, 480, 80, 0}};
    EXPECT_EQ(builder.noteList, expected);
}

TEST_F(SongNoteBuilderTest, FileWithoutNotesPreparesNothingToPlay) {
    builder.isTimerStart = true;
    builder.transpose = 3;
    EXPECT_FALSE(prepare(smf(1, 480, {Track().tempo(0, 500000).end()})));
    // The range is written even when the result is false: 0 replaces the -7 put there by the
    // fixture.
    EXPECT_EQ(midiMin, 0);
    EXPECT_EQ(midiMax, 0);
    EXPECT_TRUE(builder.noteList.empty());
    // A file without notes still replaces the note list, the transposition and the approach time;
    // the clock below is the exception.
    EXPECT_EQ(builder.transpose, 0);
    EXPECT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, 1.0f);
    // The clock is the playback's business when there is nothing new to play.
    EXPECT_TRUE(builder.isTimerStart);
}

TEST_F(SongNoteBuilderTest, FileWithNoPlayableNoteLeavesTheTranspositionAtZero) {
    EXPECT_TRUE(prepare(
        smf(0, 480, {Track().on(0, 0, 20).off(480, 0, 20).on(0, 1, 110).off(480, 1, 110).end()})));
    // The slider's range, 48 - midiMin .. 89 - midiMax, must hold 0.
    EXPECT_LE(48 - midiMin, 0);
    // Reporting the raw range 20 to 110 would give slider ends of 28 and -21, which leave 0
    // outside. A range of 0 to 0 would fail too, with a lower end of 48.
    EXPECT_GE(89 - midiMax, 0);
    // The preparation succeeds because the raw list has notes, yet no chord comes of it, so a true
    // result does not promise anything to play.
    EXPECT_TRUE(SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, 0).empty());
}

// A file the reader refuses, or a song that is not there, changes nothing of the song prepared
// before: the tutorial goes on with it.
TEST_F(SongNoteBuilderTest, FailedPreparationKeepsThePreviousSong) {
    ASSERT_TRUE(
        prepare(smf(1, 480,
                    {Track().tempo(0, 750000).end(),
                     Track().on(0, 0, 60).on(0, 1, 70).off(960, 0, 60).off(0, 1, 70).end()})));
    builder.transpose = 4;
    builder.songNoteList =
        SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, builder.transpose);
    builder.isTimerStart = true;
    // Copies, because the comparison needs the state from before the attempts, not the members
    // that an attempt might change.
    const std::vector<MidiNote> notes = builder.noteList;
    const std::vector<TempoMap::Change> changes(builder.midiTempo.changes().begin(),
                                                builder.midiTempo.changes().end());

    // Its tempo, division and note all differ from the prepared song's, so a part of it taken over
    // before the failure would show in the checks.
    const Bytes good = smf(0, 96, {Track().tempo(0, 300000).on(0, 0, 50).off(96, 0, 50).end()});
    // The header is whole and the end of the track is missing, so the fault lies behind a
    // beginning that reads well.
    Bytes cutShort(good.begin(), good.end() - 6);
    const Bytes notMidi = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // One signature covers the three ways in: bytes, a stream and a song number.
    struct Attempt {
        const char* name;
        std::function<void(int&, int&)> run;
        bool midiError; // else a missing resource
    };
    const Attempt attempts[] = {
        {"a file cut short", [&](int& lo, int& hi) { builder.prepairSong(cutShort, lo, hi); },
         true},
        {"not a MIDI file", [&](int& lo, int& hi) { builder.prepairSong(notMidi, lo, hi); }, true},
        {"a broken download",
         [&](int& lo, int& hi) {
             std::istringstream in(std::string(cutShort.begin(), cutShort.end()));
             builder.prepairSong(in, lo, hi);
         },
         true},
        {"a song that is not packaged", [&](int& lo, int& hi) { builder.prepairSong(42, lo, hi); },
         false},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        // Fresh marker values for each attempt, so that a range written by one cannot be mistaken
        // for the work of another.
        int lo = -7, hi = -7;
        if (a.midiError)
            EXPECT_THROW(a.run(lo, hi), tonvale::midi::MidiError);
        else
            EXPECT_THROW(a.run(lo, hi), tonvale::ResourceError);
        EXPECT_EQ(lo, -7);
        EXPECT_EQ(hi, -7);
        EXPECT_EQ(builder.noteList, notes);
        // The form with both end iterators also fails when the number of changes differs.
        EXPECT_TRUE(std::equal(changes.begin(), changes.end(), builder.midiTempo.changes().begin(),
                               builder.midiTempo.changes().end()));
        // Two beats of 750000 us from the first song; the good file's tempo would have given 1.
        EXPECT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, 1.5f);
        EXPECT_EQ(builder.transpose, 4);
        ASSERT_EQ(builder.songNoteList.size(), 1u);
        // 60 and 70 start on the same tick and form one chord of two notes.
        EXPECT_EQ(builder.songNoteList[0].size(), 2u);
        EXPECT_TRUE(builder.isTimerStart);
    }
    // And the good one still prepares.
    EXPECT_TRUE(prepare(good));
    // Two beats of 300000 us make 0.6 s, raised to the lower limit of 1, so the 1.5 of the first
    // song is really replaced.
    EXPECT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, 1.0f);
}

// ---- sample counts ------------------------------------------------------------------------------

TEST_F(SongNoteBuilderTest, TimesBecomeSampleCountsInSinglePrecision) {
    EXPECT_EQ(SongNoteBuilder::EXPORT_WAV_SAMPLE_RATE, 44100);
    struct Micros {
        std::int64_t microsec;
        std::int64_t count;
    };
    // An hour and a microsecond is 3600000000 us in single precision, and its product with
    // 44100 rounds to a multiple of 2^24: 158759993 samples, not the exact 158760000.
    for (Micros r : {Micros{1000000, 44100}, Micros{0, 0}, Micros{22676, 1000},
                     Micros{3600000001, 158759993}}) {
        // A float near 158759993 moves in steps of 16 and cannot hold that odd number, so the
        // product is rounded to single precision but the final count is not.
        EXPECT_EQ(SongNoteBuilder::timeToCount(r.microsec), r.count) << r.microsec << " us";
    }
    // Read as seconds, the same number would give 44100000000 samples.
    EXPECT_EQ(SongNoteBuilder::timeToCount(1000000), 44100); // a plain int counts as microseconds

    struct Seconds {
        float sec;
        std::int64_t count;
    };
    // 0.7f is 0.69999998808; times 44100 that is 30869.99947, which single precision rounds
    // up to 30870.
    for (Seconds r :
         {Seconds{0.5f, 22050}, Seconds{0.0f, 0}, Seconds{2.0f, 88200}, Seconds{0.7f, 30870}}) {
        // The float argument selects seconds. Cutting the unrounded product for 0.7f down to a
        // whole number would give 30869, one sample short of the expected count.
        EXPECT_EQ(SongNoteBuilder::timeToCount(r.sec), r.count) << r.sec << " s";
    }
}

} // namespace
