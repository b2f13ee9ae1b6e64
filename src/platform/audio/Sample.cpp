/*
 * Keeps decoded audio in one of two forms, chosen once in the constructor: planar 16-bit codes
 * when they reproduce each value exactly, or the floats themselves. Readers get interleaved floats
 * back through data(), while the mixer asks playableAt(), which shares the codes at the sample's
 * own rate and otherwise uses a cache holding a single converted form. The constructor's fields do
 * not change afterwards and are read without locking; convertedLock_ guards just the cache and its
 * rate.
 */
#include "platform/audio/Sample.h"

#include "platform/audio/ObjectHome.h"
#include "platform/audio/SampleConverter.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace tonvale::audio {

namespace {

// The 16-bit codes of `data` when every value is code / divisor exactly (the two conventions
// decoders use, 32768 and 32767), planar for one or two channels; nullopt otherwise.
std::optional<std::vector<std::int16_t>> exactCodes(const std::vector<float>& data, int channels,
                                                    float divisor) {
    const std::size_t frames = data.size() / std::size_t(channels);
    std::vector<std::int16_t> planes(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const float v = data[i];
        // With divisor 32768, 0.5 becomes 16384 and divides back to 0.5, so it is accepted. 1.0
        // becomes 32768, which is out of range, and is accepted only with 32767.
        const float scaled = std::nearbyint(v * divisor);
        // Written as a negated range test so that NaN is rejected too, before the cast to 16 bits.
        if (!(scaled >= -32768.0f && scaled <= 32767.0f) || scaled / divisor != v)
            return std::nullopt;
        const std::size_t frame = i / std::size_t(channels);
        const std::size_t plane = i % std::size_t(channels);
        // In stereo with 3 frames, value 3 is frame 1 of the second channel and lands at 1 * 3 + 1
        // = 4.
        planes[plane * frames + frame] = std::int16_t(scaled);
    }
    return planes;
}

} // namespace

Sample::Sample(std::string name, std::vector<float> data, int channels, int rate)
    : name_(std::move(name)), channels_(channels), rate_(rate) {
    // Must come before the divisions by channels_ below.
    if (channels_ < 1)
        throw std::invalid_argument("sample '" + name_ + "': channel count must be at least 1");
    if (rate_ < 1)
        throw std::invalid_argument("sample '" + name_ + "': sample rate must be positive");
    data.resize(data.size() - data.size() % static_cast<std::size_t>(channels_));
    frames_ = data.size() / std::size_t(channels_);
    if (channels_ <= 2) {
        // Data that fits both divisors, such as silence, takes 32768. Empty mono or stereo data
        // also passes, so codes_ is then set with zero frames.
        for (const float divisor : {32768.0f, 32767.0f}) {
            auto planes = exactCodes(data, channels_, divisor);
            if (!planes)
                continue;
            auto playable = ObjectHome::make<Playable>();
            playable->planes = std::move(*planes);
            playable->frames = frames_;
            playable->channels = channels_;
            playable->scale = 1.0f / divisor;
            codes_ = std::move(playable);
            codeDivisor_ = divisor;
            return;
        }
    }
    floats_ = std::move(data);
}

SamplePtr Sample::fromFloats(std::string name, std::vector<float> data, int channels, int rate) {
    return ObjectHome::make<const Sample>(std::move(name), std::move(data), channels, rate);
}

std::vector<float> Sample::data() const {
    if (!codes_)
        return floats_;
    std::vector<float> out(frames_ * std::size_t(channels_));
    const std::int16_t* l = codes_->left();
    const std::int16_t* r = codes_->right();
    if (channels_ == 1) {
        for (std::size_t f = 0; f < frames_; ++f)
            out[f] = float(l[f]) / codeDivisor_;
    } else {
        for (std::size_t f = 0; f < frames_; ++f) {
            out[2 * f] = float(l[f]) / codeDivisor_;
            out[2 * f + 1] = float(r[f]) / codeDivisor_;
        }
    }
    return out;
}

bool Sample::isReadyAt(int outputRate) const {
    if (codes_ && outputRate == rate_)
        return true;
    std::lock_guard lock(convertedLock_);
    return converted_ && convertedRate_ == outputRate;
}

std::shared_ptr<const Playable> Sample::playableAt(int outputRate) const {
    if (codes_ && outputRate == rate_)
        return codes_;
    // Held through the conversion, so a second caller wanting the same rate waits and shares the
    // result. If the conversion throws, the previous form and its rate stay paired.
    std::lock_guard lock(convertedLock_);
    if (!converted_ || convertedRate_ != outputRate) {
        converted_ = SampleConverter::toPlayable(*this, outputRate);
        convertedRate_ = outputRate;
    }
    return converted_;
}

} // namespace tonvale::audio
