#pragma once
// WavUtility: the writer and reader of the app's WAV files.
//
// The writer turns one-channel float samples into the byte image of a 16-bit PCM WAV file with
// the canonical 44-byte header and nothing else, and can store that image under a time-stamped
// name. The reader turns a WAV file's bytes back into an audio engine sample; it reads the header
// at fixed offsets and never touches a byte outside the buffer it is given.
//
// Index: writer (FromMonoAudioClip and its pieces), reader (ToAudioClip and the converters),
// format-code names. The data folders, the local clock and the debug log come from
// tonvale::platform().
// Everything here is static, keeps no state, and runs on the main thread. Errors are exceptions:
// std::overflow_error for a value or size that does not fit, std::runtime_error for malformed
// input, std::system_error for file-system failures.

#include "platform/LocalDateTime.h"
#include "platform/audio/Sample.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class WavUtility {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // The in-memory byte stream the writer appends to.
    using MemoryStream = std::vector<std::uint8_t>;

    static constexpr int BlockSize_16Bit = 2; // bytes per 16-bit sample

    // ---- writer ---------------------------------------------------------------------------

    // Builds the file image of `datas` (one channel, nominally -1..1) at `frequency` Hz. When
    // `saveAsFile` is set, stores it as "{base}/{dirname}/{yyMMdd-HHmmss-fff}[_{extendName}].wav"
    // (base = `dirBase`, or the private data folder when `dirBase` is null), creating missing
    // folders, and puts that path into `filepath`; otherwise sets `filepath` to null.
    // Returns the whole image in every case.
    static Bytes FromMonoAudioClip(std::span<const float> datas, int frequency,
                                   std::optional<std::string>& filepath, bool saveAsFile,
                                   const std::string& dirname,
                                   const std::optional<std::string>& dirBase,
                                   const std::optional<std::string>& extendName);

    // Appends "RIFF", fileSize - 8 and "WAVE"; returns the bytes appended (12).
    static int WriteFileHeader(MemoryStream& stream, int fileSize);
    // Appends the 24-byte "fmt " chunk for PCM; returns the bytes appended (24).
    static int WriteFileFormat(MemoryStream& stream, int channels, int sampleRate,
                               std::uint16_t bitDepth);
    // Appends "data", its size and the 16-bit samples of `data` (bitDepth is not consulted);
    // returns the bytes appended (8 + 2 * data.size()).
    static int WriteFileData(MemoryStream& stream, std::span<const float> data,
                             std::uint16_t bitDepth);
    // Appends `bytes` whole; `tag` only names the field. Returns bytes.size().
    static int WriteBytesToMemoryStream(MemoryStream& stream, std::span<const std::uint8_t> bytes,
                                        const std::string& tag);
    // Each value times 32767, rounded half to even, as little-endian int16. A result outside
    // -32768..32767 (or NaN) throws std::overflow_error; there is no clamping.
    static Bytes ConvertAudioClipDataToInt16ByteArray(std::span<const float> data);

    // The save time stamp "yyMMdd-HHmmss-fff" of a local date and time.
    static std::string TimeStamp(const tonvale::LocalDateTime& when);

    // ---- reader ---------------------------------------------------------------------------

    // Reads a file kept under the private data folder or the installed data folder as a sample
    // named "wav". Any other path logs a warning and gives null.
    static tonvale::audio::SamplePtr ToAudioClip(const std::string& filePath);
    // Decodes a WAV image by the header at fixed offsets; the data chunk is taken to follow the
    // "fmt " chunk directly. `offsetSamples` has no effect. Throws std::runtime_error for an
    // unsupported bit depth ("<depth> bit depth is not supported.") and for sizes that are
    // negative or reach past the end of `fileBytes`.
    static tonvale::audio::SamplePtr ToAudioClip(std::span<const std::uint8_t> fileBytes,
                                                 int offsetSamples, const std::string& name);

    // Converters: `headerOffset` is the position of the data chunk's size field, which they read
    // themselves (so `dataSize` has no effect). Values come out in -1..1 (8-bit: -128/127..1).
    static std::vector<float>
    Convert8BitByteArrayToAudioClipData(std::span<const std::uint8_t> source, int headerOffset,
                                        int dataSize);
    static std::vector<float>
    Convert16BitByteArrayToAudioClipData(std::span<const std::uint8_t> source, int headerOffset,
                                         int dataSize);
    static std::vector<float>
    Convert24BitByteArrayToAudioClipData(std::span<const std::uint8_t> source, int headerOffset,
                                         int dataSize);
    static std::vector<float>
    Convert32BitByteArrayToAudioClipData(std::span<const std::uint8_t> source, int headerOffset,
                                         int dataSize);

    // "PCM", "ADPCM", "IEEE", "μ-law", "WaveFormatExtensable"; "" (with a logged warning) for
    // any other code.
    static std::string FormatCode(std::uint16_t code);
};
