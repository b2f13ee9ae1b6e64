/*
 * Passes each block to the callback as a read-only span, 512 values for 256 stereo frames; an
 * empty callback is skipped.
 */
#include "platform/audio/AudioTap.h"

namespace tonvale::audio {

AudioTap::AudioTap(Callback callback) : callback_(std::move(callback)) {}

void AudioTap::process(float* data, int frames, int channels) noexcept {
    if (callback_)
        callback_(std::span<const float>(data, std::size_t(frames) * channels), channels);
}

} // namespace tonvale::audio
