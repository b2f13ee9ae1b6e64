#include "platform/audio/Sample.h"

#include <stdexcept>

namespace tonvale::audio {

Sample::Sample(std::string name, std::vector<float> data, int channels, int rate)
    : name_(std::move(name)), data_(std::move(data)), channels_(channels), rate_(rate) {
    if (channels_ < 1)
        throw std::invalid_argument("sample '" + name_ + "': channel count must be at least 1");
    if (rate_ < 1)
        throw std::invalid_argument("sample '" + name_ + "': sample rate must be positive");
    data_.resize(data_.size() - data_.size() % static_cast<std::size_t>(channels_));
}

SamplePtr Sample::fromFloats(std::string name, std::vector<float> data, int channels, int rate) {
    return std::make_shared<const Sample>(std::move(name), std::move(data), channels, rate);
}

} // namespace tonvale::audio
