// A song played on the app's keyboard: chords put on screen ahead of their time, the clock that
// waits for the player, the strikes that complete a chord, stopping and the end of a song.
#include "SongRig.h"

namespace {

using tonvale::scene::Color;
using tonvale::test::songOf;

constexpr int L = 1; // a left-hand channel
constexpr int R = 0; // the right hand's channel

class SongPlaybackTest : public tonvale::test::SongRig {};

// At 120 beats per minute the approach time is 1 s: a chord at 2 s shows at 2 s of song time,
// its ring grows until it is due at 3 s, and there the clock waits for the right hand.
TEST_F(SongPlaybackTest, AChordShowsAheadOfItsTimeAndTheClockWaitsForTheRightHand) {
    load(songOf({{1920, 48, L}, {1920, 72, R}, {2880, 74, R}}));
    play();
    EXPECT_EQ(main->gameState, Main::TUTORIAL_PLAY);
    EXPECT_FLOAT_EQ(SongNoteBuilder::TIME_TO_ACTIVE, 1.0f);

    advance(1.75f);
    EXPECT_EQ(markers(72), 0);
    EXPECT_TRUE(stripLit(72)) << "the first chord is marked on the strip from the start";
    advance(0.25f); // 2.0 s
    ASSERT_EQ(markers(72), 1);
    ASSERT_EQ(markers(48), 1);
    EXPECT_FLOAT_EQ(marker(72).child(0).rectTransform().localScale.x, 0.3f);
    EXPECT_FLOAT_EQ(subRect(72).anchoredPosition().y, 0.0f);
    advance(0.5f); // halfway
    EXPECT_FLOAT_EQ(marker(72).child(0).rectTransform().localScale.x, 0.6f);
    EXPECT_FLOAT_EQ(subRect(72).anchoredPosition().y, -225.0f);
    EXPECT_FALSE(songRectLit(72));
    // The marker takes the hand's colour: green for a natural of the right hand, white for the
    // left; translucent at 0.55.
    EXPECT_EQ(marker(72).requireComponent<tonvale::scene::Image>().color(),
              (Color{0, 1, 0, 0.55f}));
    EXPECT_EQ(marker(48).requireComponent<tonvale::scene::Image>().color(),
              (Color{1, 1, 1, 0.55f}));
    EXPECT_EQ(subRect(72).requireComponent<tonvale::scene::Image>().color(), (Color{0, 1, 0, 1}));

    advance(0.5f); // 3.0 s: due
    EXPECT_FLOAT_EQ(builder->builderTimer, 3.0f);
    EXPECT_FALSE(builder->isTimerStart);
    EXPECT_TRUE(songRectLit(72));
    EXPECT_EQ(songRectColor(72), (Color{0, 1, 0, 1}));
    EXPECT_TRUE(songRectLit(48));
    EXPECT_EQ(songRectColor(48), (Color{1, 1, 1, 1}));
    // The arrived marker is no longer drawn.
    EXPECT_FALSE(marker(72).requireComponent<tonvale::scene::Image>().enabled());

    advance(2.0f);
    EXPECT_FLOAT_EQ(builder->builderTimer, 3.0f) << "the clock waits for the player";

    // The left hand is the app's to play: striking it takes nothing away.
    strike(48);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{48, 72}));
    EXPECT_FALSE(builder->isTimerStart);

    strike(72);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{74}));
    EXPECT_TRUE(builder->isTimerStart);
    EXPECT_EQ(markers(72), 0);
    EXPECT_EQ(markers(48), 0);
    EXPECT_FALSE(songRectLit(72));
    EXPECT_FALSE(songRectLit(48));
    // The app struck the left-hand bar at the left hand's volume, half the right hand's 0.6.
    MarimbaBar& left = bar(48);
    EXPECT_TRUE(left.Sounds[std::size_t(left.soundIndex)]->isPlaying());
    EXPECT_FLOAT_EQ(left.Sounds[std::size_t(left.soundIndex)]->volume(), 0.3f);
    EXPECT_TRUE(stripLit(74)) << "the next chord is marked on the strip";
    EXPECT_FALSE(stripLit(72));

    advance(0.25f);
    EXPECT_FLOAT_EQ(builder->builderTimer, 3.25f) << "the clock runs again";
}

