/*
 * Runs sample loading on worker threads fed from a queue of weak pointers. load() queues a request
 * and rings each worker's home; run() takes the oldest live one, loads and converts it, and
 * publishes the outcome through done_, on which take() waits. lock_ guards the queue and the stop
 * and hold flags, while outstanding_ counts requests for finishQueued().
 */
#include "platform/audio/SampleLoader.h"

#include "platform/Cores.h"
#include "platform/audio/Resources.h"

#include <algorithm>

namespace tonvale::audio {

SamplePtr SampleLoader::Request::take() const {
    // Pairs with the release store in run(), which makes the plain fields sample_ and error_
    // visible here.
    done_.wait(false, std::memory_order_acquire);
    if (error_)
        std::rethrow_exception(error_);
    return sample_;
}

SampleLoader& SampleLoader::shared() {
    static SampleLoader loader;
    return loader;
}

SampleLoader::~SampleLoader() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queue_.clear();
        for (auto& home : homes_)
            home->ring();
    }
    // Joined outside the lock, since a worker needs lock_ to see stopping_.
    for (std::thread& worker : workers_)
        worker.join();
}

std::shared_ptr<SampleLoader::Request> SampleLoader::load(std::string_view path, int outputRate) {
    return load(path, outputRate, tonvale::Resources::root());
}

std::shared_ptr<SampleLoader::Request> SampleLoader::load(std::string_view path, int outputRate,
                                                          const std::filesystem::path& assetsRoot) {
    auto request = std::make_shared<Request>();
    request->path_ = std::string(path);
    request->outputRate_ = outputRate;
    request->root_ = assetsRoot;
    {
        std::lock_guard guard(lock_);
        queue_.push_back(request);
        // Counted under the same lock that guards popping, so no worker can finish the request
        // before it is counted.
        outstanding_.fetch_add(1);
        if (workers_.empty()) {
            const int count = std::clamp(usableCores() - 1, 1, WORKERS);
            for (int i = 0; i < count; ++i) {
                homes_.push_back(std::make_unique<ObjectHome>());
                // The worker gets the heap address of its home, which stays valid when homes_
                // grows. It blocks on lock_ until this call lets go.
                workers_.emplace_back([this, home = homes_.back().get()] { run(*home); });
            }
        }
        for (auto& home : homes_)
            home->ring();
    }
    return request;
}

void SampleLoader::finishQueued() const {
    // Only a fall to zero is notified, and a wake may find a new count, hence the fresh load each
    // round.
    for (std::size_t n = outstanding_.load(); n != 0; n = outstanding_.load())
        outstanding_.wait(n);
    for (const auto& home : homes_)
        home->awaitDestroyed();
}

void SampleLoader::hold(bool held) {
    std::lock_guard guard(lock_);
    held_ = held;
    for (auto& home : homes_)
        home->ring();
}

void SampleLoader::run(ObjectHome& home) {
    ObjectHome::Scope scope(home);
    const auto finished = [this] {
        if (outstanding_.fetch_sub(1) == 1)
            outstanding_.notify_all();
    };
    for (;;) {
        // Read before looking for work: a request or a return after this changes it.
        const std::uint32_t seen = home.bell();
        home.destroyReturned();
        std::shared_ptr<Request> request;
        {
            std::lock_guard guard(lock_);
            if (stopping_)
                return;
            if (!queue_.empty() && !held_) {
                // From here the worker shares ownership, so a caller dropping the request no
                // longer cancels it.
                request = queue_.front().lock();
                queue_.pop_front();
                if (!request) {
                    finished(); // abandoned by its caller
                    continue;
                }
            }
        }
        if (!request) {
            home.waitPast(seen);
            continue;
        }
        try {
            SamplePtr sample = tonvale::Resources::loadSampleFile(
                tonvale::Resources::locateSample(request->root_, request->path_), request->path_);
            // Called for its side effect of filling the sample's cache. If it throws, sample_
            // stays null and take() rethrows the error.
            if (request->outputRate_ > 0)
                sample->playableAt(request->outputRate_);
            request->sample_ = std::move(sample);
        } catch (...) {
            request->error_ = std::current_exception();
        }
        request->done_.store(true, std::memory_order_release);
        request->done_.notify_all();
        // Released before the count falls, so that once finishQueued() sees zero, no worker still
        // holds a request.
        request.reset();
        finished();
    }
}

} // namespace tonvale::audio
