#pragma once
// AudioTap: an output filter that hands each mixed block to a callback and leaves it unchanged.
// Attach it after the reverb to hear the reverb, before it to hear the dry mix. A tap behind
// every effect hears the limited output, frame for frame what the device plays.

#include "platform/audio/AudioFilter.h"

#include <functional>
#include <span>

namespace tonvale::audio {

class AudioTap : public AudioFilter {
  public:
    // Called on the audio thread with the block (interleaved floats) and its channel count.
    // It must not allocate or wait for long (see the rules at the top of MixerCore.cpp).
    using Callback = std::function<void(std::span<const float> data, int channels)>;

    explicit AudioTap(Callback callback);

    void process(float* data, int frames, int channels) noexcept override;
    bool isEffect() const override { return false; }

  private:
    Callback callback_;
};

} // namespace tonvale::audio
