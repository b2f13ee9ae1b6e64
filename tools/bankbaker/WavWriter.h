#pragma once

#include <filesystem>
#include <vector>

namespace tonvale::bankbaker {

// Writes `samples` (-1..1, clamped) as a one-channel 16-bit PCM WAV with the plain 44-byte
// header. Written to a temporary file and renamed, so a file that exists is always complete.
// Throws std::runtime_error when the file cannot be written.
void writeMonoWav16(const std::filesystem::path& path, const std::vector<float>& samples,
                    int sampleRate);

} // namespace tonvale::bankbaker
