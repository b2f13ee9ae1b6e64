// The tutorial's controls, before and during a song: the speed button, the transposition
// slider, the view modes with the keyboard they lower, switching play modes, and the auto-scroll
// that keeps the chord to strike in sight.
#include "SongRig.h"

namespace {

using tonvale::scene::Color;
using tonvale::scene::SceneObject;
using tonvale::scene::Vec2;
using tonvale::test::songOf;

constexpr int L = 1;
constexpr int R = 0;

class SongControlsTest : public tonvale::test::SongRig {
  protected:
    std::string speedLabel(SceneObject* button) {
        return button->child(0).requireComponent<tonvale::scene::Text>().text();
    }
    void pressSpeed() {
        main->buttonSpeed->requireComponent<tonvale::scene::Button>().onClick.emit();
    }
    std::string transposeLabel() {
        return main->sliderTranspose->child(2).requireComponent<tonvale::scene::Text>().text();
    }
    // The keyboard's place and where everything on "UICanvas" (the toolbar, the top row, every
    // panel) stands on screen, x and y in turn; the keyboard's y is [1].
    std::vector<float> layout() {
        SceneObject& keyboard = rig.scene->find("MarimbaCanvas").child(1);
        SceneObject& ui = rig.scene->find("UICanvas");
        std::vector<float> at = {keyboard.anchoredPosition().x, keyboard.anchoredPosition().y};
        for (int i = -1; i < ui.childCount(); ++i) {
            const Vec2 p = (i < 0 ? ui : ui.child(i)).worldPosition();
            at.insert(at.end(), {p.x, p.y});
        }
        return at;
    }
    static std::vector<float> lowered(std::vector<float> layout) {
        layout[1] -= 200.0f;
        return layout;
    }
};

// ---- speed --------------------------------------------------------------------------------------

TEST_F(SongControlsTest, TheSpeedButtonCyclesThroughFiveSpeeds) {
    const std::pair<const char*, float> expected[] = {
        {"x1.25", 1.25f}, {"x1.5", 1.5f}, {"x0.5", 0.5f}, {"x0.75", 0.75f}, {"x1", 1.0f}};
    EXPECT_FLOAT_EQ(builder->builderSpeed, 1.0f);
    for (const auto& [label, speed] : expected) {
        pressSpeed();
        EXPECT_EQ(speedLabel(main->buttonSpeed), label);
        EXPECT_EQ(speedLabel(main->buttonSpeed2), label);
        EXPECT_FLOAT_EQ(builder->builderSpeed, speed);
    }
}

// At x0.5 a chord at 3 s shows after 6 real seconds and is due 2 real seconds later.
TEST_F(SongControlsTest, HalfSpeedHalvesTheSongClock) {
    load(songOf({{2880, 60, R}}));
    for (int i = 0; i < 3; ++i)
        pressSpeed();
    ASSERT_FLOAT_EQ(builder->builderSpeed, 0.5f);
    play();
    advance(5.75f);
    EXPECT_EQ(markers(60), 0);
    advance(0.25f);
    EXPECT_EQ(markers(60), 1);
    advance(1.75f);
    EXPECT_TRUE(builder->isTimerStart);
    advance(0.25f);
    EXPECT_FALSE(builder->isTimerStart) << "due after 8 real seconds";
    EXPECT_FLOAT_EQ(builder->builderTimer, 4.0f);
}

// The speed changes a song already running from the next frame on.
TEST_F(SongControlsTest, TheSpeedChangesDuringASong) {
    load(songOf({{3840, 60, R}}));
    play();
    advance(1.0f);
    pressSpeed(); // x1.25
    advance(1.0f);
    EXPECT_FLOAT_EQ(builder->builderTimer, 2.25f);
}

// At x1.5 in frames of 1/60 s the clock gains 25 ms a frame: 4000 frames are 100 s of song
// time, with no rounding error gathered on the way, so a chord due at 100 s (99 s plus the 1 s
// approach) is due on frame 4000 and not a frame either side.
TEST_F(SongControlsTest, TheClockKeepsItsFrameOverALongSongAtTheFastestSpeed) {
    load(songOf({{95040, 60, R}}));
    pressSpeed();
    pressSpeed();
    ASSERT_FLOAT_EQ(builder->builderSpeed, 1.5f);
    play();
    for (int frame = 1; frame < 4000; ++frame)
        rig.frame(1.0f / 60.0f);
    EXPECT_NEAR(builder->builderTimer, 99.975, 1e-4);
    EXPECT_TRUE(builder->isTimerStart) << "not due a frame early";
    rig.frame(1.0f / 60.0f);
    EXPECT_NEAR(builder->builderTimer, 100.0, 1e-4);
    EXPECT_FALSE(builder->isTimerStart) << "due on frame 4000";
}

// ---- transposition --------------------------------------------------------------------------

// A song spanning 50..80 may move two semitones down and nine up.
TEST_F(SongControlsTest, TheSliderOffersTheShiftsThatKeepTheSongOnTheKeyboard) {
    load(songOf({{0, 50, L}, {0, 80, R}}));
    EXPECT_FLOAT_EQ(transposeSlider().minValue(), -2.0f);
    EXPECT_FLOAT_EQ(transposeSlider().maxValue(), 9.0f);
    EXPECT_EQ(transposeLabel(), "0");
    const std::pair<float, const char*> labels[] = {{3, "+3"}, {-2, "-2"}, {0, "0"}, {9, "+9"}};
    for (const auto& [value, label] : labels) {
        transposeSlider().setValue(value);
        EXPECT_EQ(transposeLabel(), label);
        EXPECT_EQ(builder->transpose, int(value));
    }

    load(songOf({{0, 48, L}, {0, 89, R}}));
    EXPECT_FLOAT_EQ(transposeSlider().minValue(), 0.0f);
    EXPECT_FLOAT_EQ(transposeSlider().maxValue(), 0.0f);
    EXPECT_EQ(builder->transpose, 0);
    EXPECT_EQ(transposeLabel(), "0");
}

TEST_F(SongControlsTest, ASongStartsWithTheTranspositionSetBeforePlay) {
    load(songOf({{0, 50, L}, {0, 80, R}}));
    transposeSlider().setValue(2);
    EXPECT_TRUE(builder->songNoteList.empty());
    play();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{52, 82}));
}

