#include "platform/audio/WavDecoder.h"

#include "platform/audio/AudioError.h"

#include <cstring>

namespace tonvale::audio {

namespace {

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

[[noreturn]] void fail(const std::string& name, const std::string& why) {
    throw AudioFormatError("'" + name + "' is not a readable WAV file: " + why);
}

} // namespace

SamplePtr WavDecoder::decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    const std::uint8_t* b = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        fail(name, "no RIFF/WAVE header");

    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint32_t chunk = u32(b + pos + 4);
        const std::uint8_t* body = b + pos + 8;
        const std::size_t avail = size - (pos + 8);
        if (std::memcmp(b + pos, "fmt ", 4) == 0) {
            if (chunk < 16 || avail < 16)
                fail(name, "fmt chunk too short");
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (format == FORMAT_EXTENSIBLE && chunk >= 26 && avail >= 26)
                format = u16(body + 24);
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            data = body;
            dataSize = std::min<std::size_t>(chunk, avail); // a cut file keeps what it has
            break;
        }
        const std::size_t next = pos + 8 + std::size_t(chunk) + (chunk & 1u);
        if (next <= pos)
            break;
        pos = next;
    }
    if (format == 0)
        fail(name, "no fmt chunk");
    if (!data)
        fail(name, "no data chunk");
    if (channels == 0)
        fail(name, "zero channels");
    if (rate == 0 || rate > 1000000)
        fail(name, "sample rate " + std::to_string(rate));
    const bool pcm = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == FORMAT_FLOAT && (bits == 32 || bits == 64);
    if (!pcm && !flt)
        fail(name, "format " + std::to_string(format) + " with " + std::to_string(bits) +
                       " bits is not PCM or float");

    const std::size_t width = bits / 8;
    const std::size_t frames = dataSize / (width * channels);
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = data + i * width;
        float v = 0.0f;
        if (flt && bits == 32) {
            std::memcpy(&v, p, 4);
        } else if (flt) {
            double d;
            std::memcpy(&d, p, 8);
            v = float(d);
        } else if (bits == 8) {
            v = (float(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = float(std::int16_t(u16(p))) / 32768.0f;
        } else if (bits == 24) {
            std::int32_t s = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                          std::uint32_t(p[2]) << 24) >>
                             8;
            v = float(s) / 8388608.0f;
        } else {
            v = float(double(std::int32_t(u32(p))) / 2147483648.0);
        }
        out[i] = v;
    }
    return Sample::fromFloats(name, std::move(out), channels, int(rate));
}

} // namespace tonvale::audio
