#pragma once
// Playable: a Sample as the mixer reads it, at the output rate, planar (one contiguous array
// per channel, so the mixing loops run over plain float arrays). Immutable once built.

#include "platform/audio/Sample.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tonvale::audio {

struct Playable {
    std::vector<float> planes; // left plane, then the right plane for stereo
    std::size_t frames = 0;
    int channels = 1;          // 1 or 2 (samples with more are reduced to their first two)
    const float* left() const { return planes.data(); }
    const float* right() const { return planes.data() + (channels == 2 ? frames : 0); }
};

} // namespace tonvale::audio
