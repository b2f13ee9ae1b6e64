// Per-frame cost of a scene of 1,500 objects shaped like the instrument's: rows of bars with
// nested pictures and labels, behaviours with an update, looping animations, a sliding finger.
// Reported in microseconds per frame.
//
//   build/bench/scene/bench_scene --benchmark_time_unit=us

#include "platform/scene/Animator.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace tonvale::scene;

namespace {

// Each callback only adds to a counter, so what the benchmarks time is the scene's own dispatch
// and not the work of a behaviour.
class Bar : public Behaviour {
  public:
    void update() override { ++frames; }
    void onPointerEnter(const PointerEvent&) override { ++enters; }
    void onPointerExit(const PointerEvent&) override { ++exits; }
    long frames = 0, enters = 0, exits = 0;
};

constexpr int BARS = 150;      // each bar: 10 objects
constexpr int EXTRA_ROOTS = 4; // plus canvases and panels up to 1,500 objects
constexpr float BAR_PITCH = 130.0f;

struct World {
    // The clock is declared before the scene because the scene is constructed from it; reverse
    // destruction then also ends the scene first.
    ManualClock clock;
    Scene scene{clock};
    DrawList drawList;
    std::size_t objects = 0;

    World() {
        SceneObject& keyboard = scene.createRoot("MarimbaCanvas");
        keyboard.rectTransform().sizeDelta = {BARS * BAR_PITCH, 800};
        SceneObject& content = keyboard.addChild("Content");
        content.rectTransform().stretch();
        // The last key repeats the scale of the first, 1 at 0 s and again at 0.5 s, so the loop
        // restarts without a jump.
        AnimationClip pulse;
        pulse.duration = 0.5f;
        pulse.loop = true;
        pulse.scale = {{0.0f, {1, 1}}, {0.25f, {0.95f, 0.95f}}, {0.5f, {1, 1}}};
        for (int i = 0; i < BARS; ++i) {
            SceneObject& bar = content.addChild("Bar" + std::to_string(i));
            bar.rectTransform().anchorMin = bar.rectTransform().anchorMax = {0, 0.5f};
            // Bars are 120 wide at a pitch of 130, which leaves gaps of 10 where a sliding finger
            // can be over no bar: bar 0 is placed at 60, bar 1 at 190.
            bar.rectTransform().anchoredPosition = {60 + i * BAR_PITCH, 0};
            // Heights fall by 4 a bar, from 600 to 436 at index 41, and start again at index 42.
            bar.rectTransform().sizeDelta = {120, 600 - (i % 42) * 4.0f};
            bar.addComponent<Bar>();
            SceneObject& picture = bar.addChild("Picture");
            picture.rectTransform().stretch();
            picture.addComponent<Image>("art/bar_wood");
            // Every third bar is animated, 50 of the 150, so an update meets both moving and still
            // bars.
            if (i % 3 == 0)
                picture.addComponent<Animator>().addState("Pulse", pulse);
            SceneObject& support = picture.addChild("Support");
            support.addComponent<Image>("art/subrect").setRaycastTarget(false);
            SceneObject& songRect = picture.addChild("SongRect");
            songRect.addComponent<Image>("art/subrect");
            songRect.addChild("Roll").addComponent<Image>("art/roll");
            // The circle and sub-rectangle parents get no component of their own; they add depth
            // to the tree while only their children have something to draw.
            SceneObject& circle = bar.addChild("SongCircle");
            circle.addChild("Marker").addComponent<Image>("art/note_marker");
            SceneObject& sub = bar.addChild("SongSubRect");
            sub.addChild("Sub").addComponent<Image>("art/subrect");
            bar.addChild("Label").addComponent<Text>(
                std::string("C").append(std::to_string(i % 7)));
        }
        for (int r = 0; r < EXTRA_ROOTS; ++r) {
            SceneObject& ui = scene.createRoot("Canvas" + std::to_string(r));
            ui.rectTransform().sizeDelta = {1920, 1080};
            for (int j = 0; j < 24; ++j) {
                SceneObject& button = ui.addChild("Button" + std::to_string(j));
                // The buttons of a canvas run from x = -900 to 710 in steps of 70, and each canvas
                // puts its row 100 lower, at 480, 380, 280 and 180.
                button.rectTransform().anchoredPosition = {-900.0f + j * 70, 480.0f - r * 100};
                button.rectTransform().sizeDelta = {60, 60};
                button.addComponent<Image>("art/icon");
                button.addComponent<Button>();
                if (j < 1)
                    button.addChild("Label").addComponent<Text>("x");
            }
        }
        // The count is taken from the finished scene for the reports, and three frames run here so
        // that first-frame work stays out of the timings.
        objects = scene.objectCount();
        for (int i = 0; i < 3; ++i)
            step();
    }
    // The clock has to move first, so that the update sees the new frame's time and the looping
    // animations advance.
    void step() {
        clock.step();
        scene.update();
    }
};

// The world is built before the loop, so its construction is not timed; the other benchmarks here
// do the same.
void BM_Update(benchmark::State& state) {
    World w;
    for (auto _ : state)
        w.step();
    state.counters["objects"] = double(w.objects);
}

void BM_HitTest(benchmark::State& state) {
    World w;
    float x = 0;
    for (auto _ : state) {
        // A step of 37 is well under the pitch of 130, so each bar gets three or four tests before
        // the next one. The position passes 19500, the keyboard's width, once and then returns to
        // 0.
        x = x > BARS * BAR_PITCH ? 0 : x + 37.0f;
        // Subtracting half the width turns a distance from the left edge into a centred
        // coordinate: the first test, with x = 37, is at -9713.
        benchmark::DoNotOptimize(w.scene.hitTest({x - BARS * BAR_PITCH * 0.5f, 10}));
    }
    state.counters["objects"] = double(w.objects);
}

void BM_DrawList(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        // The same list is handed over on every pass, and the item counter below reads the size it
        // has after the last one.
        w.scene.buildDrawList(w.drawList);
        benchmark::DoNotOptimize(w.drawList.data());
    }
    state.counters["objects"] = double(w.objects);
    state.counters["items"] = double(w.drawList.size());
}

