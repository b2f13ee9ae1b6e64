#include "AudioCapture.h"

#include "WavWriter.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioTap.h"

#include <algorithm>
#include <cstring>

namespace tonvale::app {

void AudioCapture::Ring::push(const float* values, std::size_t n) noexcept {
    const std::uint64_t w = written.load(std::memory_order_relaxed);
    const std::uint64_t r = read.load(std::memory_order_acquire);
    const std::size_t capacity = data.size();
    if (n > capacity - std::size_t(w - r)) {
        lost.fetch_add(n, std::memory_order_relaxed);
        return;
    }
    const std::size_t at = std::size_t(w % capacity);
    const std::size_t first = std::min(n, capacity - at);
    std::memcpy(data.data() + at, values, first * sizeof(float));
    std::memcpy(data.data(), values + first, (n - first) * sizeof(float));
    written.store(w + n, std::memory_order_release);
}

std::size_t AudioCapture::Ring::popInto(std::vector<float>& out) {
    const std::uint64_t r = read.load(std::memory_order_relaxed);
    const std::uint64_t w = written.load(std::memory_order_acquire);
    const std::size_t n = std::size_t(w - r);
    const std::size_t capacity = data.size();
    const std::size_t at = std::size_t(r % capacity);
    const std::size_t first = std::min(n, capacity - at);
    out.insert(out.end(), data.begin() + at, data.begin() + at + first);
    out.insert(out.end(), data.begin(), data.begin() + (n - first));
    read.store(w, std::memory_order_release);
    return n;
}

AudioCapture::AudioCapture(audio::AudioEngine& engine, double ringSeconds)
    : engine_(engine), ringSeconds_(ringSeconds) {}

AudioCapture::~AudioCapture() {
    stop();
}

void AudioCapture::stop() {
    if (tap_)
        engine_.detachFilter(tap_);
    tap_.reset();
}

void AudioCapture::start() {
    stop();
    take_.clear();
    channels_ = engine_.outputChannels();
    rate_ = engine_.outputSampleRate();
    ring_ = std::make_shared<Ring>(std::size_t(std::max(1.0, ringSeconds_ * rate_)) *
                                   std::size_t(channels_));
    // The tap holds its own reference, so a late block after detach still finds the ring.
    tap_ = std::make_shared<audio::AudioTap>(
        [ring = ring_](std::span<const float> data, int) { ring->push(data.data(), data.size()); });
    engine_.attachFilter(tap_);
}

void AudioCapture::drain() {
    if (ring_)
        ring_->popInto(take_);
}

bool AudioCapture::save(const std::string& path, std::string& error) {
    if (!tap_) {
        error = "capture-save without capture-start";
        return false;
    }
    stop();
    engine_.update();
    drain();
    const std::uint64_t lost = ring_ ? ring_->lost.load() : 0;
    ring_.reset();
    if (lost > 0) {
        error = "the capture lost " + std::to_string(lost / std::uint64_t(channels_)) +
                " frames of output";
        return false;
    }
    if (!writeWav16(path, take_, channels_, rate_)) {
        error = "cannot write the capture to '" + path + "'";
        return false;
    }
    return true;
}

} // namespace tonvale::app