// During a song every pending note moves, and what is on screen moves to the new bars: the
// right hand recoloured for its new bar (72 + 3 is an accidental: pink), the left hand white.
TEST_F(SongControlsTest, TransposingDuringASongMovesTheNotesOnScreen) {
    load(songOf({{0, 50, L}, {0, 72, R}, {480, 80, R}, {3840, 60, R}}));
    play();
    advance(1.0f); // the first chord waits, the second is on screen
    ASSERT_EQ(markers(72), 1);
    ASSERT_TRUE(songRectLit(72));
    const float ringScale = marker(72).child(0).rectTransform().localScale.x;

    transposeSlider().setValue(3);
    EXPECT_EQ(transposeLabel(), "+3");
    EXPECT_EQ(chordMidis(0), (std::vector<int>{53, 75}));
    EXPECT_EQ(chordMidis(1), (std::vector<int>{83}));
    EXPECT_EQ(chordMidis(2), (std::vector<int>{63}));
    for (int old : {50, 72, 80}) {
        EXPECT_EQ(markers(old), 0) << old;
        EXPECT_EQ(subRects(old), 0) << old;
        EXPECT_FALSE(songRectLit(old)) << old;
        EXPECT_FALSE(stripLit(old)) << old;
    }
    ASSERT_EQ(markers(75), 1);
    ASSERT_EQ(markers(53), 1);
    ASSERT_EQ(markers(83), 1);
    EXPECT_EQ(marker(75).anchoredPosition(), (Vec2{0, 200}));
    EXPECT_FLOAT_EQ(marker(75).child(0).rectTransform().localScale.x, ringScale);
    EXPECT_EQ(marker(75).requireComponent<tonvale::scene::Image>().color(),
              (Color{1, 0, 1, 0.55f}));
    EXPECT_EQ(subRect(75).requireComponent<tonvale::scene::Image>().color(), (Color{1, 0, 1, 1}));
    EXPECT_EQ(marker(53).requireComponent<tonvale::scene::Image>().color(),
              (Color{1, 1, 1, 0.55f}));
    EXPECT_TRUE(songRectLit(75));
    EXPECT_EQ(songRectColor(75), (Color{1, 0, 1, 1}));
    EXPECT_TRUE(stripLit(75));

    // The player now strikes the new bar.
    strike(72);
    EXPECT_FALSE(builder->isTimerStart);
    strike(75);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{83}));
}