// Strikes reach the song only while it plays; in the idle tutorial they just sound.
TEST_F(SongPlaybackTest, StrikesReachTheSongOnlyWhileItPlays) {
    load(songOf({{0, 60, R}}));
    builder->startSong(); // the engine runs, but the game is not in a playing state
    advance(0.25f);
    ASSERT_EQ(markers(60), 1);
    strike(60);
    EXPECT_EQ(builder->songNoteList.size(), 1u);
    main->gameState = Main::TUTORIAL_RECORD;
    strike(60);
    EXPECT_TRUE(builder->songNoteList.empty());
}

TEST_F(SongPlaybackTest, StopTakesEverythingOffTheScreen) {
    load(songOf({{0, 60, R}, {0, 52, L}, {480, 62, R}, {960, 64, R}, {3840, 65, R}}));
    chooseViewMode(2); // sub-rectangles on screen, so every one of them bursts
    play();
    advance(1.0f); // the first chord due, the next two on screen
    ASSERT_EQ(markers(62), 1);
    const int idleMarkers = rig.scene->find("MarimbaCanvas").child(2).childCount();
    main->_on_ButtonStop_pressed();

    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_TRUE(builder->songNoteList.empty());
    EXPECT_FALSE(builder->isTimerStart);
    for (int midi = 48; midi <= 89; ++midi) {
        EXPECT_EQ(markers(midi), 0) << midi;
        EXPECT_EQ(subRects(midi), 0) << midi;
        EXPECT_FALSE(songRectLit(midi)) << midi;
        EXPECT_FALSE(stripLit(midi)) << midi;
        EXPECT_FALSE(bar(midi).SupportRect->activeSelf()) << midi;
    }
    // The four markers went back to their pool, and four blasts fired, one per sub-rectangle.
    EXPECT_EQ(rig.scene->find("MarimbaCanvas").child(2).childCount(), idleMarkers + 4);
    EXPECT_EQ(playingBlasts(), 4);
}

// The last chord gone, the stop command follows one second later.
TEST_F(SongPlaybackTest, TheStopCommandRunsOneSecondAfterTheLastChord) {
    load(songOf({{0, 60, R}}));
    play();
    advance(1.0f);
    strike(60);
    ASSERT_TRUE(builder->songNoteList.empty());
    advance(0.75f);
    EXPECT_EQ(main->gameState, Main::TUTORIAL_PLAY);
    advance(0.25f);
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
}

// Stopped by the player and started again within the second, the new song is not stopped by
// the end of the one before.
TEST_F(SongPlaybackTest, ASongStartedRightAfterTheLastOneEndedPlaysOn) {
    load(songOf({{0, 60, R}, {1920, 62, R}}));
    play();
    advance(1.0f);
    strike(60);
    advance(4.0f); // the second chord waits
    strike(62);
    ASSERT_TRUE(builder->songNoteList.empty());
    advance(0.25f);
    main->_on_ButtonStop_pressed();
    play();
    advance(1.5f);
    EXPECT_EQ(main->gameState, Main::TUTORIAL_PLAY);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{60}));
}

// A strike counts only once the first chord is on screen, before its due time as well; in the
// right-hand modes a chord without a right-hand note goes with any strike, on any bar.
TEST_F(SongPlaybackTest, StrikesCountFromTheMomentAChordShows) {
    load(songOf({{960, 55, L}, {1920, 72, R}}));
    choosePlayMode(3);
    play();
    advance(0.75f);
    strike(55); // not on screen yet
    EXPECT_EQ(chordMidis(0), (std::vector<int>{55}));
    advance(0.25f); // on screen at 1 s, due at 2 s
    ASSERT_EQ(markers(55), 1);
    for (VoiceComponent* v : bar(55).Sounds)
        v->stop();
    strike(80);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{72}));
    EXPECT_EQ(markers(55), 0);
    for (VoiceComponent* v : bar(55).Sounds)
        EXPECT_FALSE(v->isPlaying()) << "the right-hand-only mode plays no left hand";
}

