#pragma once
// WavFormat: the RIFF/WAVE layout, shared by everything that writes or reads WAV files (the
// recorder and export, the capture of the app's output, the sample-bank baker, the sample
// decoder).
//
// Index: format block, header building, 16-bit PCM encoding, chunk walk and parsing.
// Header-only and free of platform services, so the build tools use it too. No state; any
// thread.

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tonvale::wav {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// "RIFF" header (12) + "fmt " chunk (8 + 16) + "data" chunk header (8).
constexpr std::size_t CANONICAL_HEADER_BYTES = 44;

// ---- format block ------------------------------------------------------------------------

struct Format {
    std::uint16_t code = FORMAT_PCM;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100; // Hz
    std::uint16_t bitsPerSample = 16;

    // Bytes per frame. Wraps like the 16-bit field it fills; callers check the range.
    std::uint16_t blockAlign() const { return std::uint16_t(channels * (bitsPerSample / 8)); }
    // Bytes per second, modulo 2^32 like the field it fills.
    std::uint32_t byteRate() const { return sampleRate * blockAlign(); }
};

// ---- header building ---------------------------------------------------------------------

inline void appendId(Bytes& out, const char (&id)[5]) {
    out.insert(out.end(), id, id + 4);
}

// "RIFF", `riffSize` (the file's size minus 8) and "WAVE": 12 bytes.
inline void appendRiffHeader(Bytes& out, std::uint32_t riffSize) {
    appendId(out, "RIFF");
    bytes::appendLe32(out, riffSize);
    appendId(out, "WAVE");
}

// The "fmt " chunk with the plain 16-byte format block: 24 bytes.
inline void appendFmtChunk(Bytes& out, const Format& f) {
    appendId(out, "fmt ");
    bytes::appendLe32(out, 16);
    bytes::appendLe16(out, f.code);
    bytes::appendLe16(out, f.channels);
    bytes::appendLe32(out, f.sampleRate);
    bytes::appendLe32(out, f.byteRate());
    bytes::appendLe16(out, f.blockAlign());
    bytes::appendLe16(out, f.bitsPerSample);
}

// "data" and `dataBytes`: 8 bytes, the samples follow.
inline void appendDataChunkHeader(Bytes& out, std::uint32_t dataBytes) {
    appendId(out, "data");
    bytes::appendLe32(out, dataBytes);
}

// The canonical 44-byte header for `dataBytes` bytes of samples; `dataBytes` + 36 must fit in
// 32 bits and be even (no pad byte is written).
inline void appendCanonicalHeader(Bytes& out, const Format& f, std::uint32_t dataBytes) {
    appendRiffHeader(out, dataBytes + 36);
    appendFmtChunk(out, f);
    appendDataChunkHeader(out, dataBytes);
}

// ---- 16-bit PCM encoding -----------------------------------------------------------------
// A value v becomes the 16-bit code nearest to v x 32767 (the product in single precision),
// stored little-endian, 2 bytes per value.

// How a product exactly halfway between two codes is rounded. The app's files round halves to
// even; the sample banks were baked rounding them away from zero and keep that, so that a bake
// gives the very bytes it always gave.
enum class Rounding { HalfToEven, HalfAwayFromZero };

namespace detail {
// Adding and removing 1.5 x 2^23 rounds a float of magnitude below 2^22 to the nearest
// integer, halves to even, in the default rounding mode. It needs no library call and no
// branch, so the loops vectorise and stay fast for minutes of audio.
constexpr float ROUND_HALF_EVEN = 12582912.0f;
} // namespace detail

// Values are first limited to -1..1 (NaN counts as 0), so full scale is +-32767 and -32768
// never occurs. `out` holds 2 x values.size() bytes.
inline void encodePcm16(std::span<const float> values, std::uint8_t* out, Rounding rounding) {
    if (rounding == Rounding::HalfToEven) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float v = values[i] == values[i] ? std::clamp(values[i], -1.0f, 1.0f) : 0.0f;
            const float scaled = v * 32767.0f;
            const auto code =
                std::int32_t((scaled + detail::ROUND_HALF_EVEN) - detail::ROUND_HALF_EVEN);
            bytes::storeLe16(out + 2 * i, std::uint16_t(code));
        }
    } else {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float v = values[i] == values[i] ? std::clamp(values[i], -1.0f, 1.0f) : 0.0f;
            bytes::storeLe16(out + 2 * i, std::uint16_t(std::lround(v * 32767.0f)));
        }
    }
}

// Appends the codes of `values` (limited as above) to `out`.
inline void appendPcm16(Bytes& out, std::span<const float> values, Rounding rounding) {
    const std::size_t at = out.size();
    out.resize(at + 2 * values.size());
    encodePcm16(values, out.data() + at, rounding);
}

