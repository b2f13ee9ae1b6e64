// The nine packaged songs prepared as the tutorial does, chord for chord against the chords
// that chords_by_mido.py works out from an independent reading of the same files.

#include "platform/audio/Resources.h"
#include "song/SongNoteBuilder.h"

#include "PythonJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// The script's arguments travel as one shell string, so the path is quoted; the shift may be
// negative.
nlohmann::json chordsByMido(const std::string& file, int transpose) {
    return tonvale::test::runPythonJson(
        TONVALE_PYTHON, TONVALE_CHORDS_BY_MIDO,
        tonvale::test::shellQuoted(file) + " " + std::to_string(transpose));
}

// Sizes are asserted before indexing, so a missing chord or note ends the comparison instead of
// reading past the end. The reference keeps one time per chord, and each of its notes is held to
// it.
void expectSameChords(const std::vector<SongNoteBuilder::Chord>& chords,
                      const nlohmann::json& reference) {
    ASSERT_EQ(chords.size(), reference.size());
    for (std::size_t i = 0; i < chords.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "chord " << i);
        const nlohmann::json& notes = reference[i]["notes"];
        ASSERT_EQ(chords[i].size(), notes.size());
        for (std::size_t j = 0; j < chords[i].size(); ++j) {
            SCOPED_TRACE(::testing::Message() << "note " << j);
            EXPECT_EQ(chords[i][j].midi, notes[j][0].get<int>());
            EXPECT_EQ(chords[i][j].isRightHand, notes[j][1].get<bool>());
            EXPECT_EQ(chords[i][j].isRoll, notes[j][2].get<bool>());
            EXPECT_NEAR(chords[i][j].timeToAppear, reference[i]["time"].get<double>(), 1e-4);
        }
    }
}

class PackagedSongsTest : public ::testing::TestWithParam<int> {
  protected:
    // The builder has static values, which must not carry over from one song to the next.
    void TearDown() override { SongNoteBuilder::resetToLaunchValues(); }
};

TEST_P(PackagedSongsTest, ChordsMatchAnIndependentReading) {
    const int song = GetParam();
    const auto file = tonvale::Resources::find("Song/" + std::to_string(song), {".mid"});
    // Stops here if the song is missing, since the path is dereferenced below.
    ASSERT_TRUE(file) << "Song/" << song << " is not in " << tonvale::Resources::assetsRoot();

    SongNoteBuilder builder;
    int midiMin = 0, midiMax = 0;
    ASSERT_TRUE(builder.prepairSong(song, midiMin, midiMax));

    const nlohmann::json plain = chordsByMido(file->string(), 0);
    EXPECT_FLOAT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, plain["timeToActive"].get<float>());
    EXPECT_EQ(midiMin, plain["midiMin"].get<int>());
    EXPECT_EQ(midiMax, plain["midiMax"].get<int>());
    {
        SCOPED_TRACE("as written");
        expectSameChords(SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo,
                                                          builder.transpose),
                         plain["chords"]);
    }
    {
        // As far as the transposition slider goes, whichever way goes further.
        const int down = 48 - midiMin, up = 89 - midiMax;
        // Takes the larger shift, upwards on a tie. A song spanning 60..85 gives down = -12 and up
        // = 4, so it is moved by -12; one spanning 55..70 gives -7 and 19, so it is moved by 19.
        const int trans = -down > up ? down : up;
        SCOPED_TRACE(::testing::Message() << "transposed by " << trans);
        expectSameChords(
            SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, trans),
            chordsByMido(file->string(), trans)["chords"]);
    }
}

// Range leaves out its end, so this runs songs 1 to 9.
INSTANTIATE_TEST_SUITE_P(Song, PackagedSongsTest, ::testing::Range(1, 10));

} // namespace