// ---- play modes
// ----------------------------------------------------------------------------------

// Both hands: every note of the chord must be struck, in any order; a wrong bar changes nothing.
TEST_F(SongPlaybackTest, BothHandsWaitForEveryNoteOfTheChord) {
    load(songOf({{0, 60, R}, {0, 64, L}, {0, 67, L}, {480, 62, R}}));
    choosePlayMode(0);
    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);
    for (int midi : {60, 64, 67})
        EXPECT_TRUE(songRectLit(midi)) << midi;
    strike(64);
    strike(62); // not in the chord
    strike(60);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{67}));
    EXPECT_FALSE(builder->isTimerStart);
    advance(1.0f);
    EXPECT_FLOAT_EQ(builder->builderTimer, 1.0f);
    strike(67);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62}));
    EXPECT_TRUE(builder->isTimerStart);
}

// Once the right-hand note is struck, the app finishes the chord by the mode: the left hand on
// the bar (its roll when the note is long), on the piano, or not at all.
TEST_F(SongPlaybackTest, TheAppFinishesTheChordForThePlayerByMode) {
    struct Case {
        const char* name;
        int mode;
        std::uint32_t leftLength; // 840 ticks: seven sixteenths, a roll
        int slot;                 // the voice of bar 48 that sounds, -1: none
        float volume;
    };
    const Case cases[] = {
        {"left hand on the marimba", 1, 240, -2, 0.3f}, // -2: the strike voice in turn
        {"a long left-hand note rolls", 1, 840, 1, 0.2f},
        {"left hand on the piano", 2, 240, 2, 0.2f},
        {"right hand only: silence", 3, 240, -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(songOf({{0, 48, L, c.leftLength}, {0, 72, R}, {1920, 74, R}}));
        choosePlayMode(c.mode);
        play();
        advance(1.0f);
        ASSERT_FALSE(builder->isTimerStart);
        MarimbaBar& left = bar(48);
        for (VoiceComponent* v : left.Sounds)
            v->stop();
        strike(72);
        EXPECT_EQ(chordMidis(0), (std::vector<int>{74}));
        EXPECT_TRUE(builder->isTimerStart);
        if (c.slot == -1) {
            for (VoiceComponent* v : left.Sounds)
                EXPECT_FALSE(v->isPlaying());
        } else {
            const int slot = c.slot == -2 ? left.soundIndex : c.slot;
            EXPECT_TRUE(left.Sounds[std::size_t(slot)]->isPlaying()) << "slot " << slot;
            EXPECT_FLOAT_EQ(left.Sounds[std::size_t(slot)]->volume(), c.volume);
        }
        main->_on_ButtonStop_pressed();
        advance(0.25f);
    }
}

// A chord without a right-hand note does not wait: at its due time the app plays it.
TEST_F(SongPlaybackTest, ALeftHandChordPlaysItselfAtItsDueTime) {
    load(songOf({{0, 50, L}, {480, 72, R}}));
    choosePlayMode(2);
    play();
    advance(0.75f);
    EXPECT_FALSE(bar(50).Sounds[2]->isPlaying());
    advance(0.25f); // due at 1 s
    EXPECT_TRUE(bar(50).Sounds[2]->isPlaying());
    EXPECT_EQ(chordMidis(0), (std::vector<int>{72}));
    EXPECT_EQ(markers(50), 0);
    EXPECT_TRUE(builder->isTimerStart);
}

TEST_F(SongPlaybackTest, RightHandOnlyHidesTheLeftHand) {
    load(songOf({{0, 48, L}, {0, 72, R}}));
    choosePlayMode(3);
    play();
    advance(0.25f);
    ASSERT_EQ(markers(48), 1);
    EXPECT_FALSE(marker(48).activeSelf());
    EXPECT_FALSE(subRect(48).activeSelf());
    EXPECT_TRUE(marker(72).activeSelf());
    advance(0.75f);
    EXPECT_TRUE(songRectLit(72));
    EXPECT_FALSE(songRectLit(48));
}

// Real time: any note of the chord may be struck, the clock never waits, and what is left of a
// chord goes 0.4 s of song time after its due time.
TEST_F(SongPlaybackTest, RealTimeChordsExpireAfterTheirDueTime) {
    load(songOf({{0, 60, R}, {0, 64, L}, {1920, 65, R}}));
    choosePlayMode(4);
    play();
    advance(1.0f, 0.125f);
    EXPECT_TRUE(builder->isTimerStart);
    EXPECT_TRUE(songRectLit(60));
    strike(60);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{64}));
    advance(0.375f, 0.125f); // 1.375 s
    EXPECT_EQ(chordMidis(0), (std::vector<int>{64}));
    advance(0.125f, 0.125f); // 1.5 s
    EXPECT_EQ(chordMidis(0), (std::vector<int>{65}));
    EXPECT_EQ(markers(64), 0);
    EXPECT_FALSE(songRectLit(64));
    EXPECT_EQ(playingBlasts(), 0) << "no blast in the circle view";
    EXPECT_FALSE(bar(64).Sounds[std::size_t(bar(64).soundIndex)]->isPlaying())
        << "an expired note is not played";
}

