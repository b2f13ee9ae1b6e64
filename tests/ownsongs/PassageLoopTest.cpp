// Practising a passage: with A and B set from the strip's button, the chords from A to B come
// again and again, in order and at their times relative to A, in every play mode, until the
// loop is cleared; then the song plays on to its end and leaves nothing lit or unpooled.
#include "../song/SongRig.h"

#include "song/PassageStrip.h"

#include <map>

namespace {

using tonvale::test::songOf;

constexpr int L = 1;
constexpr int R = 0;
constexpr float FRAME = 1.0f / 16.0f; // exact in binary, so chord times fall on frames

// Six chords, each with a bar of its own to tell it by: 60 at 0 s, 62 (with 48) at 0.5 s, 64 at
// 1 s, 50 alone in the left hand at 1.25 s, 65 at 1.5 s and 67 at 2 s (120 beats per minute,
// so the approach time is 1 s). The passage is from 62 to 65.
const std::vector<tonvale::test::SongNote> SONG = {{0, 60, R},   {480, 62, R},  {480, 48, L},
                                                   {960, 64, R}, {1200, 50, L}, {1440, 65, R},
                                                   {1920, 67, R}};
const std::map<int, float> TIME_OF_BAR = {{60, 0.0f},  {62, 0.5f}, {64, 1.0f},
                                          {50, 1.25f}, {65, 1.5f}, {67, 2.0f}};
constexpr float TIME_A = 0.5f;
constexpr float TIME_B = 1.5f;

class PassageLoopTest : public tonvale::test::SongRig, public ::testing::WithParamInterface<int> {
  protected:
    tonvale::scene::SceneObject& strip() { return rig.scene->find("PassageCanvas"); }
    void pressLoopButton() {
        strip().find("ButtonLoop").requireComponent<tonvale::scene::Button>().click();
    }
    std::string loopCaption() {
        return strip().find("ButtonLoop").child(0).requireComponent<tonvale::scene::Text>().text();
    }
    float frontTime() { return builder->songNoteList.front().front().timeToAppear; }

    // The player's part in the waiting modes: whatever the clock waits for is struck at once.
    void strikeWhatIsWaited() {
        if (builder->isTimerStart || builder->songNoteList.empty())
            return;
        const auto mode = SongNoteBuilder::gamePlayMode;
        std::vector<int> bars;
        for (const auto& n : builder->songNoteList.front()) {
            if (mode == GamePlayMode::PLAY_MODE_FULL || n.isRightHand)
                bars.push_back(n.midi);
        }
        for (int midi : bars)
            strike(midi);
    }

    struct Appearance {
        int bar;
        float clock;
        int framesAfterB; // frames since B's marker went
    };
    std::vector<Appearance> seen;
    std::map<int, int> shown; // markers on each telling bar at the last frame
    int frame = 0;
    int bGoneAt = -1;
    int stripMarksPastB = 0;

    // B's marker goes during a frame (expiry, the app's own play) or with a strike after it.
    void watchB() {
        if (markers(65) < shown[65]) {
            bGoneAt = frame;
            shown[65] = markers(65);
        }
        // While the passage loops, nothing behind B is marked on the overview strip.
        if (builder->loopEnd.has_value())
            stripMarksPastB += stripLit(67);
    }
    void frameAndWatch() {
        rig.frame(FRAME);
        ++frame;
        watchB();
        for (const auto& [bar, time] : TIME_OF_BAR) {
            const int now = markers(bar);
            if (now > shown[bar])
                seen.push_back({bar, builder->builderTimer, frame - bGoneAt});
            shown[bar] = now;
        }
        strikeWhatIsWaited();
        watchB();
    }
    // Frames until `done`, at most `limit` seconds of them.
    template <class F> bool runUntil(F done, float limit = 30.0f) {
        for (float t = 0; t < limit; t += FRAME) {
            if (done())
                return true;
            frameAndWatch();
        }
        return done();
    }
    int appearancesOf(int bar) {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [bar](const Appearance& a) { return a.bar == bar; }));
    }
};

