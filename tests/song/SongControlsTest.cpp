// The tutorial's controls, before and during a song: the speed button, the transposition
// slider, the view modes with their layout shift, switching play modes, and the auto-scroll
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

TEST_F(SongControlsTest, TheSubRectangleViewsShiftTheLayoutAndComeBackExactly) {
    SceneObject& keyboard = rig.scene->find("MarimbaCanvas").child(1);
    SceneObject& ui = rig.scene->find("UICanvas");
    const std::vector<SceneObject*> panels = {&ui.child(17), &ui.child(18), &ui.child(20),
                                              &ui.child(21), &ui.child(22)};
    auto layout = [&] {
        std::vector<float> ys = {keyboard.anchoredPosition().y, ui.anchoredPosition().y};
        for (SceneObject* p : panels)
            ys.push_back(p->anchoredPosition().y);
        return ys;
    };
    const std::vector<float> start = layout();
    // Each panel keeps its place on screen while the toolbar moves.
    std::vector<Vec2> onScreen;
    for (SceneObject* p : panels)
        onScreen.push_back(p->worldPosition());

    chooseViewMode(1);
    std::vector<float> shifted = layout();
    EXPECT_FLOAT_EQ(shifted[0], start[0] - 200.0f);
    EXPECT_FLOAT_EQ(shifted[1], start[1] - 352.0f);
    for (std::size_t k = 0; k < panels.size(); ++k) {
        EXPECT_FLOAT_EQ(shifted[2 + k], start[2 + k] + 352.0f);
        EXPECT_NEAR(panels[k]->worldPosition().y, onScreen[k].y, 1e-3f);
    }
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
