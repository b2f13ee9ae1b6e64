// The reader's rules, one fixture per rule, and the malformed files it must refuse.

#include "SmfBuilder.h"

#include "platform/midi/MidiError.h"
#include "platform/midi/MidiReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

using namespace tonvale::midi;
using namespace tonvale::midi::test;

namespace {

// Feeds MidiReader files built in memory and checks the notes it gives or the fault it names. Two
// tables drive most of it: ruleCases() pairs readable files with their expected notes and track
// count, and errorCases() pairs malformed ones with the message, byte offset and track of the
// error. Each row becomes a test of its own, named after the row, through a parameterised fixture.
// Separate tests cover the header fields, reading from a stream, and the size limit on a stream
// that has no end.
struct RuleCase {
    // Used as the test's name suffix, so it must be unique within the table and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    Bytes file;
    // Start tick, length in ticks, pitch and channel. The lists are compared element by element,
    // so the order of the notes is part of the expectation.
    std::vector<MidiNote> notes;
    // Tracks really read, which can be fewer than the header declares: a file declaring 65535 and
    // holding one expects 1 here.
    int tracks;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// file's bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// Times passed to Track are deltas from the previous event, while the expected notes hold absolute
// ticks. Called while the tests are being registered, before any of them runs.
std::vector<RuleCase> ruleCases() {
    std::vector<RuleCase> cases;

    cases.push_back(
        {"Format0NotesInOrder",
         smf(0, 480, {Track().on(0, 0, 60).off(480, 0, 60).on(0, 0, 62).off(240, 0, 62).end()}),
         {{0, 480, 60, 0}, {480, 240, 62, 0}},
         1});

    // Ties at 0 and 480: track order first, then event order inside a track.
    cases.push_back({"Format1MergesByStartThenTrackThenEventOrder",
                     smf(1, 480,
                         {Track()
                              .on(0, 0, 60)
                              .on(0, 0, 64)
                              .off(480, 0, 60)
                              .off(0, 0, 64)
                              .on(0, 0, 67)
                              .off(480, 0, 67)
                              .end(),
                          Track()
                              .on(0, 1, 48)
                              .off(240, 1, 48)
                              .on(0, 1, 50)
                              .off(240, 1, 50)
                              .on(0, 1, 52)
                              .off(480, 1, 52)
                              .end()}),
                     {{0, 480, 60, 0},
                      {0, 480, 64, 0},
                      {0, 240, 48, 1},
                      {240, 240, 50, 1},
                      {480, 480, 67, 0},
                      {480, 480, 52, 1}},
                     2});

    // Five tracks (one without notes): ties at 0 and 20 still keep track order.
    cases.push_back({"ManyTracksMergeStably",
                     smf(1, 480,
                         {Track().on(20, 0, 1).off(1, 0, 1).end(),
                          Track().on(0, 0, 2).off(30, 0, 2).end(), Track().tempo(0, 400000).end(),
                          Track().on(10, 0, 3).on(10, 0, 4).off(1, 0, 3).off(0, 0, 4).end(),
                          Track().on(0, 0, 5).on(20, 0, 6).off(1, 0, 5).off(0, 0, 6).end()}),
                     {{0, 30, 2, 0},
                      {0, 21, 5, 0},
                      {10, 11, 3, 0},
                      {20, 1, 1, 0},
                      {20, 1, 4, 0},
                      {20, 1, 6, 0}},
                     5});

    // The second track starts where the first one ends, not where its last note ends: the note
    // stops at 480, end-of-track comes 480 ticks later, so pitch 62 starts at 960.
    cases.push_back({"Format2TracksPlayOneAfterAnother",
                     smf(2, 480,
                         {Track().on(0, 0, 60).off(480, 0, 60).end(480),
                          Track().on(0, 0, 62).off(240, 0, 62).end()}),
                     {{0, 480, 60, 0}, {960, 240, 62, 0}},
                     2});

    // Only the first event carries the status 0x90. The three that follow are bare data pairs that
    // reuse it, and the last two have velocity 0, so they end the notes.
    cases.push_back({"RunningStatusAcrossNotes",
                     smf(0, 480,
                         {Track()
                              .delta(0)
                              .raw({0x90, 60, 100})
                              .delta(0)
                              .raw({64, 100})
                              .delta(480)
                              .raw({60, 0})
                              .delta(0)
                              .raw({64, 0})
                              .end()}),
                     {{0, 480, 60, 0}, {0, 480, 64, 0}},
                     1});

    // A text event stands between the note-on and a data pair with no status. The pair must still
    // be read as 0x91, so the note ends on channel 1 at tick 480.
    cases.push_back({"RunningStatusKeptAcrossMeta",
                     smf(0, 480,
                         {Track()
                              .delta(0)
                              .raw({0x91, 60, 100})
                              .delta(0)
                              .raw({0xFF, 0x01, 0x02, 'h', 'i'})
                              .delta(480)
                              .raw({60, 0})
                              .end()}),
                     {{0, 480, 60, 1}},
                     1});

    // Both system exclusive forms, 0xF0 and 0xF7, leave the running status 0x92 in place. Their
    // delta times still count: 240 before the 0xF7 event and 240 after it make the length 480.
    cases.push_back({"RunningStatusKeptAcrossSysex",
                     smf(0, 480,
                         {Track()
                              .delta(0)
                              .raw({0x92, 60, 100})
                              .delta(0)
                              .raw({0xF0, 0x03, 0x7E, 0x7F, 0xF7})
                              .delta(240)
                              .raw({0xF7, 0x01, 0xF8})
                              .delta(240)
                              .raw({60, 0})
                              .end()}),
                     {{0, 480, 60, 2}},
                     1});

    cases.push_back({"NoteOnWithVelocityZeroEndsTheNote",
                     smf(0, 480, {Track().on(0, 3, 70).delta(120).raw({0x93, 70, 0}).end()}),
                     {{0, 120, 70, 3}},
                     1});

    // Note-ons at 0 and 100, note-offs at 200 and 300. The first off ends the older note, giving
    // lengths 200 and 200; ending the newer one first would give 300 and 100.
    cases.push_back(
        {"OverlappingSamePitchEndsEarliestFirst",
         smf(0, 480, {Track().on(0, 0, 60).on(100, 0, 60).off(100, 0, 60).off(100, 0, 60).end()}),
         {{0, 200, 60, 0}, {100, 200, 60, 0}},
         1});

    // At 480 the new note-on comes before the note-off: the off ends the note from 0.
    cases.push_back(
        {"NoteOffEndsTheNoteStartedBeforeItsTick",
         smf(0, 480, {Track().on(0, 0, 60).on(480, 0, 60).off(0, 0, 60).off(480, 0, 60).end()}),
         {{0, 480, 60, 0}, {480, 480, 60, 0}},
         1});

    // The note is kept with length 0 rather than dropped, or stretched to the track's end at 960.
    cases.push_back({"NoteOffAtStartTickGivesZeroLength",
                     smf(0, 480, {Track().on(480, 0, 60).off(0, 0, 60).end(480)}),
                     {{480, 0, 60, 0}},
                     1});

    // Same pitch on two channels, with channel 1 released first at 240. Pairing by pitch alone
    // would end channel 0's note there instead of at 480.
    cases.push_back(
        {"PairingKeepsChannelsApart",
         smf(0, 480, {Track().on(0, 0, 60).on(0, 1, 60).off(240, 1, 60).off(240, 0, 60).end()}),
         {{0, 480, 60, 0}, {0, 240, 60, 1}},
         1});

    // The offs at tick 0 and tick 300 find nothing sounding and have no effect. In particular, the
    // early one is not saved up to cancel the note that starts at 100.
    cases.push_back(
        {"StrayNoteOffIgnored",
         smf(0, 480, {Track().off(0, 0, 60).on(100, 0, 60).off(100, 0, 60).off(100, 0, 60).end()}),
         {{100, 100, 60, 0}},
         1});

    // Pairing stays inside a track: track 2's note-off does not end track 1's note.
    cases.push_back({"SoundingNotesEndAtTheirOwnTracksEnd",
                     smf(1, 480,
                         {Track().on(0, 0, 60).on(480, 0, 60).off(240, 0, 60).end(240),
                          Track().on(0, 0, 62).off(100, 0, 60).end(1820)}),
                     {{0, 720, 60, 0}, {0, 1920, 62, 0}, {480, 480, 60, 0}},
                     2});

    // The track has no end-of-track event, so its end is the tick of its last event, a controller
    // change at 600. The note still sounding is closed there.
    cases.push_back({"MissingEndOfTrackEndsAtTheLastEvent",
                     smf(0, 480, {Track().on(0, 0, 60).delta(600).raw({0xB0, 7, 100})}),
                     {{0, 600, 60, 0}},
                     1});

    // The skipped data hold status bytes that would be read as notes if not skipped by length.
    {
        Track t;
        // The length takes two bytes: 0x81 0x02 is 1 * 128 + 2 = 130, which the loop below must
        // match exactly.
        t.delta(0).raw({0xFF, 0x01, 0x81, 0x02});
        for (int i = 0; i < 130; ++i)
            t.raw({i % 3 == 0 ? 0x90 : 0x3C});
        // The payload looks like a note-on followed by a zero delta time. The length of 5 covers
        // the closing 0xF7 as well.
        t.delta(0).raw({0xF0, 0x05, 0x90, 0x3C, 0x40, 0x00, 0xF7});
        t.delta(0).raw({0xFF, 0x7F, 0x03, 0x90, 0x3E, 0x40});
        // The skipped events all have delta 0, so the one real note starts at tick 10.
        t.on(10, 0, 64).off(10, 0, 64).end();
        cases.push_back({"MetaAndSysexSkippedByLength", smf(0, 480, {t}), {{10, 10, 64, 0}}, 1});
    }

    // Program change (0xC0) and channel pressure (0xD0) take one data byte, the others here two.
    // The lone 41 is a second channel pressure by running status. A wrong data length for one of
    // them would put the parser out of step before it reaches the note.
    cases.push_back({"OtherChannelEventsSkipped",
                     smf(0, 480,
                         {Track()
                              .delta(0)
                              .raw({0xC0, 5})
                              .delta(0)
                              .raw({0xD0, 40})
                              .delta(0)
                              .raw({41})
                              .delta(0)
                              .raw({0xE0, 0, 64})
                              .delta(0)
                              .raw({0xA0, 60, 10})
                              .delta(0)
                              .raw({0xB0, 64, 127})
                              .on(0, 0, 60)
                              .off(480, 0, 60)
                              .end()}),
                     {{0, 480, 60, 0}},
                     1});

    // 0xF8 has no data and 0xF2 has two data bytes. Both have to be stepped over by the right
    // amount for the note-off's delta time to be found.
    cases.push_back({"SystemMessagesInsideTrackSkipped",
                     smf(0, 480,
                         {Track()
                              .on(0, 0, 60)
                              .delta(0)
                              .raw({0xF8})
                              .delta(0)
                              .raw({0xF2, 1, 2})
                              .off(480, 0, 60)
                              .end()}),
                     {{0, 480, 60, 0}},
                     1});

    // Chunks of other types may stand before or between tracks. They do not count as tracks, and
    // the 0x90 bytes inside one of them are not taken for events.
    cases.push_back({"UnknownChunksSkipped",
                     header(1, 2, 480) + chunk("XFIH", {1, 2, 3}) +
                         chunk("MTrk", Track().on(0, 0, 60).off(10, 0, 60).end().bytes()) +
                         chunk("Junk", Bytes(40, 0x90)) +
                         chunk("MTrk", Track().on(0, 1, 61).off(20, 1, 61).end().bytes()),
                     {{0, 10, 60, 0}, {0, 20, 61, 1}},
                     2});

    // The end of the file ends the reading without an error even though 65534 of the declared
    // tracks are absent.
    cases.push_back({"DeclaredTrackCountLargerThanPresent",
                     smf(1, 480, {Track().on(0, 0, 60).off(10, 0, 60).end()}, 65535),
                     {{0, 10, 60, 0}},
                     1});

    // Track chunks beyond the declared count are not read (mido 1.2 reads the same one track).
    cases.push_back(
        {"DeclaredTrackCountSmallerThanPresent",
         smf(1, 480,
             {Track().on(5, 0, 60).off(10, 0, 60).end(), Track().on(0, 0, 61).off(10, 0, 61).end()},
             1),
         {{5, 10, 60, 0}},
         1});

    {
        // A file holding two whole copies of itself, header and all. Read on, every note would
        // sound twice; mido 1.2 reads one track and its two notes, as here.
        const Bytes copy =
            smf(0, 480, {Track().on(0, 0, 60).off(480, 0, 60).on(0, 0, 64).off(480, 0, 64).end()});
        cases.push_back({"TwoCopiesOfTheWholeFileReadOnce",
                         copy + copy,
                         {{0, 480, 60, 0}, {480, 480, 64, 0}},
                         1});
        // A second header before the declared tracks are all there ends the file as well
        // (mido 1.2 refuses this file: it wants a track chunk there).
        const Bytes second = chunk("MTrk", Track().on(0, 0, 62).off(480, 0, 62).end().bytes());
        cases.push_back({"SecondHeaderEndsTheTracks",
                         header(1, 2, 480) + second + header(1, 2, 480) + second + second,
                         {{0, 480, 62, 0}},
                         1});
    }

    // Once the declared track has been read, what follows is not parsed. Taken as a chunk header,
    // these bytes would declare a length of 0x11223344, far past the end of the file.
    cases.push_back({"StrayBytesAfterTheLastTrack",
                     smf(0, 480, {Track().on(0, 0, 60).off(10, 0, 60).end()}) +
                         Bytes{0x00, 0x00, 0x0A, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66} +
                         Bytes{0, 0, 0},
                     {{0, 10, 60, 0}},
                     1});

    // The extra chunk claims 256 bytes and has two. That is no error here because the declared
    // track is already read; ChunkLengthPastTheEnd shows the same fault in a declared track being
    // refused.
    cases.push_back({"TrackChunkCutShortAfterTheDeclaredTracks",
                     smf(1, 480, {Track().on(0, 0, 60).off(10, 0, 60).end()}) +
                         Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0x90},
                     {{0, 10, 60, 0}},
                     1});

