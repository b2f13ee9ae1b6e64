#pragma once
// Request<T>: the result of a background job (an HTTP request, an image download), completed
// later on the main thread by the service that runs the job. A routine awaits it:
//
//   Request<Response> r = http.get(url);
//   Response resp = co_await r;   // resumes on a frame after complete() with the value
//
// Copies share one state. A request completed after its routine stopped is simply dropped with
// the last copy. complete() is for the main thread; a second completion is ignored.

#include "platform/scene/Routine.h"

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tonvale::scene {

namespace detail {
struct RequestStateBase {
    virtual ~RequestStateBase() = default;
    std::atomic<bool> done{false};
};
template <class T> struct RequestState : RequestStateBase { std::optional<T> value; };
// Makes the awaiting routine wait for `state` (defined with the scheduler).
void waitForRequest(Routine::Handle h, std::shared_ptr<RequestStateBase> state);
} // namespace detail

template <class T> class Request {
  public:
    Request() : state_(std::make_shared<detail::RequestState<T>>()) {}

    // Sets the result; the first call wins.
    void complete(T value) {
        if (state_->done.load(std::memory_order_acquire))
            return;
        state_->value.emplace(std::move(value));
        state_->done.store(true, std::memory_order_release);
    }
    bool isDone() const { return state_->done.load(std::memory_order_acquire); }
    // The result; throws std::logic_error before completion.
    const T& result() const {
        if (!isDone())
            throw std::logic_error("Request result read before completion");
        return *state_->value;
    }

    // Awaitable: an already completed request does not suspend.
    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(Routine::Handle h) const { detail::waitForRequest(h, state_); }
    T await_resume() const { return result(); }

  private:
    std::shared_ptr<detail::RequestState<T>> state_;
};

} // namespace tonvale::scene