// Without the limit, halves to even: a product that rounds outside -32768..32767 (or NaN) does
// not fit. Returns the index of the first value that does not fit, or values.size() when all
// do (then `out` holds every code; otherwise its content is unspecified).
inline std::size_t encodePcm16Unlimited(std::span<const float> values, std::uint8_t* out) {
    // A product rounds into -32768..32767 exactly when it lies in [-32768.5, 32767.5) (32767.5
    // rounds to 32768, the even neighbour); NaN fails that test too.
    const float* in = values.data();
    const std::size_t n = values.size();
    std::size_t i = 0;
    bool allFit = true;
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight values a step, each through the very single-precision operations of the loop below,
    // so the codes are the same bits. The compiler leaves that loop scalar (the test and the
    // select defeat it), and minutes of audio spent most of their encoding time there.
    {
        const __m128 scale = _mm_set1_ps(32767.0f);
        const __m128 low = _mm_set1_ps(-32768.5f);
        const __m128 high = _mm_set1_ps(32767.5f);
        const __m128 round = _mm_set1_ps(detail::ROUND_HALF_EVEN);
        __m128 fit = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (; i + 8 <= n; i += 8) {
            const __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
            const __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
            // Ordered comparisons: false for NaN, as in the scalar test.
            const __m128 fitA = _mm_and_ps(_mm_cmpge_ps(a, low), _mm_cmplt_ps(a, high));
            const __m128 fitB = _mm_and_ps(_mm_cmpge_ps(b, low), _mm_cmplt_ps(b, high));
            fit = _mm_and_ps(fit, _mm_and_ps(fitA, fitB));
            // The mask leaves +0 where a value does not fit, as the select does.
            const __m128 ra = _mm_sub_ps(_mm_add_ps(_mm_and_ps(a, fitA), round), round);
            const __m128 rb = _mm_sub_ps(_mm_add_ps(_mm_and_ps(b, fitB), round), round);
            // Whole numbers within 16 bits: the truncation and the saturating pack keep them.
            const __m128i codes = _mm_packs_epi32(_mm_cvttps_epi32(ra), _mm_cvttps_epi32(rb));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), codes);
        }
        allFit = _mm_movemask_ps(fit) == 0xF;
    }
#endif
    for (; i < n; ++i) {
        const float scaled = in[i] * 32767.0f;
        const bool fits = scaled >= -32768.5f && scaled < 32767.5f;
        allFit &= fits;
        const float safe = fits ? scaled : 0.0f;
        bytes::storeLe16(out + 2 * i, std::uint16_t(std::int16_t((safe + detail::ROUND_HALF_EVEN) -
                                                                 detail::ROUND_HALF_EVEN)));
    }
    if (allFit)
        return n;
    for (std::size_t j = 0; j < n; ++j) {
        const float scaled = in[j] * 32767.0f;
        if (!(scaled >= -32768.5f && scaled < 32767.5f))
            return j;
    }
    return n;
}

// ---- chunk walk and parsing ----------------------------------------------------------------

// A file that is not a WAV file the parser reads; what() says why.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Chunk {
    std::size_t offset = 0; // of the chunk's 8-byte header in the file
    std::uint32_t size = 0; // the body's size as the header declares it
    std::size_t body() const { return offset + 8; }
};

// The first chunk called `id` whose header starts at `offset` or at a chunk boundary after it,
// walking chunk by chunk (bodies are padded to an even size). Nullopt when the walk runs off the
// end of `bytes` first. Reads only the chunk headers, all of them inside `bytes`.
inline std::optional<Chunk> findChunk(std::span<const std::uint8_t> bytes, std::size_t offset,
                                      const char (&id)[5]) {
    std::uint64_t pos = offset;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* header = bytes.data() + pos;
        const std::uint32_t size = bytes::loadLe32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return Chunk{std::size_t(pos), size};
        pos += 8 + std::uint64_t(size) + (size & 1u);
    }
    return std::nullopt;
}

struct Layout {
    Format format;              // an extensible format's code is its sub-format's
    std::size_t dataOffset = 0; // first sample byte
    std::size_t dataBytes = 0;  // the data chunk's declared size, all of it inside the file
};

// Reads the "RIFF"/"WAVE" header and finds the "fmt " and "data" chunks wherever they are in
// the chunk list. Throws FormatError when the ids are missing, a chunk is missing, the format
// block is short, or the data chunk declares more bytes than the file holds (a file cut short:
// reading what is left would make a short or empty sound with no word of the damage).
// The format's values are not checked here.
inline Layout parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw FormatError("no RIFF/WAVE header");
    const std::optional<Chunk> fmt = findChunk(bytes, 12, "fmt ");
    if (!fmt)
        throw FormatError("no fmt chunk");
    const std::size_t fmtAvailable = bytes.size() - fmt->body();
    if (fmt->size < 16 || fmtAvailable < 16)
        throw FormatError("fmt chunk too short");
    Layout layout;
    const std::uint8_t* block = bytes.data() + fmt->body();
    layout.format.code = bytes::loadLe16(block);
    layout.format.channels = bytes::loadLe16(block + 2);
    layout.format.sampleRate = bytes::loadLe32(block + 4);
    layout.format.bitsPerSample = bytes::loadLe16(block + 14);
    if (layout.format.code == FORMAT_EXTENSIBLE && fmt->size >= 26 && fmtAvailable >= 26)
        layout.format.code = bytes::loadLe16(block + 24);

    const std::optional<Chunk> data = findChunk(bytes, 12, "data");
    if (!data)
        throw FormatError("no data chunk");
    const std::size_t available = bytes.size() - data->body();
    if (data->size > available)
        throw FormatError("the data chunk declares " + std::to_string(data->size) +
                          " bytes but the file holds " + std::to_string(available) +
                          " after its header: the file is cut short");
    layout.dataOffset = data->body();
    layout.dataBytes = data->size;
    return layout;
}

} // namespace tonvale::wav
