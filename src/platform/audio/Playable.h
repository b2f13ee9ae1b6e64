#pragma once
// Playable: a Sample as the mixer reads it, at the output rate, planar (one contiguous array
// per channel) and stored as 16-bit integers with one scale per sample. A full keyboard streams
// 168 voices' data through the cache every block; at 2 bytes a value instead of 4 the mixer
// moves half the memory, and the banks are 16-bit recordings to begin with. The scale maps the
// sample's own peak to full range, so quiet samples keep their resolution.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvale::audio {

struct Playable {
    std::vector<std::int16_t> planes; // left plane, then the right plane for stereo
    std::size_t frames = 0;
    int channels = 1;   // 1 or 2 (samples with more are reduced to their first two)
    float scale = 1.0f; // value = stored integer x scale
    const std::int16_t* left() const { return planes.data(); }
    const std::int16_t* right() const { return planes.data() + (channels == 2 ? frames : 0); }
};

} // namespace tonvale::audio
