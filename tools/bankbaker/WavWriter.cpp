/*
 * Builds the whole WAV image in memory, header first and then the samples, and hands it to the
 * atomic writer in one piece.
 */
#include "WavWriter.h"

#include "platform/AtomicFile.h"
#include "platform/WavFormat.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tonvale::bankbaker {

void writeMonoWav16(const std::filesystem::path& path, const std::vector<float>& samples,
                    int sampleRate) {
    // A WAV header's RIFF size is a 32-bit count covering 36 header bytes plus the data, so at two
    // bytes a sample the limit is 2147483629 samples. Checking first keeps the cast below from
    // wrapping.
    if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - 36) / 2)
        throw std::runtime_error("too many samples for one WAV file: " + path.string());
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    wav::Format format;
    format.sampleRate = std::uint32_t(sampleRate);
    std::vector<std::uint8_t> file;
    file.reserve(wav::CANONICAL_HEADER_BYTES + dataBytes);
    wav::appendCanonicalHeader(file, format, dataBytes);
    wav::appendPcm16(file, samples, wav::Rounding::HalfAwayFromZero);
    if (!files::writeFileAtomic(path.string(), file))
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 std::generic_category().message(errno));
}

} // namespace tonvale::bankbaker
