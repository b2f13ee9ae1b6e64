// Frame routines: waits, stopping by handle, by deactivation and by destruction, requests.

#include "SceneFixture.h"

#include "platform/scene/Request.h"
#include "platform/scene/RoutineScheduler.h"

#include <stdexcept>

namespace tonvale::scene::test {
namespace {

// Counts frames of its own so the tests read as timelines.
class Host : public Behaviour {};

// Sets a flag when the routine's frame is destroyed (normal end or stop).
struct Alive {
    bool* flag;
    // Made as a local of a routine, so the flag turns true when the body starts running and false
    // as soon as the coroutine frame is destroyed, whichever way that happens.
    explicit Alive(bool* f) : flag(f) { *flag = true; }
    ~Alive() { *flag = false; }
};

// One object with one Host that owns the routines. The tests write their progress to steps through
// mark(), which adds the frame number, so the expected logs show in which frame a routine went on.
struct RoutineTest : SceneTest {
    SceneObject* obj = nullptr;
    Host* host = nullptr;
    Log steps;
    void SetUp() override {
        obj = &scene.createRoot("Host");
        host = &obj->addComponent<Host>();
    }
    // Routines still waiting refer to the test's locals: end them while those exist.
    void TearDown() override { scene.routines().clear(); }
    void mark(const std::string& s) {
        steps.push_back(s + "@" + std::to_string(scene.frameCount()));
    }
};

TEST_F(RoutineTest, WaitsForFramesAndScaledSeconds) {
    // The fixture is passed as a parameter because a coroutine frame keeps its parameters, while a
    // lambda's captures stay in the lambda object and are gone once that is.
    auto r = [](RoutineTest& t) -> Routine {
        t.mark("begin");
        co_await nextFrame();
        t.mark("frame");
        co_await WaitForSeconds{0.5f}; // 30 frames of 1/60 s
        t.mark("half second");
        co_await WaitForSeconds{0.0f};
        t.mark("zero seconds");
    };
    RoutineHandle h = host->startRoutine(r(*this));
    // startRoutine() runs the body up to its first wait at once, before a frame has passed.
    EXPECT_EQ(steps, (Log{"begin@0"}));
    frame(1);
    EXPECT_EQ(steps.back(), "frame@1");
    // The wait began in frame 1. After 29 more frames 29/60 s have gone by, just short of 0.5 s;
    // the next one, frame 31, completes it.
    frame(29);
    EXPECT_EQ(steps.size(), 2u);
    frame(1);
    EXPECT_EQ(steps.back(), "half second@31");
    EXPECT_TRUE(host->isRoutineRunning(h));
    // A wait of zero seconds still gives up the rest of the frame, so the routine ends in frame 32
    // and not in 31.
    frame(1);
    EXPECT_EQ(steps.back(), "zero seconds@32");
    EXPECT_FALSE(host->isRoutineRunning(h));

    // seconds follow the clock's deltas, not the frame count
    steps.clear();
    auto slow = [](RoutineTest& t) -> Routine {
        co_await WaitForSeconds{1.0f};
        t.mark("second");
    };
    host->startRoutine(slow(*this));
    // 0.6 s and 0.4 s fill the second in two updates, frames 33 and 34, where steps of 1/60 s
    // would need sixty.
    clock.step(0.6f);
    scene.update();
    EXPECT_TRUE(steps.empty());
    clock.step(0.4f);
    scene.update();
    EXPECT_EQ(steps, (Log{"second@34"}));
}

TEST_F(RoutineTest, StopByHandleDestroysTheFrameAndLeavesOthersRunning) {
    bool aliveA = false, aliveB = false;
    int ticksB = 0;
    // Has no end of its own, so a cleared flag can only come from the frame being destroyed from
    // outside.
    auto forever = [](bool* alive, int* ticks) -> Routine {
        Alive guard(alive);
        for (;;) {
            co_await nextFrame();
            if (ticks)
                ++*ticks;
        }
    };
    RoutineHandle a = host->startRoutine(forever(&aliveA, nullptr));
    RoutineHandle b = host->startRoutine(forever(&aliveB, &ticksB));
    frame(2);
    host->stopRoutine(a);
    // Checked with no frame in between: stopping destroys the coroutine frame within the call.
    EXPECT_FALSE(aliveA);
    EXPECT_TRUE(aliveB);
    host->stopRoutine(a); // a stale handle is ignored
    frame(2);
    // Two ticks before the stop and two after. The start adds none, since it only runs to the
    // first wait.
    EXPECT_EQ(ticksB, 4);
    EXPECT_TRUE(host->isRoutineRunning(b));
    EXPECT_FALSE(host->isRoutineRunning(a));
}

TEST_F(RoutineTest, DeactivationStopsEveryRoutineOfTheSubtreeForGood) {
    SceneObject& child = obj->addChild("Child");
    Host& childHost = child.addComponent<Host>();
    bool aliveParent = false, aliveChild = false;
    auto forever = [](bool* alive) -> Routine {
        Alive guard(alive);
        for (;;)
            co_await nextFrame();
    };
    host->startRoutine(forever(&aliveParent));
    RoutineHandle hc = childHost.startRoutine(forever(&aliveChild));
    // Only the parent is switched off, yet the routine of the child ends too, because the child is
    // no longer active in the hierarchy.
    obj->setActive(false);
    EXPECT_FALSE(aliveParent);
    EXPECT_FALSE(aliveChild);
    obj->setActive(true);
    frame();
    // Showing the object again does not bring back its routines; they would have to be started
    // anew.
    EXPECT_FALSE(childHost.isRoutineRunning(hc));
    // starting on a hidden object does not run the routine
    obj->setActive(false);
    bool ran = false;
    auto once = [](bool* r) -> Routine {
        *r = true;
        co_return;
    };
    // The handle is invalid and the body is not entered, not even up to its first wait.
    EXPECT_FALSE(host->startRoutine(once(&ran)).valid());
    EXPECT_FALSE(ran);
}

TEST_F(RoutineTest, ARoutineThatHidesItsOwnObjectEndsAtItsNextWait) {
    auto selfStop = [](RoutineTest& t) -> Routine {
        co_await nextFrame();
        t.obj->setActive(false);
        t.mark("after hiding"); // runs: a routine stops at a wait, not mid-statement
        co_await nextFrame();
        t.mark("never");
    };
    host->startRoutine(selfStop(*this));
    // The object is hidden in frame 1; two more frames would give the routine the chance to log
    // "never" if it were still waiting.
    frame(3);
    EXPECT_EQ(steps, (Log{"after hiding@1"}));
}

TEST_F(RoutineTest, DestroyingTheOwnerDuringAWaitIsSafe) {
    bool alive = false;
    auto waiting = [](bool* a) -> Routine {
        Alive guard(a);
        co_await WaitForSeconds{10.0f};
    };
    host->startRoutine(waiting(&alive));
    obj->destroy();
    // destroy() ends the routine at once, although the object itself is freed only at the end of a
    // frame.
    EXPECT_FALSE(alive);
    frame(2);
    EXPECT_EQ(scene.routines().count(), 0u);
}

TEST_F(RoutineTest, RequestsResumeOnALaterFrameWithTheirValue) {
    Request<std::string> pending;
    Request<std::string> ready;
    ready.complete("at once");
    auto fetch = [](RoutineTest& t, Request<std::string> p, Request<std::string> r) -> Routine {
        std::string first = co_await r; // already complete: no wait
        t.mark(first);
        std::string body = co_await p;
        t.mark(body);
    };
    // The requests are passed by value, yet completing the test's own object below reaches the
    // routine: copies of a Request share one result.
    host->startRoutine(fetch(*this, pending, ready));
    EXPECT_EQ(steps, (Log{"at once@0"}));
    frame(3);
    EXPECT_EQ(steps.size(), 1u);
    pending.complete("body");
    pending.complete("second completion is ignored");
    // complete() stores the value without running the routine, which goes on in the next frame,
    // the fourth. The first value counts.
    EXPECT_EQ(steps.size(), 1u);
    frame();
    EXPECT_EQ(steps.back(), "body@4");
}

TEST_F(RoutineTest, ARequestCompletedAfterItsRoutineStoppedIsDropped) {
    Request<int> req;
    bool resumed = false;
    auto wait = [](Request<int> r, bool* res) -> Routine {
        co_await r;
        *res = true;
    };
    RoutineHandle h = host->startRoutine(wait(req, &resumed));
    host->stopRoutine(h);
    // The coroutine frame waiting for this request is gone by now, so completing it must not
    // resume anything; the value is still kept.
    req.complete(7);
    frame(2);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(req.result(), 7);
}

TEST_F(RoutineTest, SubRoutinesRunToTheirEndAndPassExceptionsUp) {
    auto child = [](RoutineTest& t, bool fail) -> Routine {
        co_await nextFrame();
        t.mark("child");
        if (fail)
            throw std::runtime_error("child failed");
        co_await nextFrame();
        t.mark("child done");
    };
    // Captures child by reference, so both lambdas must outlive the routine. It ends in frame 3,
    // well inside the test.
    auto parent = [&](RoutineTest& t) -> Routine {
        co_await child(t, false);
        t.mark("parent");
        try {
            co_await child(t, true);
        } catch (const std::runtime_error& e) {
            t.mark(e.what());
        }
    };
    host->startRoutine(parent(*this));
    frame(4);
    // A finished child hands over within the same frame: "child done" and "parent" share frame 2.
    // The second child starts there too, waits, and throws in frame 3, where the parent catches
    // it.
    EXPECT_EQ(steps, (Log{"child@1", "child done@2", "parent@2", "child@3", "child failed@3"}));

    // an exception escaping the outermost routine ends it and reaches the frame's caller
    auto failing = []() -> Routine {
        co_await nextFrame();
        throw std::runtime_error("boom");
    };
    RoutineHandle h = host->startRoutine(failing());
    // Steps by hand instead of calling frame(), so that only the update is expected to throw.
    clock.step();
    EXPECT_THROW(scene.update(), std::runtime_error);
    EXPECT_FALSE(host->isRoutineRunning(h));
    // The scene has to stay usable after the exception, with the failed routine removed.
    frame();
}

} // namespace
} // namespace tonvale::scene::test