    {
        // The chunk is 8 bytes long instead of 6: format 0, one track, 0x01E0 = 480 ticks, then
        // two extra bytes. The next chunk must be looked for after the declared length, not after
        // the six known bytes.
        Bytes longHeader = chunk("MThd", {0, 0, 0, 1, 0x01, 0xE0, 0xAB, 0xCD});
        cases.push_back(
            {"LongerHeaderChunkSkipped",
             longHeader + chunk("MTrk", Track().on(0, 0, 60).off(10, 0, 60).end().bytes()),
             {{0, 10, 60, 0}},
             1});
    }

    // End-of-track at tick 100 closes the sounding note, and the complete note written behind it
    // inside the same chunk does not appear.
    cases.push_back({"EventsAfterEndOfTrackIgnored",
                     smf(0, 480, {Track().on(0, 0, 60).end(100).on(0, 0, 62).off(10, 0, 62)}),
                     {{0, 100, 60, 0}},
                     1});

    return cases;
}

class ReaderRule : public testing::TestWithParam<RuleCase> {};

TEST_P(ReaderRule, GivesTheExpectedNotes) {
    const RuleCase& c = GetParam();
    // An exception from the reader is not caught here, so refusing a readable file fails that
    // row's test.
    MidiFile file = MidiReader::read(c.file);
    EXPECT_EQ(file.notes, c.notes);
    EXPECT_EQ(file.tracks, c.tracks);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReaderRule, testing::ValuesIn(ruleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A malformed file and the error expected for it. The position is checked twice, as wording in the
// message and as values of the exception.
struct ErrorCase {
    const char* name;
    Bytes file;
    std::string message;
    // Counted from the start of the file, not of the chunk.
    std::size_t offset;
    // Counted from 1; 0 means the fault was found outside a track.
    int track;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ErrorCase> errorCases() {
    const Bytes mthd = header(0, 1, 480); // 14 bytes; the first track's data start at byte 22
    // Wraps the data in a chunk whose length is correct, so the fault lies in the events. The byte
    // at index i of the data is byte 22 + i of the file.
    auto oneTrack = [&](Bytes data) { return mthd + chunk("MTrk", data); };
    std::vector<ErrorCase> cases;

    // No bytes at all is reported as a missing header, like a file of another kind.
    cases.push_back(
        {"EmptyFile", {}, "not a Standard MIDI File: no \"MThd\" header at byte 0", 0, 0});
    cases.push_back({"NotMidi", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                     "not a Standard MIDI File: no \"MThd\" header at byte 0", 0, 0});
    cases.push_back({"ShortHeaderChunk", chunk("MThd", {0, 0, 0, 1}),
                     "header chunk length 4 is shorter than 6 at byte 4", 4, 0});
    // The fields after the length are all present and valid, so it is the length alone, at byte 4,
    // that gets the file refused.
    cases.push_back(
        {"HeaderPastTheEnd", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 100, 0, 0, 0, 1, 1, 0xE0},
         "header chunk length 100 reaches past the end of the file (14 bytes) at byte 4", 4, 0});
    cases.push_back({"Format3", header(3, 1, 480), "format 3 is not 0, 1 or 2 at byte 8", 8, 0});
    cases.push_back({"ZeroDivision", header(0, 1, 0),
                     "division of 0 ticks per quarter note at byte 12", 12, 0});
    cases.push_back({"SmpteRate", header(0, 1, smpteDivision(23, 4)),
                     "SMPTE division of 23 frames per second is not 24, 25, 29 or 30 at byte 12",
                     12, 0});
    // There is no track chunk in this file or the ones just above: faults in the header are
    // reported before tracks are looked for.
    cases.push_back({"SmpteZeroTicksPerFrame", header(0, 1, smpteDivision(25, 0)),
                     "SMPTE division with 0 ticks per frame at byte 12", 12, 0});

    // The data are bytes 22 to 24. The offset names the event's first data byte, 0x3C at 24, not
    // its status at 23.
    cases.push_back({"TruncatedTrack", oneTrack({0x00, 0x90, 0x3C}),
                     "channel event 0x90 cut short by the end of the track at byte 24 in track 1",
                     24, 1});
    // 0x81 at byte 26 has its top bit set, which promises another byte. The offset is that of the
    // number's first byte.
    cases.push_back(
        {"TruncatedDeltaTime", oneTrack({0x00, 0x90, 0x3C, 0x40, 0x81}),
         "variable-length number cut short by the end of the track at byte 26 in track 1", 26, 1});
    // 0x10 at byte 26 is a complete delta time, so the fault is placed at 27, one past the last
    // byte, where the event should begin.
    cases.push_back(
        {"TruncatedAfterDeltaTime", oneTrack({0x00, 0x90, 0x3C, 0x40, 0x10}),
         "event cut short by the end of the track after its delta time at byte 27 in track 1", 27,
         1});
    cases.push_back({"TruncatedMeta", oneTrack({0x00, 0xFF}),
                     "meta event cut short by the end of the track at byte 23 in track 1", 23, 1});
    {
        // 14 header bytes, 8 of chunk header and 4 of data make 26. The offset is that of the
        // length field, and the track is already counted as 1 although none of its events is read.
        Bytes file = mthd + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x00, 0x90, 0x3C, 0x40};
        cases.push_back({"ChunkLengthPastTheEnd", file,
                         "track chunk length 100 reaches past the end of the file (26 bytes) at "
                         "byte 18 in track 1",
                         18, 1});
    }
    {
        // A length near the 32-bit limit. Added to the data's start in 32 bits it would wrap, 22 +
        // 4294967280 becoming 6, and seem to fit inside the file.
        Bytes file =
            mthd + Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0xFF, 0x2F, 0x00};
        cases.push_back({"HugeChunkLength", file,
                         "track chunk length 4294967280 reaches past the end of the file (26 "
                         "bytes) at byte 18 in track 1",
                         18, 1});
    }
    // Unlike stray bytes after the last track, a chunk met while a declared track is still due
    // must fit in the file, whatever its type. No track has begun, hence track 0.
    cases.push_back(
        {"UnknownChunkPastTheEndBeforeTracks",
         header(1, 1, 480) + Bytes{'X', 'F', 'I', 'H', 0, 0, 0, 50},
         "chunk \"XFIH\" length 50 reaches past the end of the file (22 bytes) at byte 18", 18, 0});
    // 0xFF 0xFF 0xFF 0x7F is the largest number four bytes can hold, 2^28 - 1 = 268435455. The
    // offset is that of the 0xFF starting the event, not of the length.
    cases.push_back(
        {"HugeMetaLength", oneTrack({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}),
         "meta event length 268435455 reaches past the end of the track at byte 23 in track 1", 23,
         1});
    // Seven bits from each byte: 15 * 2^21 + 2097151 = 33554431.
    cases.push_back(
        {"HugeSysexLength", oneTrack({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F}),
         "system exclusive length 33554431 reaches past the end of the track at byte 23 in track 1",
         23, 1});

    // 0x3C is below 0x80, so it is data, and no earlier event in the track supplies a status for
    // it.
    cases.push_back({"RunningStatusWithoutStatus", oneTrack({0x00, 0x3C, 0x40}),
                     "running status with no status byte before it at byte 23 in track 1", 23, 1});
    // Running status does not carry over from the previous track (track 1's chunk is 20 bytes).
    cases.push_back(
        {"RunningStatusDoesNotCrossTracks",
         smf(1, 480,
             {Track().on(0, 0, 60).off(10, 0, 60).end(), Track().delta(0).raw({0x3C, 0x40})}),
         "running status with no status byte before it at byte 43 in track 2", 43, 2});
    // The fourth 0x81 still has its top bit set, so the number is refused even though the fifth
    // byte would end it.
    cases.push_back({"NumberLongerThanFourBytes",
                     oneTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}),
                     "variable-length number longer than four bytes at byte 22 in track 1", 22, 1});
    // The second data byte has its top bit set. It is reported as bad data of the open event and
    // not taken as the start of a new one.
    cases.push_back({"DataByteAbove127", oneTrack({0x00, 0x90, 0x3C, 0x90}),
                     "data byte 0x90 of channel event 0x90 is above 127 at byte 25 in track 1", 25,
                     1});
    cases.push_back({"ZeroTempo", oneTrack({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}),
                     "tempo of 0 microseconds per quarter note at byte 23 in track 1", 23, 1});
    // Unlike 0xF8 and 0xF2, which are skipped, 0xF4 has no defined data length, so there is no
    // telling where the next event starts.
    cases.push_back({"UndefinedStatus", oneTrack({0x00, 0xF4}),
                     "undefined status byte 0xF4 at byte 23 in track 1", 23, 1});
    return cases;
}

