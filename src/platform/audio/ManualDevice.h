#pragma once
// ManualDevice: an output device with no thread of its own. The caller pumps it, so tests,
// headless script runs and off-line rendering get the exact same blocks every time.

#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tonvale::audio {

class ManualDevice final : public AudioDevice {
  public:
    // preferredRate in Hz: used when the configuration asks for rate 0.
    // defaultBufferFrames: used when it asks for buffer 0.
    explicit ManualDevice(int preferredRate = 48000, int defaultBufferFrames = 1024);

    AudioConfiguration open(const AudioConfiguration& requested, RenderCallback& source) override;
    void close() override;
    bool isOpen() const override { return source_ != nullptr; }

    // Renders `frames` frames on the calling thread, in blocks of the configured buffer size
    // (the last one shorter), and returns them interleaved. Silence when closed. The returned
    // view stays valid until the next pump.
    std::span<const float> pump(int frames);
    // Renders the frames of `seconds` of output, carrying the fractional frame over to the
    // next call (1/60 s at 44100 Hz gives 735 frames per call; at 48000 Hz, 800).
    std::span<const float> pumpSeconds(double seconds);
    // Renders straight into `out` (interleaved, whole frames), block by block.
    void pumpInto(std::span<float> out);

    const AudioConfiguration& config() const { return config_; }
    std::uint64_t pumpedFrames() const { return pumpedFrames_; }

  private:
    int preferredRate_;
    int defaultBufferFrames_;
    AudioConfiguration config_;
    RenderCallback* source_ = nullptr;
    std::vector<float> buffer_;
    double fraction_ = 0.0;
    std::uint64_t pumpedFrames_ = 0;
};

} // namespace tonvale::audio
