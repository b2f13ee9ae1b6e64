#pragma once
// SampleLoader: decodes packaged samples and converts them to the output rate on worker
// threads, so that the main thread's frames never wait for the decoder or libsoxr.
//
// Main thread: load() and the requests' done()/take(). Workers: reading, decoding, converting.
// Requests are started in the order they were made (by up to WORKERS threads at once); one
// that is dropped before a worker reaches it is skipped, so a newer load overtakes an
// abandoned one at once.
//
// A worker is the home of what it makes (ObjectHome): a sample it loaded, and the data it
// converted for it, are destroyed on that worker between its jobs, wherever they are dropped,
// so that dropping an instrument's samples never waits for the worker's allocator.

#include "platform/audio/ObjectHome.h"
#include "platform/audio/Sample.h"

#include <atomic>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tonvale::audio {

class SampleLoader {
  public:
    class Request {
      public:
        const std::string& path() const { return path_; }
        // True once take() will not wait: decoded, converted, or failed.
        bool done() const { return done_.load(std::memory_order_acquire); }
        // The sample, ready for the rate asked for, waiting for the worker if it is not done
        // (a frame asks done() first); rethrows the failure (ResourceError, AudioFormatError).
        SamplePtr take() const;

      private:
        friend class SampleLoader;
        std::string path_;
        std::filesystem::path root_;
        int outputRate_ = 0;
        SamplePtr sample_;
        std::exception_ptr error_;
        std::atomic<bool> done_{false};
    };

    // Threads decoding at once. One keeps ahead of a bar a frame at 48 kHz with room to spare;
    // three made the loading frames slower, not faster (p99 0.14 ms with one, 6.5 ms with three
    // in bench_keyboard): the main thread then contends with them for the allocator and the
    // address space while it frees the instrument being replaced.
    static constexpr int WORKERS = 1;

    // The process's loader; its workers start with the first request.
    static SampleLoader& shared();

    SampleLoader() = default;
    ~SampleLoader(); // finishes the samples in hand, drops the rest, joins the workers
    SampleLoader(const SampleLoader&) = delete;
    SampleLoader& operator=(const SampleLoader&) = delete;

    // Queues the sample at resource `path` under `assetsRoot` (as Resources::loadSample finds
    // it under Resources::root(), which callers queuing many find once), to be made ready
    // for output at `outputRate` Hz. Main thread. The caller keeps the request; dropping it
    // cancels the work if it has not started.
    std::shared_ptr<Request> load(std::string_view path, int outputRate,
                                  const std::filesystem::path& assetsRoot);
    std::shared_ptr<Request> load(std::string_view path, int outputRate);

    // Waits until every request made so far is done or skipped, and what came back to the
    // workers has been destroyed. For loops that step frames faster than the app's 60 a second
    // (tests, headless runs), which thereby see the workers as far along as the app sees them
    // at its frame rate; a window's frames never call it.
    void finishQueued() const;

    // Tests: while held, the workers start no request (one in hand is finished), as when they
    // have fallen behind; finishQueued() would wait for ever.
    void hold(bool held);

  private:
    void run(ObjectHome& home);

    std::mutex lock_;
    std::deque<std::weak_ptr<Request>> queue_;
    bool stopping_ = false;
    bool held_ = false;
    std::atomic<std::size_t> outstanding_{0}; // requests queued and not yet done or skipped
    std::vector<std::unique_ptr<ObjectHome>> homes_; // one per worker, made before it
    std::vector<std::thread> workers_;
};

} // namespace tonvale::audio
