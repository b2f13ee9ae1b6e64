// The first packaged song played to its end in every play mode, by a player who strikes every
// bar that lights (or by nobody, in the modes that never wait), on the app's whole scene with
// the manual clock: the song must run out, and the stop command must come a second after its
// last chord.
#include "SongRig.h"

#include <fstream>
#include <iterator>

namespace {

class SongScenarioTest : public tonvale::test::SongRig,
                         public ::testing::WithParamInterface<int> {};

TEST_P(SongScenarioTest, TheFirstSongPlaysToItsEnd) {
    const int mode = GetParam();
    std::ifstream in(TONVALE_FIRST_SONG, std::ios::binary);
    const tonvale::midi::test::Bytes song{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(song.empty()) << TONVALE_FIRST_SONG;
    load(song);
    choosePlayMode(mode);
    const bool playerStrikes = mode != int(GamePlayMode::PLAY_MODE_AUTO);
    play();
    ASSERT_EQ(main->gameState, Main::TUTORIAL_PLAY);

    const float frame = 1.0f / 60.0f;
    float songTime = 0.0f, lastChordGone = -1.0f;
    int strikes = 0;
    // Ode to Joy lasts well under two minutes at normal speed; ten are a generous limit.
    for (int f = 0; f < 60 * 600 && main->gameState == Main::TUTORIAL_PLAY; ++f) {
        const bool hadChords = !builder->songNoteList.empty();
        if (playerStrikes) {
            for (int midi = 48; midi <= 89; ++midi) {
                if (songRectLit(midi)) {
                    strike(midi);
                    ++strikes;
                }
            }
        }
        rig.frame(frame);
        songTime += frame;
        if (hadChords && builder->songNoteList.empty())
            lastChordGone = songTime;
    }
    EXPECT_EQ(main->gameState, Main::TUTORIAL) << "mode " << mode << " never finished";
    EXPECT_TRUE(builder->songNoteList.empty());
    ASSERT_GE(lastChordGone, 0.0f);
    // The stop comes one second after the last chord went, to within a frame.
    EXPECT_NEAR(songTime - lastChordGone, 1.0f, 2 * frame) << "mode " << mode;
    if (playerStrikes) {
        EXPECT_GT(strikes, 20) << "the player struck the lit bars";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlayMode, SongScenarioTest, ::testing::Range(0, 6));

} // namespace
