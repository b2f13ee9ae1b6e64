/*
 * Checks that the sizes fit the WAV header's fields, builds the whole file in memory and writes it
 * in one atomic step.
 */
#include "WavWriter.h"

#include "platform/AtomicFile.h"
#include "platform/WavFormat.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tonvale::app {

bool writeWav16(const std::string& path, std::span<const float> interleaved, int channels,
                int rate) {
    // At two bytes a sample, 32767 channels make a 65534-byte frame, which still fits the 16-bit
    // block-align field.
    if (channels < 1 || channels > std::numeric_limits<std::uint16_t>::max() / 2 || rate < 1)
        return false;
    const std::size_t values = interleaved.size() / std::size_t(channels) * std::size_t(channels);
    const std::uint64_t dataBytes = std::uint64_t(values) * 2;
    // The RIFF size field leaves out the file's first 8 bytes, hence 36 and not 44.
    if (dataBytes + 36 > std::numeric_limits<std::uint32_t>::max())
        return false;

    wav::Format format;
    format.channels = std::uint16_t(channels);
    format.sampleRate = std::uint32_t(rate);
    std::vector<std::uint8_t> out;
    out.reserve(wav::CANONICAL_HEADER_BYTES + dataBytes);
    wav::appendCanonicalHeader(out, format, std::uint32_t(dataBytes));
    wav::appendPcm16(out, interleaved.first(values), wav::Rounding::HalfToEven);
    return files::writeFileAtomic(path, out);
}

} // namespace tonvale::app
