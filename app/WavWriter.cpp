#include "WavWriter.h"

#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tonvale::app {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t((v >> (8 * i)) & 0xff));
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool writeWav16(const std::string& path, std::span<const float> interleaved, int channels,
                int rate) {
    if (channels < 1 || rate < 1)
        return false;
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    const std::uint64_t dataBytes = std::uint64_t(frames) * channels * 2;
    if (dataBytes + 36 > std::numeric_limits<std::uint32_t>::max())
        return false;

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, std::uint32_t(36 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, std::uint16_t(channels));
    put32(out, std::uint32_t(rate));
    put32(out, std::uint32_t(rate * channels * 2));
    put16(out, std::uint16_t(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, std::uint32_t(dataBytes));
    for (std::size_t i = 0; i < frames * std::size_t(channels); ++i) {
        float v = interleaved[i];
        if (!std::isfinite(v))
            v = 0.0f;
        v = std::clamp(v, -1.0f, 1.0f);
        put16(out, std::uint16_t(std::int16_t(std::lrint(v * 32767.0f))));
    }
    return files::writeFileAtomic(path, out);
}

} // namespace tonvale::app