// ---- view modes -----------------------------------------------------------------------------

TEST_F(SongControlsTest, TheSubRectangleViewsLowerTheKeyboardAndComeBackExactly) {
    const std::vector<float> start = layout();
    chooseViewMode(1);
    const std::vector<float> shifted = layout();
    EXPECT_EQ(shifted, lowered(start)) << "only the keyboard moves, 200 down";
    for (int midi : {48, 70, 89}) {
        EXPECT_FALSE(bar(midi).SongCircle->activeSelf());
        EXPECT_TRUE(bar(midi).SongSubRect->activeSelf());
    }
    builder->chooseViewMode(SongNoteBuilder::GameViewMode::VIEW_MODE_SUBRECT); // again: nothing
    EXPECT_EQ(layout(), shifted);
    chooseViewMode(2);
    EXPECT_EQ(layout(), shifted) << "between the two sub-rectangle views nothing moves";
    chooseViewMode(0);
    EXPECT_EQ(layout(), start);
    EXPECT_TRUE(bar(60).SongCircle->activeSelf());
    EXPECT_FALSE(bar(60).SongSubRect->activeSelf());
}

// The toolbar along the bottom and the row along the top stay where the player finds them in
// every view, before and during a song, on a wide and a narrower screen: going into a
// falling-notes view through the play-mode panel and back, the toggle closes its panel, Stop,
// the toggle and the song's name are on screen and a press at their centres reaches them, and
// only the keyboard moves.
TEST_F(SongControlsTest, TheControlsOfASongStayOnScreenAndReachableInEveryView) {
    struct Case {
        float aspect;
        int view;
        bool playing;
    };
    main->panelTrain->setActive(false);
    SceneObject& playModeToggle = *main->togglePlayMode;
    SceneObject& songName = main->textSong->gameObject();
    load(songOf({{0, 60, R}, {480, 62, R}}));
    for (const Case c : {Case{16.0f / 9.0f, 1, false}, Case{16.0f / 9.0f, 2, true},
                         Case{4.0f / 3.0f, 1, true}, Case{4.0f / 3.0f, 2, false}}) {
        SCOPED_TRACE("aspect " + std::to_string(c.aspect) + ", view " + std::to_string(c.view) +
                     (c.playing ? ", playing" : ""));
        rig.scene->find("Main Camera").requireComponent<tonvale::scene::Camera>().setAspect(
            c.aspect);
        main->fitToScreen();
        rig.frame();
        const float halfWidth = 640.0f * c.aspect;
        auto onScreen = [&](SceneObject& o) {
            for (const Vec2& p : o.worldCorners()) {
                if (p.x < -halfWidth - 1e-3f || p.x > halfWidth + 1e-3f || p.y < -640.001f ||
                    p.y > 640.001f)
                    return false;
            }
            return true;
        };
        auto centre = [](SceneObject& o) { return o.transformPoint(o.rect().center()); };
        auto press = [&](SceneObject& o) {
            rig.scene->pointerDown(0, centre(o));
            rig.scene->processInput();
            rig.scene->pointerUp(0, centre(o));
            rig.scene->processInput();
        };
        // The top-most target under the centre is the control (a label, no target itself, has
        // nothing over it).
        auto reaches = [&](SceneObject& o, bool isTarget) {
            SceneObject* hit = rig.scene->hitTest(centre(o));
            return hit ? hit == &o || hit->isChildOf(o) : !isTarget;
        };
        auto keyboardTop = [] {
            float top = -1e9f;
            for (MarimbaBar* b : Main::MarimbaBars) {
                for (const Vec2& p : b->gameObject().worldCorners())
                    top = std::max(top, p.y);
            }
            return top;
        };
        auto chooseThroughPanel = [&](int view) {
            press(playModeToggle);
            ASSERT_TRUE(playModePanel().activeSelf());
            chooseViewMode(view);
            press(playModeToggle);
            EXPECT_FALSE(playModePanel().activeSelf()) << "the toggle closes its panel";
            rig.frame();
        };
        auto controlsReachable = [&] {
            EXPECT_TRUE(onScreen(playModeToggle));
            EXPECT_TRUE(reaches(playModeToggle, true));
            EXPECT_TRUE(onScreen(songName));
            EXPECT_TRUE(reaches(songName, false));
            float nameBottom = 1e9f;
            for (const Vec2& p : songName.worldCorners())
                nameBottom = std::min(nameBottom, p.y);
            EXPECT_GT(nameBottom, keyboardTop()) << "the name stays off the bars";
            if (c.playing) {
                EXPECT_TRUE(main->buttonStop->activeInHierarchy());
                EXPECT_TRUE(onScreen(*main->buttonStop));
                EXPECT_TRUE(reaches(*main->buttonStop, true));
            }
        };

        const std::vector<float> start = layout();
        if (c.playing)
            play();
        chooseThroughPanel(c.view);
        controlsReachable();
        EXPECT_EQ(layout(), lowered(start));
        chooseThroughPanel(0);
        controlsReachable();
        EXPECT_EQ(layout(), start);
        if (c.playing) {
            chooseThroughPanel(c.view);
            press(*main->buttonStop);
            EXPECT_EQ(main->gameState, Main::TUTORIAL) << "Stop ends the song";
            rig.scene->find("UICanvas").child(21).setActive(false); // the rating prompt
            chooseViewMode(0);
            EXPECT_EQ(layout(), start);
        }
    }
}