TEST_P(PassageLoopTest, ThePassageComesAgainUntilTheLoopIsCleared) {
    choosePlayMode(GetParam());
    tonvale::scene::SceneObject& markerPool = rig.scene->find("MarimbaCanvas").child(2);
    tonvale::scene::SceneObject& subRectPool = rig.scene->find("MarimbaCanvas").child(3);
    const int idleMarkers = markerPool.childCount();
    const int idleSubRects = subRectPool.childCount();
    load(songOf(SONG));
    play();
    EXPECT_EQ(loopCaption(), PassageStrip::LABEL_SET_A);

    // A at the chord of 62, once it is the one to play; B at the chord of 65 likewise.
    ASSERT_TRUE(runUntil([&] { return !builder->songNoteList.empty() && frontTime() == TIME_A; }));
    pressLoopButton();
    EXPECT_EQ(loopCaption(), PassageStrip::LABEL_SET_B);
    ASSERT_TRUE(runUntil([&] { return !builder->songNoteList.empty() && frontTime() == TIME_B; }));
    EXPECT_EQ(markers(67), 1) << "the chord behind B is on screen before B is set";
    pressLoopButton();
    EXPECT_EQ(loopCaption(), PassageStrip::LABEL_CLEAR);
    EXPECT_EQ(markers(67), 0) << "setting B takes the chord behind it off the screen";
    ASSERT_EQ(builder->loopStart, TIME_A);
    ASSERT_EQ(builder->loopEnd, TIME_B);

    // Two rounds of the passage, and the start of a third.
    const std::size_t firstRound = seen.size();
    ASSERT_TRUE(runUntil([&] { return appearancesOf(62) == 4; }));
    pressLoopButton();
    EXPECT_EQ(loopCaption(), PassageStrip::LABEL_SET_A);
    EXPECT_FALSE(builder->loopStart.has_value());

    std::vector<int> order;
    for (std::size_t i = firstRound; i < seen.size(); ++i) {
        order.push_back(seen[i].bar);
        // Each chord comes on screen within a frame of its own time: the clock went back to
        // A's time, so the passage keeps its times relative to A.
        const float time = TIME_OF_BAR.at(seen[i].bar);
        EXPECT_GE(seen[i].clock, time) << "appearance " << i << " of bar " << seen[i].bar;
        EXPECT_LE(seen[i].clock, time + FRAME) << "appearance " << i << " of bar " << seen[i].bar;
        // And without a pause: A is back on screen on the frame after B went.
        if (seen[i].bar == 62) {
            EXPECT_EQ(seen[i].framesAfterB, 1) << "appearance " << i;
        }
    }
    EXPECT_EQ(stripMarksPastB, 0);
    EXPECT_EQ(order, (std::vector<int>{62, 64, 50, 65, 62, 64, 50, 65, 62}));

    // Cleared, the song plays on past B to its end; a second after it the stop command runs.
    ASSERT_TRUE(runUntil([&] { return main->gameState == Main::TUTORIAL; }));
    std::vector<int> rest;
    for (std::size_t i = firstRound + order.size(); i < seen.size(); ++i)
        rest.push_back(seen[i].bar);
    EXPECT_EQ(rest, (std::vector<int>{64, 50, 65, 67}));
    for (int midi = 48; midi <= 89; ++midi) {
        EXPECT_EQ(markers(midi), 0) << midi;
        EXPECT_EQ(subRects(midi), 0) << midi;
        EXPECT_FALSE(songRectLit(midi)) << midi;
        EXPECT_FALSE(stripLit(midi)) << midi;
    }
    EXPECT_EQ(markerPool.childCount(), idleMarkers);
    EXPECT_EQ(subRectPool.childCount(), idleSubRects);
}

// B at a chord whose bar the chord behind it uses too: that one leaves, B stays lit and marked.
TEST_F(PassageLoopTest, AChordBehindBOnTheSameBarLeavesWithoutTouchingB) {
    load(songOf({{0, 60, R}, {480, 60, R}})); // the second is the last: the loop never ends
    play();
    advance(1.0f); // the first chord due and waited for, the second queued on the same bar
    ASSERT_FALSE(builder->isTimerStart);
    ASSERT_EQ(markers(60), 2);
    pressLoopButton();
    pressLoopButton(); // A and B both at the first chord
    EXPECT_EQ(markers(60), 1);
    EXPECT_TRUE(songRectLit(60));
    EXPECT_TRUE(stripLit(60));
    for (int round = 0; round < 3; ++round) {
        strike(60);
        EXPECT_EQ(builder->songNoteList.size(), 2u) << "round " << round;
        EXPECT_FLOAT_EQ(builder->builderTimer, 0.0f) << "round " << round;
        advance(1.0f);
        EXPECT_EQ(markers(60), 1) << "round " << round;
        EXPECT_TRUE(songRectLit(60)) << "round " << round;
    }
}

// The letters, with A at the song's very start and B at its very end, stand clear of the round
// buttons along the screen's top and of the strip's own button, on every screen shape, and the
// strip still spans the screen.
TEST_F(PassageLoopTest, TheLettersStayClearOfTheTopButtons) {
    using tonvale::scene::SceneObject;
    using tonvale::scene::Vec2;
    struct Box {
        float x0, y0, x1, y1;
        bool overlaps(const Box& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
    };
    auto boxOf = [](const SceneObject& o) {
        const auto c = o.worldCorners();
        Box b{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const Vec2& p : c)
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
        return b;
    };
    load(songOf(SONG));
    play();
    rig.frame();
    builder->loopStart = 0.0f;
    builder->loopEnd = builder->songEndTime();
    SceneObject& ui = rig.scene->find("UICanvas");
    auto& camera = rig.scene->find("Main Camera").requireComponent<tonvale::scene::Camera>();
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f, 9.0f / 16.0f}) {
        camera.setAspect(aspect);
        main->fitToScreen();
        rig.frames(2);
        const Box letters[] = {boxOf(strip().find("Track/MarkerA/Label")),
                               boxOf(strip().find("Track/MarkerB/Label"))};
        const Box buttons[] = {boxOf(ui.find("ButtonWorld")),
                               boxOf(ui.find("ZoomControls/ButtonZoomOut")),
                               boxOf(ui.find("ZoomControls/ButtonZoomIn")),
                               boxOf(strip().find("ButtonLoop"))};
        const float half = 640.0f * aspect;
        for (int l = 0; l < 2; ++l) {
            EXPECT_GE(letters[l].x0, -half) << "letter " << l << " at " << aspect;
            EXPECT_LE(letters[l].x1, half) << "letter " << l << " at " << aspect;
            EXPECT_LE(letters[l].y1, 640.0f) << "letter " << l << " at " << aspect;
            for (int b = 0; b < 4; ++b)
                EXPECT_FALSE(letters[l].overlaps(buttons[b]))
                    << "letter " << l << " under button " << b << " at " << aspect;
        }
        EXPECT_FALSE(letters[0].overlaps(letters[1])) << aspect;
        const Box track = boxOf(strip().find("Track"));
        EXPECT_GE(track.x0, -half) << aspect;
        EXPECT_LE(track.x1, half) << aspect;
        EXPECT_GT(track.x1 - track.x0, 1.6f * half) << aspect;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlayMode, PassageLoopTest, ::testing::Range(0, 6));

} // namespace