// The question the window's loop asks every frame, on a frame where nothing changed: one walk
// of the tree and a hash of what it would draw.
void BM_NeedsRedraw(benchmark::State& state) {
    World w;
    // The list is built once before timing, and the loop never steps the clock, so every query is
    // about a scene that has not changed since it was drawn.
    w.scene.buildDrawList(w.drawList);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.scene.needsRedraw());
    state.counters["items"] = double(w.drawList.size());
}

// One whole frame as the app runs it: two fingers sliding across the bars (each move is a hit
// test plus enter/exit), the update, and the draw list.
void BM_Frame(benchmark::State& state) {
    World w;
    float x = 0;
    // Both fingers go down once, before the loop, and are never lifted, so each move in the loop
    // belongs to a press already under way.
    w.scene.pointerDown(1, {0, 0});
    w.scene.pointerDown(2, {300, 0});
    for (auto _ : state) {
        // At 23 a frame a finger reaches a new bar about every six frames. After passing 4000 it
        // jumps to -4000, well inside the keyboard's half width of 9750, while the second finger
        // mirrors it.
        x = x > 4000 ? -4000 : x + 23.0f;
        w.scene.pointerMove(1, {x, 0});
        w.scene.pointerMove(2, {-x, 50});
        // Moves come before the update and the draw list after it, so each list shows the result
        // of the same frame's input.
        w.step();
        w.scene.buildDrawList(w.drawList);
        benchmark::DoNotOptimize(w.drawList.data());
    }
    state.counters["objects"] = double(w.objects);
}

} // namespace

// The unit is set on each registration, so the times come out in microseconds without a
// command-line flag.
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
