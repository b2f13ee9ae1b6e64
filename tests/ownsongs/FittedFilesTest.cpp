// Real-world files (two Debian music packages) opened as the player's own songs: fitted, every
// melodic note that an independent reader (mido) finds lands on a bar at its time, and the
// melody is the right hand; not fitted, the tutorial's usual rules hold note for note.
#include "platform/midi/MidiReader.h"
#include "song/SongFitter.h"
#include "song/SongNoteBuilder.h"

#include "PythonJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using tonvale::test::shellQuoted;

nlohmann::json runPython(const std::string& script, const std::string& args) {
    return tonvale::test::runPythonJson(TONVALE_PYTHON, script, args);
}

struct RealFile {
    const char* path;
    // The melody's channel, read off mido's per-channel averages of the file (the drums of
    // channel index 9 left out); none of them is channel 0.
    int melody;
};

const RealFile FILES[] = {
    // Channels 6, 7, 8 only, down to 28.
    {"/usr/share/planetblupi/music/music004.mid", 6},
    // Channel 6 averages 84.9 and reaches 115.
    {"/usr/share/planetblupi/music/music000.mid", 6},
    // Channel 4 averages 76.4, from 41 to 93.
    {"/usr/share/games/openttd/baseset/openmsx/wood_whistles.mid", 4},
    // Channel 1 averages 77.0; channel 0 is an accompaniment.
    {"/usr/share/games/openttd/baseset/openmsx/the_fast_route.mid", 1},
    // Channel 12 averages 78.4; channels 10, 11 and 13 besides the drums.
    {"/usr/share/games/openttd/baseset/openmsx/chuggachugga.mid", 12},
};

void PrintTo(const RealFile& file, std::ostream* os) {
    *os << file.path;
}

class FittedFilesTest : public ::testing::TestWithParam<RealFile> {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().path))
            GTEST_SKIP() << GetParam().path << " is not installed (scripts/install-deps.sh)";
    }
    void TearDown() override { SongNoteBuilder::resetToLaunchValues(); }

    std::vector<SongNoteBuilder::Chord> prepare(bool fit) {
        std::ifstream in(GetParam().path, std::ios::binary);
        int lowest = 0, highest = 0;
        EXPECT_TRUE(builder.prepairSong(in, lowest, highest, fit));
        return SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, 0);
    }

    SongNoteBuilder builder;
};

// The bar a written pitch falls on: the same pitch on the keyboard, else the same note name in
// the keyboard's lowest octave (from below) or its highest (from above).
bool fallsOn(int bar, int written) {
    if (bar < 48 || bar > 89 || (bar - written) % 12 != 0)
        return false;
    if (written < 48)
        return bar <= 59;
    if (written > 89)
        return bar >= 78;
    return bar == written;
}

TEST_P(FittedFilesTest, EveryMelodicNoteLandsOnABarAndTheMelodyIsTheRightHand) {
    const std::vector<SongNoteBuilder::Chord> chords = prepare(true);
    {
        std::ifstream in(GetParam().path, std::ios::binary);
        EXPECT_EQ(SongFitter::rightHandChannel(tonvale::midi::MidiReader::read(in).notes),
                  GetParam().melody);
    }
    const nlohmann::json notes = runPython(TONVALE_NOTES_BY_MIDO, shellQuoted(GetParam().path));
    ASSERT_FALSE(notes.empty());

    // Each start tick of mido's melodic notes is one chord, in order: nothing was dropped.
    std::size_t n = 0;
    std::size_t chord = 0;
    int wrongTimes = 0, missing = 0, strays = 0, wrongHands = 0;
    while (n < notes.size()) {
        const std::int64_t tick = notes[n][0].get<std::int64_t>();
        std::size_t end = n;
        while (end < notes.size() && notes[end][0].get<std::int64_t>() == tick)
            ++end;
        ASSERT_LT(chord, chords.size()) << "no chord for tick " << tick;
        const SongNoteBuilder::Chord& c = chords[chord];
        if (std::abs(c.front().timeToAppear - notes[n][1].get<double>()) > 1e-3)
            ++wrongTimes;
        auto writtenOf = [&](const SongNoteBuilder::SongNoteType& bar, bool melodyOnly) {
            for (std::size_t k = n; k < end; ++k) {
                if (melodyOnly && notes[k][3].get<int>() != GetParam().melody)
                    continue;
                if (fallsOn(bar.midi, notes[k][2].get<int>()))
                    return true;
            }
            return false;
        };
        for (std::size_t k = n; k < end; ++k) {
            const int written = notes[k][2].get<int>();
            missing += std::none_of(c.begin(), c.end(),
                                    [&](const auto& bar) { return fallsOn(bar.midi, written); });
        }
        int highestMelody = -1;
        for (const auto& bar : c) {
            strays += !writtenOf(bar, false);
            if (writtenOf(bar, true))
                highestMelody = std::max(highestMelody, bar.midi);
        }
        // The right hand strikes the chord's highest bar of the melody, and only that one.
        for (const auto& bar : c)
            wrongHands += bar.isRightHand != (bar.midi == highestMelody);
        n = end;
        ++chord;
    }
    EXPECT_EQ(chord, chords.size()) << "chords that mido's notes do not account for";
    EXPECT_EQ(wrongTimes, 0);
    EXPECT_EQ(missing, 0) << "melodic notes that land on no bar";
    EXPECT_EQ(strays, 0) << "bars that no melodic note of the file falls on";
    EXPECT_EQ(wrongHands, 0);
}

TEST_P(FittedFilesTest, NotFittedTheUsualRulesHold) {
    const std::vector<SongNoteBuilder::Chord> chords = prepare(false);
    const nlohmann::json reference =
        runPython(TONVALE_CHORDS_BY_MIDO, shellQuoted(GetParam().path) + " 0")["chords"];
    ASSERT_EQ(chords.size(), reference.size());
    int differences = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const nlohmann::json& notes = reference[i]["notes"];
        if (chords[i].size() != notes.size()) {
            ++differences;
            continue;
        }
        for (std::size_t j = 0; j < chords[i].size(); ++j) {
            differences += chords[i][j].midi != notes[j][0].get<int>() ||
                           chords[i][j].isRightHand != notes[j][1].get<bool>() ||
                           chords[i][j].isRoll != notes[j][2].get<bool>();
        }
    }
    EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(RealWorld, FittedFilesTest, ::testing::ValuesIn(FILES),
                         [](const ::testing::TestParamInfo<RealFile>& info) {
                             std::string name = std::filesystem::path(info.param.path).stem();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
