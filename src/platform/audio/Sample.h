#pragma once
// Sample: immutable decoded audio shared between the main thread, the mixer and readers.
//
// Data is interleaved float in -1..1, `frames() * channels()` values. A Sample never changes
// after creation, so the audio thread may read it while the main thread holds other references.

#include <cstddef>
#include <memory>
#include <span>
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
    std::size_t frames() const { return channels_ > 0 ? data_.size() / channels_ : 0; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    std::span<const float> data() const { return data_; }
    double seconds() const { return rate_ > 0 ? double(frames()) / rate_ : 0.0; }

    Sample(std::string name, std::vector<float> data, int channels, int rate);

  private:
    std::string name_;
    std::vector<float> data_;
    int channels_;
    int rate_;
};

} // namespace tonvale::audio