// In the falling-notes views the keyboard's lower ends lie under the toolbar: a press there
// belongs to the toolbar, one just above it to the bar, and a falling note lands in view, 30
// units above the toolbar's top edge.
TEST_F(SongControlsTest, TheLoweredKeyboardRunsUnderTheToolbarAndItsNotesLandInView) {
    main->panelTrain->setActive(false);
    const float toolbarTop = -640.0f + 152.0f;
    load(songOf({{0, 48, R}, {480, 50, R}}));
    chooseViewMode(1);
    SceneObject& c3 = bar(48).gameObject();
    const Vec2 foot = c3.transformPoint({c3.rect().center().x, c3.rect().yMin()});
    // The lowest bar stands on the baseline, 200 lower than in the circle view: 30 units of
    // keyboard foot above the view's bottom, which lies 48 below the screen's bottom edge.
    EXPECT_NEAR(foot.y, -640.0f - 48.0f + 30.0f, 1e-3f);
    SceneObject* hidden = rig.scene->hitTest({foot.x, toolbarTop - 10.0f});
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden == &rig.scene->find("UICanvas") ||
                hidden->isChildOf(rig.scene->find("UICanvas")));
    SceneObject* above = rig.scene->hitTest({foot.x, toolbarTop + 10.0f});
    ASSERT_NE(above, nullptr);
    EXPECT_TRUE(above == &c3 || above->isChildOf(c3));

    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart) << "waiting at the first chord, its note landed";
    EXPECT_NEAR(subRect(48).worldPosition().y - toolbarTop, 30.0f, 1e-3f);
}

