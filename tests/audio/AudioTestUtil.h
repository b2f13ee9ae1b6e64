#pragma once
// Small sample factories and output probes shared by the audio tests.

#include "platform/audio/Sample.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace tonvale::audio::test {

inline SamplePtr constantSample(float value, std::size_t frames, int rate = 48000,
                                int channels = 1) {
    return Sample::fromFloats("constant", std::vector<float>(frames * channels, value), channels,
                              rate);
}

inline SamplePtr sineSample(double hz, std::size_t frames, int rate, float amplitude = 0.5f) {
    std::vector<float> d(frames);
    for (std::size_t i = 0; i < frames; ++i)
        d[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    return Sample::fromFloats("sine", std::move(d), 1, rate);
}

// Value `head` for the first `headFrames` frames, 0 after.
inline SamplePtr stepSample(float head, std::size_t headFrames, std::size_t frames,
                            int rate = 48000) {
    std::vector<float> d(frames, 0.0f);
    for (std::size_t i = 0; i < headFrames && i < frames; ++i)
        d[i] = head;
    return Sample::fromFloats("step", std::move(d), 1, rate);
}

// Value of channel `ch` at frame `f` of an interleaved block.
inline float at(std::span<const float> block, int channels, std::size_t f, int ch = 0) {
    return block[f * channels + ch];
}

inline float peak(std::span<const float> block) {
    float p = 0.0f;
    for (float v : block)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace tonvale::audio::test