class ReaderError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderError, NamesTheFaultAndWhereItIs) {
    const ErrorCase& c = GetParam();
    try {
        MidiReader::read(c.file);
        // Reached only when read() returns. FAIL() records the failure and leaves the test;
        // another type of exception passes the catch below and fails the test too.
        FAIL() << "read without error";
    } catch (const MidiError& e) {
        // Made a std::string so that the text is compared, not two pointers.
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.offset(), c.offset);
        EXPECT_EQ(e.track(), c.track);
    }
}

INSTANTIATE_TEST_SUITE_P(Malformed, ReaderError, testing::ValuesIn(errorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderHeader, KeepsFormatTrackCountsAndDivision) {
    // One track in a file that declares seven, so the declared and the read count must be kept
    // apart. An SMPTE division and an empty note list are checked along with them.
    MidiFile file = MidiReader::read(smf(1, smpteDivision(29, 80), {Track().end()}, 7));
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.declaredTracks, 7);
    EXPECT_EQ(file.tracks, 1);
    EXPECT_EQ(file.division, TimeDivision::smpte(29, 80));
    EXPECT_TRUE(file.notes.empty());
}

TEST(ReaderStream, ReadsTheSameAsFromBytes) {
    Bytes bytes = smf(1, 96,
                      {Track().tempo(0, 600000).on(0, 0, 60).off(96, 0, 60).end(),
                       Track().on(48, 2, 40).end(200)});
    // Built from iterators because the bytes include zeros, at which a C string would stop.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    MidiFile fromStream = MidiReader::read(in);
    MidiFile fromBytes = MidiReader::read(bytes);
    EXPECT_EQ(fromStream.notes, fromBytes.notes);
    // With 96 ticks to a quarter note, tick 96 is exactly one quarter in, so its time equals the
    // tempo, 600000 microseconds.
    EXPECT_EQ(fromStream.tempoMap.microsecondsAt(96), 600000);
    EXPECT_EQ(fromStream.tracks, 2);
}

