#pragma once
// Sample: immutable decoded audio shared between the main thread, the loader's worker, the
// mixer and readers.
//
// A sample keeps one copy of its data. Values that are exact 16-bit codes (what the banks, the
// recordings and every 16-bit WAV decode to) are kept as those codes, in the mixer's own form,
// so that at the sample's own rate the mixer reads them directly; anything else keeps its
// floats. data() builds the interleaved floats on demand, value for value what was given.
// At another output rate the mixer's form is converted once and kept until a different rate
// is asked for.

#include "platform/audio/Playable.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tonvale::audio {

class Sample;
using SamplePtr = std::shared_ptr<const Sample>;

class Sample {
  public:
    // data: interleaved frames; channels >= 1; rate in Hz (> 0). A partial last frame is dropped.
    static SamplePtr fromFloats(std::string name, std::vector<float> data, int channels, int rate);

    const std::string& name() const { return name_; }
    std::size_t frames() const { return frames_; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    double seconds() const { return rate_ > 0 ? double(frames()) / rate_ : 0.0; }
    // Interleaved floats in -1..1, frames() * channels() values, exactly as given. Builds a copy
    // on every call: for readers and tests, not for anything per block.
    std::vector<float> data() const;

    // The mixer's form at `outputRate` Hz. At the sample's own rate that is the data it keeps;
    // at another rate a libsoxr conversion, made on the first call and kept until a different
    // rate is asked for. Any thread but the audio thread (the conversion allocates); throws
    // AudioFormatError when the conversion fails.
    std::shared_ptr<const Playable> playableAt(int outputRate) const;
    // True when playableAt(outputRate) returns without converting.
    bool isReadyAt(int outputRate) const;

    Sample(std::string name, std::vector<float> data, int channels, int rate);

  private:
    std::string name_;
    int channels_;
    int rate_;
    std::size_t frames_ = 0;
    // Exactly one of these holds the data: the codes (divided by codeDivisor_ they give the
    // values back bit for bit), or the floats that are not 16-bit codes.
    std::shared_ptr<const Playable> codes_;
    float codeDivisor_ = 32768.0f;
    std::vector<float> floats_;

    mutable std::mutex convertedLock_;
    mutable std::shared_ptr<const Playable> converted_;
    mutable int convertedRate_ = 0;
};

} // namespace tonvale::audio
