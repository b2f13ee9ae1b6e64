/*
 * Renders audio on the calling thread by asking the render callback for one block after another.
 * open() settles the format and keeps a bare pointer to the callback, which must stay alive until
 * close(). pumpSeconds() turns time into a frame count for pump(), which lends out the member
 * buffer that pumpInto() fills.
 */
#include "platform/audio/ManualDevice.h"

#include "platform/audio/AudioError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tonvale::audio {

ManualDevice::ManualDevice(int preferredRate, int defaultBufferFrames)
    : preferredRate_(preferredRate), defaultBufferFrames_(defaultBufferFrames) {}

AudioConfiguration ManualDevice::open(const AudioConfiguration& requested, RenderCallback& source) {
    AudioConfiguration c = requested;
    if (c.sampleRate == 0)
        c.sampleRate = preferredRate_;
    if (c.bufferFrames == 0)
        c.bufferFrames = defaultBufferFrames_;
    // Checked before any member changes, so a refused configuration leaves the device as it was.
    // Channels have no default: 0 throws.
    if (c.channels < 1 || c.channels > 2 || c.sampleRate < 1 || c.bufferFrames < 1)
        throw AudioDeviceError("manual device: unsupported configuration (" +
                               std::to_string(c.channels) + " channels, " +
                               std::to_string(c.sampleRate) + " Hz, " +
                               std::to_string(c.bufferFrames) + " frames)");
    config_ = c;
    source_ = &source;
    buffer_.assign(std::size_t(c.bufferFrames) * 4 * c.channels, 0.0f);
    return c;
}

void ManualDevice::close() {
    source_ = nullptr;
}

void ManualDevice::pumpInto(std::span<float> out) {
    const int ch = std::max(1, config_.channels);
    const std::size_t frames = out.size() / ch;
    if (!source_) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    // Runs once per pump, ahead of the first block. With a buffer of 1024, 2500 frames then render
    // as 1024, 1024 and 452.
    source_->beforeCallerRender(std::max(1, config_.bufferFrames));
    const std::size_t block = std::size_t(std::max(1, config_.bufferFrames));
    for (std::size_t done = 0; done < frames; done += block) {
        const std::size_t n = std::min(block, frames - done);
        source_->render(out.data() + done * ch, int(n));
    }
    pumpedFrames_ += frames;
}

std::span<const float> ManualDevice::pump(int frames) {
    frames = std::max(0, frames);
    const std::size_t need = std::size_t(frames) * std::max(1, config_.channels);
    if (buffer_.size() < need)
        buffer_.resize(need);
    std::span<float> out(buffer_.data(), need);
    pumpInto(out);
    return out;
}

std::span<const float> ManualDevice::pumpSeconds(double seconds) {
    const double exact = std::max(0.0, seconds) * config_.sampleRate + fraction_;
    // The 1e-9 lets a product rounded to just under 735 still count as 735; the remainder is then
    // slightly negative, hence the clamp below. Two calls worth 4.8 frames give 4, then 5 with 0.6
    // carried.
    const double whole = std::floor(exact + 1e-9);
    fraction_ = std::max(0.0, exact - whole);
    return pump(int(whole));
}

} // namespace tonvale::audio
