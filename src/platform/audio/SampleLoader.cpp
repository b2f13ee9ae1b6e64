#include "platform/audio/SampleLoader.h"

#include "platform/audio/Resources.h"

#include <algorithm>

namespace tonvale::audio {

SamplePtr SampleLoader::Request::take() const {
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
    }
    wake_.notify_all();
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
        if (workers_.empty()) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            const int count = std::clamp(int(cores) - 1, 1, WORKERS);
            for (int i = 0; i < count; ++i)
                workers_.emplace_back([this] { run(); });
        }
    }
    wake_.notify_one();
    return request;
}

void SampleLoader::run() {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            request = queue_.front().lock();
            queue_.pop_front();
        }
        if (!request)
            continue; // abandoned by its caller
        try {
            SamplePtr sample = tonvale::Resources::loadSampleFile(
                tonvale::Resources::locateSample(request->root_, request->path_), request->path_);
            if (request->outputRate_ > 0)
                sample->playableAt(request->outputRate_);
            request->sample_ = std::move(sample);
        } catch (...) {
            request->error_ = std::current_exception();
        }
        request->done_.store(true, std::memory_order_release);
        request->done_.notify_all();
    }
}

} // namespace tonvale::audio
