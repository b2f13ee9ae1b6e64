#pragma once
// Request<T>: the result of a background job (an HTTP request, an image download), completed
// later on the main thread by the service that runs the job. A routine awaits it:
//
//   Request<Response> r = http.get(url);
//   Response resp = co_await r;   // resumes on a frame after complete() with the value
//
// Copies share one state. A request completed after its routine stopped is simply dropped with
// the last copy. complete() is for the main thread; a second completion is ignored.
//
// The service that runs the job keeps a RequestCompleter rather than a copy: it completes the
// request without keeping it alive, and tells when every copy is gone (the routine stopped), so
// the job can be abandoned.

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
template <class T> struct RequestState : RequestStateBase {
    std::optional<T> value;
    void complete(T v) {
        if (done.load(std::memory_order_acquire))
            return;
        value.emplace(std::move(v));
        done.store(true, std::memory_order_release);
    }
};
// Makes the awaiting routine wait for `state` (defined with the scheduler).
void waitForRequest(Routine::Handle h, std::shared_ptr<RequestStateBase> state);
} // namespace detail

template <class T> class RequestCompleter;

template <class T> class Request {
  public:
    Request() : state_(std::make_shared<detail::RequestState<T>>()) {}

    // Sets the result; the first call wins.
    void complete(T value) { state_->complete(std::move(value)); }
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
    friend class RequestCompleter<T>;
    std::shared_ptr<detail::RequestState<T>> state_;
};

// The job's side of a request: holds it without keeping it alive. Main thread only.
template <class T> class RequestCompleter {
  public:
    RequestCompleter() = default;
    explicit RequestCompleter(const Request<T>& r) : state_(r.state_) {}

    // Every copy of the request is gone: nobody will read the result.
    bool abandoned() const { return state_.expired(); }
    // Completes the request if a copy is still held; the first completion wins.
    void complete(T value) {
        if (auto s = state_.lock())
            s->complete(std::move(value));
    }

  private:
    std::weak_ptr<detail::RequestState<T>> state_;
};

} // namespace tonvale::scene
