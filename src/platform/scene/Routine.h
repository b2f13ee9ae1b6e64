#pragma once
// Frame routines: C++20 coroutines that run across frames on the main thread.
//
//   Routine blink(Image& img) {
//       for (int i = 0; i < 3; ++i) {
//           img.setEnabled(!img.enabled());
//           co_await WaitForSeconds{0.25f};   // scaled by the clock's frame deltas
//       }
//       co_await nextFrame();                 // one frame
//       std::string body = co_await request;  // a Request<std::string> completed later
//   }
//   RoutineHandle h = behaviour.startRoutine(blink(img));
//
// A routine runs at once up to its first wait, then resumes during Scene::update() (after the
// behaviours' update) once its wait is over, never in the same frame it started waiting.
// A routine may co_await another Routine to run it to its end as a part of itself.
// Stopping (by handle, all of a behaviour's routines, deactivating or destroying its object)
// destroys the coroutine frame, running the destructors of its locals; a routine that stops
// itself is destroyed as soon as it suspends. An exception escaping a routine ends it and
// propagates out of the call that resumed it (startRoutine() or Scene::update()).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace tonvale::scene {

class RoutinePromise;
class RoutineScheduler;

namespace detail {
struct RoutineEntry;
} // namespace detail

// Identifies one started routine; a default handle refers to nothing.
struct RoutineHandle {
    std::uint64_t id = 0;
    bool valid() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The return type of a routine coroutine. Owns the coroutine until it is started.
class [[nodiscard]] Routine {
  public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    // Gives up ownership of the coroutine (the scheduler takes it).
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a Routine inside another runs it as a sub-routine: the awaiting routine resumes
    // when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

  private:
    Handle h_;
};

class RoutinePromise {
  public:
    Routine get_return_object() noexcept { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Routine::Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();

    detail::RoutineEntry* entry = nullptr; // the started routine this frame belongs to
    Routine::Handle parent;                // set while this is an awaited sub-routine
    std::exception_ptr error;              // a sub-routine's exception, rethrown in the parent
};

// co_await nextFrame(): resume on the next frame.
struct WaitForFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitForFrame nextFrame() {
    return {};
}

// co_await WaitForSeconds{s}: resume on the first frame at which the clock has advanced by at
// least s seconds (at least one frame later; s <= 0 waits one frame).
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace tonvale::scene
