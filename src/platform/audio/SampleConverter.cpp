/*
 * Reduces a sample to one or two channels, resamples it when the rates differ, then scales it to
 * its own peak and rounds it to planar 16-bit codes. The peak is measured after resampling because
 * the filter can overshoot the input's peak. The mixer's scale factor is stored beside the codes,
 * so quiet samples use the full code range as well.
 */
#include "platform/audio/SampleConverter.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/ObjectHome.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tonvale::audio {

namespace {

// Interleaved input of `channels` reduced to at most two interleaved channels.
std::vector<float> firstTwoChannels(const Sample& sample, int& outChannels) {
    const int c = sample.channels();
    outChannels = c >= 2 ? 2 : 1;
    std::vector<float> data = sample.data();
    if (c <= 2)
        return data;
    // Channels past the second are dropped, not mixed in.
    std::vector<float> out(sample.frames() * 2);
    for (std::size_t f = 0; f < sample.frames(); ++f) {
        out[2 * f] = data[f * c];
        out[2 * f + 1] = data[f * c + 1];
    }
    return out;
}

} // namespace

std::shared_ptr<const Playable> SampleConverter::toPlayable(const Sample& sample, int outputRate) {
    auto playable = ObjectHome::make<Playable>();
    int channels = 1;
    std::vector<float> interleaved = firstTwoChannels(sample, channels);
    playable->channels = channels;
    std::size_t frames = interleaved.size() / channels;

    // An empty sample skips the resampler and ends with no planes and a scale of 1.
    if (frames > 0 && sample.rate() != outputRate) {
        const double ratio = double(outputRate) / sample.rate();
        // The 16 spare frames leave room beyond the computed length: 1000 frames from 44100 to
        // 48000 Hz give 1089 + 16 = 1105.
        const std::size_t capacity = std::size_t(std::ceil(frames * ratio)) + 16;
        std::vector<float> converted(capacity * channels);
        std::size_t done = 0;
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error =
            soxr_oneshot(sample.rate(), outputRate, unsigned(channels), interleaved.data(), frames,
                         nullptr, converted.data(), capacity, &done, &io, &quality, nullptr);
        if (error) {
            throw AudioFormatError("sample '" + sample.name() + "': rate conversion from " +
                                   std::to_string(sample.rate()) + " to " +
                                   std::to_string(outputRate) + " Hz failed: " + error);
        }
        // soxr counts frames per channel, so the unused tail is cut at done * channels values.
        converted.resize(done * channels);
        interleaved = std::move(converted);
        frames = done;
    }

    // Non-finite values would poison the scale and the whole mix: they become silence.
    float peakValue = 0.0f;
    for (float& v : interleaved) {
        if (!std::isfinite(v))
            v = 0.0f;
        peakValue = std::max(peakValue, std::fabs(v));
    }
    // A peak of 0.5 gives a scale of 0.5 / 32767, so 0.5 is stored as 32767 and -0.5 as -32767.
    // Silence takes 1 to keep the reciprocal below finite.
    playable->scale = peakValue > 0.0f ? peakValue / 32767.0f : 1.0f;
    const float toInt = 1.0f / playable->scale;
    auto quantise = [toInt](float v) {
        return std::int16_t(std::clamp(std::lround(v * toInt), -32767l, 32767l));
    };

    playable->frames = frames;
    playable->planes.resize(frames * channels);
    std::int16_t* l = playable->planes.data();
    if (channels == 1) {
        for (std::size_t f = 0; f < frames; ++f)
            l[f] = quantise(interleaved[f]);
    } else {
        // The right plane starts directly after the left plane's last frame.
        std::int16_t* r = l + frames;
        for (std::size_t f = 0; f < frames; ++f) {
            l[f] = quantise(interleaved[2 * f]);
            r[f] = quantise(interleaved[2 * f + 1]);
        }
    }
    return playable;
}

} // namespace tonvale::audio