// In the falling-notes view no song rectangle lights; the view with lit bars lights them again
// (here while the clock waits); the support rectangles mark the right hand to strike.
TEST_F(SongControlsTest, SongRectanglesLightOnlyInTheViewsThatUseThem) {
    load(songOf({{0, 48, L}, {0, 72, R}, {480, 74, R}}));
    chooseViewMode(1);
    play();
    EXPECT_TRUE(bar(72).SupportRect->activeSelf());
    EXPECT_FALSE(bar(48).SupportRect->activeSelf()) << "the left hand is the app's";
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);
    EXPECT_FALSE(songRectLit(72));
    chooseViewMode(2);
    EXPECT_TRUE(songRectLit(72));
    EXPECT_TRUE(songRectLit(48));
    chooseViewMode(1);
    EXPECT_FALSE(songRectLit(72));
    EXPECT_FALSE(songRectLit(48));
    chooseViewMode(0);
    EXPECT_TRUE(songRectLit(72));
    EXPECT_FALSE(bar(72).SupportRect->activeSelf()) << "the circle view marks only the strip";
}

// A note leaving a sub-rectangle view bursts in the sub-rectangle's colour, and the burst goes
// back to its pool when it has finished.
TEST_F(SongControlsTest, ABlastMarksANoteLeavingTheFallingNotesView) {
    load(songOf({{0, 72, R}, {960, 74, R}}));
    chooseViewMode(1);
    play();
    advance(1.0f);
    SceneObject& pool = rig.scene->find("Main Camera").child(0);
    const int idle = pool.childCount();
    const Vec2 where = subRect(72).worldPosition();
    strike(72);
    ASSERT_EQ(playingBlasts(), 1);
    EXPECT_EQ(pool.childCount(), idle - 1);
    SceneObject* blast = nullptr;
    for (int r = 0; r < rig.scene->rootCount(); ++r) {
        auto* effect = rig.scene->root(r).getComponent<tonvale::scene::ParticleEffect>();
        if (effect && effect->isPlaying())
            blast = &rig.scene->root(r);
    }
    ASSERT_NE(blast, nullptr);
    EXPECT_NEAR(blast->worldPosition().x, where.x, 1e-3f);
    EXPECT_NEAR(blast->worldPosition().y, where.y, 1e-3f);
    EXPECT_EQ(blast->requireComponent<tonvale::scene::ParticleEffect>().startColor,
              (Color{0, 1, 0, 1}));
    EXPECT_GT(blast->sortOrder(), rig.scene->find("MarimbaCanvas").sortOrder());
    advance(0.5f, 1.0f / 60.0f);
    EXPECT_EQ(playingBlasts(), 0);
    EXPECT_EQ(pool.childCount(), idle);
    EXPECT_FALSE(pool.child(idle - 1).activeSelf());
}

// ---- switching play modes during a song ------------------------------------------------------

TEST_F(SongControlsTest, SwitchingToAutomaticRunsAWaitingClockOn) {
    load(songOf({{0, 60, R}, {1920, 62, R}}));
    play();
    advance(1.0f, 0.125f);
    ASSERT_FALSE(builder->isTimerStart);
    choosePlayMode(5);
    EXPECT_TRUE(builder->isTimerStart);
    advance(0.375f, 0.125f);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{60}));
    advance(0.125f, 0.125f);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62}));
    EXPECT_TRUE(bar(60).Sounds[std::size_t(bar(60).soundIndex)]->isPlaying());
}

