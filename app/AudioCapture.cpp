#include "AudioCapture.h"

#include "WavWriter.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioTap.h"
#include "platform/audio/BlockRing.h"

#include <algorithm>
#include <cmath>

namespace tonvale::app {

namespace {
// About 23 ms at 44.1 kHz: a frame's output fills one or two blocks, so each drain hands
// blocks back to the pool at the pace the tap takes them.
constexpr std::size_t BLOCK_FRAMES = 1024;
} // namespace

AudioCapture::AudioCapture(audio::AudioEngine& engine, double ringSeconds)
    : engine_(engine), ringSeconds_(ringSeconds) {}

AudioCapture::~AudioCapture() {
    stop();
}

void AudioCapture::stop() {
    if (tap_)
        engine_.detachFilter(tap_);
    tap_.reset();
    if (ring_)
        ring_->close();
}

void AudioCapture::start() {
    stop();
    take_.clear();
    channels_ = engine_.outputChannels();
    rate_ = engine_.outputSampleRate();
    const double frames = std::max(1.0, ringSeconds_ * rate_);
    const auto blocks = std::size_t(std::ceil(frames / double(BLOCK_FRAMES)));
    ring_ = std::make_shared<audio::BlockRing>(channels_, BLOCK_FRAMES, blocks);
    ring_->topUp();
    // The tap holds its own reference, so a late block after detach still finds the ring.
    tap_ = std::make_shared<audio::AudioTap>(
        [ring = ring_](std::span<const float> data, int) { ring->push(data.data(), data.size()); });
    engine_.attachFilter(tap_);
}

void AudioCapture::drain() {
    if (!ring_)
        return;
    audio::BlockRing::Block block;
    while (ring_->take(block)) {
        take_.insert(take_.end(), block.values.get(), block.values.get() + block.size);
        ring_->recycle(std::move(block));
    }
    ring_->topUp();
}

bool AudioCapture::save(const std::string& path, std::string& error) {
    if (!tap_) {
        error = "capture-save without capture-start";
        return false;
    }
    stop();
    engine_.update();
    drain();
    const std::uint64_t lost = ring_->droppedFrames();
    ring_.reset();
    if (lost > 0) {
        error = "the capture lost " + std::to_string(lost) + " frames of output";
        return false;
    }
    if (!writeWav16(path, take_, channels_, rate_)) {
        error = "cannot write the capture to '" + path + "'";
        return false;
    }
    return true;
}

} // namespace tonvale::app
