// Fitting a file written for any instrument to the keyboard: the melody's channel found among
// the melodic ones, the drums left out, every note moved by octaves onto a bar.
#include "song/SongFitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tonvale::midi::MidiNote;

MidiNote note(std::int64_t tick, int number, int channel) {
    return MidiNote{tick, 240, number, channel};
}

TEST(SongFitterTest, NotesMoveByOctavesToTheNearestOctaveOnTheKeyboard) {
    struct Case {
        int written, fitted;
    };
    // The keyboard is 48..89: below it a note rises into 48..59, above it falls into 78..89.
    for (const Case& c :
         {Case{48, 48}, Case{89, 89}, Case{60, 60}, Case{47, 59}, Case{36, 48}, Case{35, 59},
          Case{0, 48}, Case{13, 49}, Case{90, 78}, Case{101, 89}, Case{102, 78}, Case{127, 79}}) {
        EXPECT_EQ(SongFitter::foldIntoKeyboard(c.written), c.fitted) << c.written;
    }
}

TEST(SongFitterTest, TheRightHandIsTheMelodicChannelHighestOnAverage) {
    struct Case {
        const char* what;
        std::vector<MidiNote> notes;
        int channel;
    };
    const std::vector<Case> cases = {
        {"no notes", {}, -1},
        {"drums only", {note(0, 80, 9), note(10, 81, 9)}, -1},
        // Channel 3 averages 70, channel 0 averages 65; the drums (avg 80) take no part.
        {"the drums are left out",
         {note(0, 60, 0), note(0, 70, 0), note(0, 72, 3), note(5, 68, 3), note(0, 80, 9)},
         3},
        // The average, not the highest note: channel 1 reaches 100 once but averages 55.
        {"by average, not by peak",
         {note(0, 100, 1), note(1, 30, 1), note(2, 35, 1), note(0, 60, 2), note(1, 62, 2)},
         2},
        {"a tie goes to the lower channel", {note(0, 64, 5), note(0, 60, 4), note(1, 68, 4)}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SongFitter::rightHandChannel(c.notes), c.channel) << c.what;
}

TEST(SongFitterTest, FittingSwapsTheMelodyOntoChannelZeroAndDropsTheDrums) {
    const std::vector<MidiNote> written = {note(0, 40, 0),   note(0, 36, 9),   note(0, 96, 2),
                                           note(480, 45, 0), note(480, 84, 2), note(960, 38, 9),
                                           note(960, 50, 5)};
    const std::vector<MidiNote> fitted = SongFitter::fit(written);
    // Channel 2 (avg 90) is the melody: it becomes the right hand, channel 0 takes its place;
    // order and times stay, lengths too.
    const std::vector<MidiNote> expected = {MidiNote{0, 240, 52, 2}, MidiNote{0, 240, 84, 0},
                                            MidiNote{480, 240, 57, 2}, MidiNote{480, 240, 84, 0},
                                            MidiNote{960, 240, 50, 5}};
    EXPECT_EQ(fitted, expected);
}

} // namespace
