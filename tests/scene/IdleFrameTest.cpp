// An idle frame (nothing changes, routines waiting) allocates nothing: update(), the draw list
// and a hit test all reuse their memory.

#include "SceneFixture.h"

#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/ListViewDataSource.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced global new and delete pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts heap allocations over ten frames of a busy but unchanging scene and expects none. Global
// new is replaced by a version that adds to a counter while a flag is set. The test fills a scene
// with objects, controls, a looping animation, a recycling list, a waiting routine and a held
// finger, then runs a few frames so that buffers reach their size. Only after that is the flag
// set, and it is cleared again before the checks.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

// Serves the whole test program, not just this test. The default new[] ends up here as well, so
// arrays are counted too.
void* operator new(std::size_t n) {
    // The flag and the counter are atomic because any thread may allocate.
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1);
    // malloc(0) may return null, which would look like a failure here, so a request for nothing
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    // Callers of plain new do not check for null, so failure has to be an exception.
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this sized form instead, and the memory came from malloc either way.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tonvale::scene::test {
namespace {

class Ticker : public Behaviour {
  public:
    void update() override { ++frames; }
    int frames = 0;
};

// A hundred rows of 40 units make 4000 units in a list 400 high, so only a small part is in view
// at once.
class Rows : public Behaviour, public ListViewDataSource {
  public:
    explicit Rows(SceneObject* t) : tmpl_(t) {}
    int GetNumberOfCells(RecyclingListView&) override { return 100; }
    float GetCellViewSize(RecyclingListView&, int) override { return 40.0f; }
    SceneObject* GetCellView(RecyclingListView& v, int, int) override {
        return &v.getCellView(*tmpl_);
    }

  private:
    SceneObject* tmpl_;
};

TEST_F(SceneTest, AnIdleFrameAllocatesNothing) {
    SceneObject& canvas = scene.createRoot("Canvas");
    canvas.rectTransform().sizeDelta = {2000, 1000};
    for (int i = 0; i < 200; ++i) {
        SceneObject& o = box(canvas, "Obj" + std::to_string(i), {i * 5.0f, 0}, {40, 40});
        o.addChild("Label").addComponent<Text>("label");
        o.addComponent<Ticker>();
    }
    box(canvas, "Button", {0, 200}, {50, 50}).addComponent<Button>();
    box(canvas, "Toggle", {100, 200}, {50, 50}).addComponent<Toggle>();
    box(canvas, "Slider", {200, 200}, {50, 50}).addComponent<Slider>();
    box(canvas, "Scrollbar", {300, 200}, {50, 50}).addComponent<Scrollbar>();
    AnimationClip loop;
    loop.duration = 1.0f;
    loop.loop = true;
    loop.scale = {{0.0f, {1, 1}}, {0.5f, {2, 2}}, {1.0f, {1, 1}}};
    // The loop keeps running during the measured frames, so animating is covered by the check as
    // well.
    box(canvas, "Pulse", {400, 200}, {50, 50}).addComponent<Animator>().addState("Loop", loop);
    SceneObject& tmpl = box(canvas, "Cell", {0, 0}, {100, 40});
    tmpl.setActive(false);
    SceneObject& listObj = box(canvas, "List", {-500, 0}, {300, 400});
    auto& rows = listObj.addComponent<Rows>(&tmpl);
    auto& list = listObj.addComponent<RecyclingListView>();
    list.setDataSource(&rows);
    list.reloadData(0.3f);
    auto& host = canvas.addComponent<Ticker>();
    auto waiting = []() -> Routine {
        // A thousand waits outlast the 13 frames of the test, so the routine is resumed and
        // suspended again in the measured frames.
        for (int i = 0; i < 1000; ++i)
            co_await nextFrame();
        co_await WaitForSeconds{100.0f};
    };
    host.startRoutine(waiting());
    scene.pointerDown(1, {10, 0}); // a finger resting on the screen
    DrawList drawList;
    // Warm-up: first-time work and growing buffers may allocate here without being counted.
    for (int i = 0; i < 3; ++i) {
        frame();
        (void)scene.needsRedraw();
        scene.buildDrawList(drawList);
    }

    allocations = 0;
    counting = true;
    for (int i = 0; i < 10; ++i) {
        frame();
        (void)scene.needsRedraw(); // asked every frame by the window's loop
        scene.buildDrawList(drawList);
        (void)scene.hitTest({10, 0});
    }
    // Cleared before the checks, which may allocate themselves.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // 3 warm-up frames and 10 measured ones, proof that updates really ran.
    EXPECT_EQ(host.frames, 13);
    // The 200 boxes and their 200 labels alone give 400 items, so the list was not empty or cut
    // short.
    EXPECT_GT(drawList.size(), 400u);
}

} // namespace
} // namespace tonvale::scene::test
