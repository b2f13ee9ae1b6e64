/*
 * Keeps the started routines of a scene and resumes each one when its wait is over. start() runs a
 * routine to its first wait; after that resumeReady() checks the recorded waits and passes ready
 * entries to run(). Ending takes two steps: finish() destroys the coroutine and marks the entry,
 * and purge() later removes marked entries. busy_ counts the nested run() and resumeReady() calls,
 * and purge() does nothing while it is above zero, so entries stay in place under the resuming
 * loop.
 */
#include "platform/scene/RoutineScheduler.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Request.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace tonvale::scene {

using detail::RoutineEntry;

namespace {
// Allowance for clocks summing float frame steps (30 x 1/60 s is a hair under 0.5 s).
constexpr double TIME_EPSILON = 1e-6;

struct Busy {
    int& depth;
    explicit Busy(int& d) : depth(d) { ++depth; }
    ~Busy() { --depth; }
};
} // namespace

RoutineScheduler::~RoutineScheduler() {
    clear();
}

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine) {
    if (!routine.valid() || owner.gameObjectOrNull() == nullptr ||
        !owner.gameObject().activeInHierarchy()) {
        return {}; // the routine is dropped unstarted with `routine`
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++lastId_;
    entry->owner = &owner;
    entry->root = entry->leaf = routine.release();
    entry->scheduler = this;
    entry->root.promise().entry = entry.get();
    RoutineEntry& e = *entry;
    entries_.push_back(std::move(entry));
    // Built before run(), which can purge the entry and leave e dangling if the routine ends in
    // its first step.
    RoutineHandle h{e.id};
    run(e);
    return h;
}

void RoutineScheduler::run(RoutineEntry& e) {
    {
        Busy busy(busy_);
        e.running = true;
        e.wait = RoutineEntry::Wait::None;
        // Drops the scheduler's share of the request state, so it does not outlive the routine's
        // own copies.
        e.request.reset();
        e.leaf.resume();
        e.running = false;
    }
    if (e.root.done()) {
        // Copied out first, because finish() destroys the frame that holds the promise and its
        // error.
        std::exception_ptr error = e.root.promise().error;
        finish(e);
        purge();
        if (error)
            std::rethrow_exception(error);
    } else if (e.stopped) {
        finish(e);
        purge();
    }
}

void RoutineScheduler::finish(RoutineEntry& e) {
    if (e.finished)
        return;
    // Marked before the frame is destroyed: destructors of its locals may call stop() and must
    // find this entry already finished.
    e.finished = true;
    e.request.reset();
    Routine::Handle root = std::exchange(e.root, {});
    e.leaf = {};
    // Destroys the whole chain: a sub-routine is owned by the awaiting routine's frame.
    if (root)
        root.destroy();
}

void RoutineScheduler::stop(const Behaviour& owner, RoutineHandle handle) {
    if (!handle.valid())
        return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.id != handle.id || e.owner != &owner || e.finished)
            continue;
        if (e.running) {
            e.stopped = true; // destroyed as soon as it suspends
        } else {
            finish(e);
        }
        break;
    }
    purge();
}

void RoutineScheduler::stopAll(const Behaviour& owner) {
    bool any = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.owner != &owner || e.finished)
            continue;
        any = true;
        if (e.running) {
            e.stopped = true;
        } else {
            finish(e);
        }
    }
    if (any)
        purge();
}

bool RoutineScheduler::isRunning(const Behaviour& owner, RoutineHandle handle) const {
    for (auto& e : entries_) {
        // A routine that was stopped while running counts as ended, even though it still executes
        // up to its next suspension.
        if (e->id == handle.id && e->owner == &owner)
            return !e->finished && !e->stopped;
    }
    return false;
}

void RoutineScheduler::resumeReady() {
    {
        // Held over the whole loop, so a routine that ends inside run() stays in entries_ and the
        // indices do not shift.
        Busy busy(busy_);
        std::uint64_t frame = scene_.frameCount();
        double now = scene_.time();
        std::size_t n = entries_.size(); // routines started meanwhile wait for the next frame
        for (std::size_t i = 0; i < n; ++i) {
            RoutineEntry& e = *entries_[i];
            if (e.finished || e.stopped || e.running || frame < e.readyFrame)
                continue;
            bool ready = false;
            switch (e.wait) {
            // None remains when the routine suspended on something that recorded no wait; it is
            // resumed on the next pass.
            case RoutineEntry::Wait::None:
            case RoutineEntry::Wait::Frame:
                ready = true;
                break;
            case RoutineEntry::Wait::Seconds:
                ready = now + TIME_EPSILON >= e.wakeTime;
                break;
            case RoutineEntry::Wait::Request:
                ready = e.request && e.request->done.load(std::memory_order_acquire);
                break;
            }
            if (ready)
                run(e);
        }
    }
    purge();
}

std::size_t RoutineScheduler::count() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](auto& e) { return !e->finished && !e->stopped; });
}

void RoutineScheduler::clear() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        finish(*entries_[i]);
    entries_.clear();
}

void RoutineScheduler::purge() {
    if (busy_ > 0)
        return;
    std::erase_if(entries_, [](auto& e) { return e->finished; });
}

} // namespace tonvale::scene
