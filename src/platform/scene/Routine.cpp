/*
 * Moves control between nested routines and records what each one waits for. Awaiting a child
 * switches straight into it and makes it the entry's leaf; when it ends, its parent becomes the
 * leaf again and continues. The awaitables only fill in the entry that the frames of one started
 * routine share, and the scheduler reads it later to decide when to resume.
 */
#include "platform/scene/Routine.h"

#include "platform/scene/Request.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"

#include <stdexcept>

namespace tonvale::scene {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_)
            h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_)
        h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    RoutinePromise& child = h_.promise();
    child.parent = parent;
    child.entry = parent.promise().entry;
    if (child.entry)
        child.entry->leaf = h_;
    return h_; // run the sub-routine now, up to its first wait
}

// Rethrows inside the awaiting routine, which may catch it; uncaught, it climbs parent by parent
// to the root, whose error run() passes on.
void Routine::await_resume() {
    if (h_ && h_.promise().error)
        std::rethrow_exception(h_.promise().error);
}

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutinePromise& p = h.promise();
    if (p.parent) {
        if (p.entry)
            p.entry->leaf = p.parent;
        return p.parent;
    }
    // A root has no parent, so control returns to whoever called resume(), which is run().
    return std::noop_coroutine();
}

void RoutinePromise::unhandled_exception() {
    error = std::current_exception();
}

namespace {
detail::RoutineEntry& entryOf(Routine::Handle h) {
    detail::RoutineEntry* e = h.promise().entry;
    if (!e)
        throw std::logic_error("a routine must be started with Behaviour::startRoutine()");
    return *e;
}
} // namespace

void WaitForFrame::await_suspend(Routine::Handle h) const {
    detail::RoutineEntry& e = entryOf(h);
    e.wait = detail::RoutineEntry::Wait::Frame;
    e.readyFrame = e.scheduler->scene().frameCount() + 1;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    detail::RoutineEntry& e = entryOf(h);
    e.wait = detail::RoutineEntry::Wait::Seconds;
    e.readyFrame = e.scheduler->scene().frameCount() + 1;
    e.wakeTime = e.scheduler->scene().time() + double(seconds);
}

void detail::waitForRequest(Routine::Handle h, std::shared_ptr<RequestStateBase> state) {
    detail::RoutineEntry& e = entryOf(h);
    e.wait = detail::RoutineEntry::Wait::Request;
    e.readyFrame = e.scheduler->scene().frameCount() + 1;
    e.request = std::move(state);
}

} // namespace tonvale::scene
