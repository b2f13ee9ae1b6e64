/*
 * Parses a WAV image in memory, checks that its format is supported, and converts each stored
 * value to float before handing the interleaved result to Sample. Integer formats are divided by
 * half their range, so they start at -1; float formats keep their values, with 64-bit ones
 * narrowed.
 */
#include "platform/audio/WavDecoder.h"

#include "platform/ByteOrder.h"
#include "platform/WavFormat.h"
#include "platform/audio/AudioError.h"

#include <cstring>

namespace tonvale::audio {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& why) {
    throw AudioFormatError("'" + name + "' is not a readable WAV file: " + why);
}

} // namespace

SamplePtr WavDecoder::decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    wav::Layout layout;
    try {
        layout = wav::parse(bytes);
    } catch (const wav::FormatError& e) {
        // Parser errors are rethrown as AudioFormatError, so callers see one type that carries the
        // name.
        fail(name, e.what());
    }
    const wav::Format& f = layout.format;
    // Also protects the frame division below from a zero divisor.
    if (f.channels == 0)
        fail(name, "zero channels");
    // The upper limit keeps the later cast to int in range.
    if (f.sampleRate == 0 || f.sampleRate > 1000000)
        fail(name, "sample rate " + std::to_string(f.sampleRate));
    const unsigned bits = f.bitsPerSample;
    const bool pcm =
        f.code == wav::FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = f.code == wav::FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64);
    if (!pcm && !flt)
        fail(name, "format " + std::to_string(f.code) + " with " + std::to_string(bits) +
                       " bits is not PCM or float");

    const std::uint8_t* data = bytes.data() + layout.dataOffset;
    const std::size_t width = bits / 8;
    // An incomplete last frame (a data size that is no multiple of the frame) is dropped.
    const std::size_t frames = layout.dataBytes / (width * f.channels);
    std::vector<float> out(frames * f.channels);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = data + i * width;
        float v = 0.0f;
        if (flt && bits == 32) {
            // Copied bytewise because p need not be aligned for a float.
            std::memcpy(&v, p, 4);
        } else if (flt) {
            double d;
            std::memcpy(&d, p, 8);
            v = float(d);
        } else if (bits == 8) {
            // 8-bit values are unsigned around 128: 0 gives -1 and 128 gives 0.
            v = (float(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = float(std::int16_t(bytes::loadLe16(p))) / 32768.0f;
        } else if (bits == 24) {
            // The bytes fill the top of the word so that the right shift extends the sign: FF FF
            // FF becomes -1.
            std::int32_t s = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                          std::uint32_t(p[2]) << 24) >>
                             8;
            v = float(s) / 8388608.0f;
        } else {
            // Double holds 32-bit integers exactly, so rounding happens once, in the cast;
            // 2147483647 becomes 1.0.
            v = float(double(std::int32_t(bytes::loadLe32(p))) / 2147483648.0);
        }
        out[i] = v;
    }
    return Sample::fromFloats(name, std::move(out), f.channels, int(f.sampleRate));
}

} // namespace tonvale::audio