// Automatic: strikes only sound; each note plays 0.4 s after its due time with its hand's
// mallet or roll sound.
TEST_F(SongPlaybackTest, AutomaticPlaysEveryNoteAfterItsDueTime) {
    load(songOf({{0, 60, R}, {0, 48, L, 840}, {480, 62, R}}));
    choosePlayMode(5);
    play();
    advance(1.0f, 0.125f);
    strike(60);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{60, 48}));
    for (VoiceComponent* v : bar(60).Sounds)
        v->stop();
    advance(0.375f, 0.125f);
    EXPECT_FALSE(bar(60).Sounds[std::size_t(bar(60).soundIndex)]->isPlaying());
    advance(0.125f, 0.125f);
    // Bar 60 (d = 12) at the right hand's strike volume 0.6 - 7.2/80 = 0.51; bar 48's left-hand
    // roll at half the right hand's 0.4.
    MarimbaBar& right = bar(60);
    EXPECT_TRUE(right.Sounds[std::size_t(right.soundIndex)]->isPlaying());
    EXPECT_FLOAT_EQ(right.Sounds[std::size_t(right.soundIndex)]->volume(), 0.51f);
    EXPECT_TRUE(bar(48).Sounds[1]->isPlaying());
    EXPECT_FLOAT_EQ(bar(48).Sounds[1]->volume(), 0.2f);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62}));
}

// More notes on screen than the pools were filled with: the pools grow, and give everything
// back at the stop.
TEST_F(SongPlaybackTest, APoolThatRunsDryGrows) {
    std::vector<tonvale::test::SongNote> wide;
    for (int midi = 48; midi <= 89; ++midi)
        wide.push_back({0, midi, midi == 89 ? R : L});
    load(songOf(wide));
    play();
    advance(0.25f);
    for (int midi = 48; midi <= 89; ++midi)
        ASSERT_EQ(markers(midi), 1) << midi;
    main->_on_ButtonStop_pressed();
    EXPECT_GE(rig.scene->find("MarimbaCanvas").child(2).childCount(), 42);
    EXPECT_GE(rig.scene->find("MarimbaCanvas").child(3).childCount(), 42);
}

// A bar shows one circle marker at a time: a later chord's marker on the same bar waits until
// the one in front of it goes.
TEST_F(SongPlaybackTest, MarkersOnOneBarQueue) {
    load(songOf({{0, 60, R}, {480, 60, R}}));
    play();
    advance(0.5f);
    ASSERT_EQ(markers(60), 2);
    EXPECT_TRUE(marker(60, 0).activeSelf());
    EXPECT_FALSE(marker(60, 1).activeSelf());
    advance(0.5f);
    strike(60);
    ASSERT_EQ(markers(60), 1);
    EXPECT_TRUE(marker(60).activeSelf());
}

} // namespace
