#pragma once
// WavWriter: writes captured output as a 16-bit PCM WAV file (44-byte header), atomically.

#include <span>
#include <string>

namespace tonvale::app {

// `interleaved` holds frames of `channels` floats in -1..1 (values beyond are clipped, NaN is
// silence, an incomplete last frame is dropped); `rate` in Hz. False when the file could not be
// written.
bool writeWav16(const std::string& path, std::span<const float> interleaved, int channels,
                int rate);

} // namespace tonvale::app