// An endless source of bytes: the reader must stop at its limit instead of filling memory.
class EndlessBuffer : public std::streambuf {
  public:
    // The get area points into block_, so it can only be set once the block exists. The block
    // keeps its size afterwards, which keeps those pointers valid.
    EndlessBuffer() : block_(1 << 16, 'M') { refill(); }

  protected:
    // Called when the block has been used up. It rewinds to the start of the same block and does
    // not report end of file, so a reader without a limit of its own would go on until memory ran
    // out.
    int_type underflow() override {
        refill();
        return traits_type::to_int_type(block_[0]);
    }

  private:
    void refill() { setg(block_.data(), block_.data(), block_.data() + block_.size()); }
    std::string block_;
};

TEST(ReaderStream, RefusesAStreamBeyondTheLimit) {
    EndlessBuffer endless;
    // The stream does not own its buffer, so the buffer is declared first and outlives it.
    std::istream in(&endless);
    try {
        MidiReader::read(in);
        FAIL() << "read an endless stream";
    } catch (const MidiError& e) {
        // 64 * 1024 * 1024 = 67108864, so the offset is the limit itself. The content is all 'M'
        // and no valid header either; getting this message shows that the size is refused before
        // the header is examined.
        EXPECT_EQ(std::string(e.what()), "file longer than 64 MiB at byte 67108864");
    }
}

} // namespace