// The clock waits at {48 left, 72 right} (due at 1 s) in the default mode, in the view with lit
// bars and support rectangles; the new mode decides what the waiting chord needs from then on.
TEST_F(SongControlsTest, SwitchingModesWhileAChordWaits) {
    struct Case {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"both hands", 0}, {"left hand on the piano", 2}, {"real time", 4}};
    chooseViewMode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(songOf({{0, 48, L}, {0, 72, R}, {1920, 74, R}}));
        choosePlayMode(1);
        play();
        advance(1.0f, 0.125f);
        ASSERT_FALSE(builder->isTimerStart);
        ASSERT_TRUE(bar(72).SupportRect->activeSelf());
        ASSERT_FALSE(bar(48).SupportRect->activeSelf()) << "the app plays the left hand";
        for (int midi : {48, 72})
            for (VoiceComponent* v : bar(midi).Sounds)
                v->stop();

        choosePlayMode(c.mode);
        // The strip and support rectangles follow the mode: both hands are the player's now.
        EXPECT_EQ(bar(48).SupportRect->activeSelf(), c.mode != 2);
        EXPECT_TRUE(bar(72).SupportRect->activeSelf());
        if (c.mode == 4) {
            EXPECT_TRUE(builder->isTimerStart) << "real time never waits";
            advance(0.375f, 0.125f); // 1.375 s: not yet 0.4 s past the due time
            EXPECT_EQ(chordMidis(0), (std::vector<int>{48, 72}));
            advance(0.125f, 0.125f);
            EXPECT_EQ(chordMidis(0), (std::vector<int>{74})) << "expired";
            for (int midi : {48, 72})
                for (VoiceComponent* v : bar(midi).Sounds)
                    EXPECT_FALSE(v->isPlaying()) << "an expired note is not played";
        } else {
            EXPECT_FALSE(builder->isTimerStart);
            advance(0.5f, 0.125f);
            EXPECT_FLOAT_EQ(builder->builderTimer, 1.0f) << "still waiting";
            strike(72);
            if (c.mode == 0) {
                EXPECT_EQ(chordMidis(0), (std::vector<int>{48})) << "the left hand is struck too";
                EXPECT_FALSE(builder->isTimerStart);
                strike(48);
            } else {
                EXPECT_TRUE(bar(48).Sounds[2]->isPlaying()) << "the piano plays the left hand";
            }
            EXPECT_EQ(chordMidis(0), (std::vector<int>{74}));
            EXPECT_TRUE(builder->isTimerStart);
        }
        main->_on_ButtonStop_pressed();
        advance(0.25f);
    }
}

// A clock run on by the automatic mode keeps running when a waiting mode comes back: the next
// chord that becomes due stops it.
TEST_F(SongControlsTest, AWaitingModeStopsTheClockOnlyAtTheNextDueChord) {
    load(songOf({{0, 60, R}, {1920, 62, R}}));
    play();
    advance(1.0f, 0.125f);
    ASSERT_FALSE(builder->isTimerStart);
    choosePlayMode(5);
    advance(0.5f, 0.125f); // the first chord played itself at 1.4 s
    ASSERT_EQ(chordMidis(0), (std::vector<int>{62}));
    choosePlayMode(1);
    EXPECT_TRUE(builder->isTimerStart);
    advance(1.375f, 0.125f); // 2.875 s, the second chord due at 3 s
    EXPECT_TRUE(builder->isTimerStart);
    advance(0.125f, 0.125f);
    EXPECT_FALSE(builder->isTimerStart);
    EXPECT_FLOAT_EQ(builder->builderTimer, 3.0f);
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62})) << "waiting for the player, not played";
}

TEST_F(SongControlsTest, RightHandOnlyHidesAndRestoresTheLeftHandOnScreen) {
    load(songOf({{0, 48, L}, {0, 72, R}, {480, 50, L}, {480, 74, R}}));
    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);
    ASSERT_TRUE(songRectLit(48));
    choosePlayMode(3);
    EXPECT_FALSE(marker(48).activeSelf());
    EXPECT_FALSE(subRect(48).activeSelf());
    EXPECT_FALSE(marker(50).activeSelf());
    EXPECT_FALSE(songRectLit(48));
    EXPECT_TRUE(songRectLit(72));
    EXPECT_TRUE(marker(72).activeSelf());

    choosePlayMode(1);
    EXPECT_TRUE(marker(48).activeSelf());
    EXPECT_TRUE(subRect(48).activeSelf());
    EXPECT_TRUE(marker(50).activeSelf());
    EXPECT_TRUE(songRectLit(48));
    EXPECT_TRUE(songRectLit(72));
}

// ---- auto-scroll ----------------------------------------------------------------------------
// The overview strip is 448 units wide (its bars 9 units per half-slot: bar 57 at x = 90, 69 at
// 216, 77 at 306); with the handle at half the track the window is 224 units wide.

class AutoScrollTest : public SongControlsTest {
  protected:
    tonvale::scene::Scrollbar& scrollbar() { return *main->positionScrollBar; }
    void SetUp() override {
        SongControlsTest::SetUp();
        ASSERT_FLOAT_EQ(builder->scrollbarViewWidth, 448.0f);
        ASSERT_FLOAT_EQ(miniBar(57).gameObject().anchoredPosition().x, 90.0f);
        ASSERT_FLOAT_EQ(miniBar(69).gameObject().anchoredPosition().x, 216.0f);
        ASSERT_FLOAT_EQ(miniBar(77).gameObject().anchoredPosition().x, 306.0f);
        scrollbar().setSize(0.5f);
        scrollbar().setValue(0.0f);
    }
};

// Both hands: a chord out of view is brought in at the window's right edge, 16 units inside.
TEST_F(AutoScrollTest, BothHandsScrollTheHighestNoteNearTheRightEdge) {
    load(songOf({{0, 69, R}, {0, 50, L}}));
    choosePlayMode(0);
    EXPECT_FALSE(builder->isMidiInScrollBar(69)) << "216 + 16 > 224";
    EXPECT_TRUE(builder->isMidiInScrollBar(50));
    play();
    EXPECT_NEAR(scrollbar().value(), (216.0f + 32.0f - 224.0f) / 224.0f, 1e-5f);
    EXPECT_TRUE(builder->isMidiInScrollBar(69));
    // The keyboard moved with the scroll bar.
    EXPECT_LT(main->marimbaScrollViewContentRectTransform->anchoredPosition().x, 0.0f);
}

// The right-hand modes bring the target where the bar touched last sits, or to the middle of
// the window when that bar is out of view.
TEST_F(AutoScrollTest, TheRightHandGoesWhereTheFingerWas) {
    struct Case {
        int lastTouched;
        float position;
    };
    const Case cases[] = {{57, (306.0f - 90.0f) / 224.0f}, {69, (306.0f - 112.0f) / 224.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTouched);
        load(songOf({{0, 77, R}, {0, 55, L}}));
        scrollbar().setValue(0.0f);
        MarimbaBar::CurrentMidi = c.lastTouched;
        play();
        EXPECT_NEAR(scrollbar().value(), c.position, 1e-5f);
        main->_on_ButtonStop_pressed();
    }
}

// A wrong strike while the clock waits scrolls once the finger has left the bar, not under it.
TEST_F(AutoScrollTest, AMissedStrikeScrollsAfterTheFingerLeaves) {
    load(songOf({{0, 77, R}}));
    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);
    scrollbar().setValue(0.0f); // the player looks elsewhere
    tonvale::scene::PointerEvent e;
    bar(57).onPointerEnter(e);
    EXPECT_TRUE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    EXPECT_FLOAT_EQ(scrollbar().value(), 0.0f);
    bar(57).onPointerExit(e);
    EXPECT_FALSE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    EXPECT_NEAR(scrollbar().value(), (306.0f - 90.0f) / 224.0f, 1e-5f);
}

TEST_F(AutoScrollTest, TheModesThatNeverWaitDoNotScroll) {
    for (int mode : {4, 5}) {
        load(songOf({{0, 77, R}}));
        choosePlayMode(mode);
        play();
        EXPECT_FLOAT_EQ(scrollbar().value(), 0.0f) << mode;
        main->_on_ButtonStop_pressed();
    }
}

TEST_F(AutoScrollTest, AWindowOverTheWholeStripNeverScrolls) {
    scrollbar().setSize(1.0f);
    builder->scrollLastToMidi(89);
    builder->scrollMiddleToMidi(89);
    EXPECT_FLOAT_EQ(scrollbar().value(), 0.0f);
}

} // namespace
