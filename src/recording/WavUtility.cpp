#include "recording/WavUtility.h"

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/WavFormat.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// ---- checked conversions and bounded reads -------------------------------------------------

std::uint16_t toUInt16Checked(long long value, const char* what) {
    if (value < 0 || value > std::numeric_limits<std::uint16_t>::max())
        throw std::overflow_error(std::string("WAV ") + what + " " + std::to_string(value) +
                                  " does not fit in 16 bits");
    return static_cast<std::uint16_t>(value);
}

std::int32_t toInt32Checked(long long value, const char* what) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error(std::string("WAV ") + what + " " + std::to_string(value) +
                                  " does not fit in 32 bits");
    return static_cast<std::int32_t>(value);
}

// Every read goes through here, so no byte outside `bytes` is ever touched.
void requireBytes(std::span<const std::uint8_t> bytes, long long offset, long long count,
                  const char* what) {
    if (offset < 0 || count < 0 || offset + count > static_cast<long long>(bytes.size()))
        throw std::runtime_error(std::string("WAV ") + what + " at offset " +
                                 std::to_string(offset) + " (" + std::to_string(count) +
                                 " bytes) reaches past the end of the " +
                                 std::to_string(bytes.size()) + "-byte file");
}

std::int32_t readInt32(std::span<const std::uint8_t> bytes, long long offset, const char* what) {
    requireBytes(bytes, offset, 4, what);
    return static_cast<std::int32_t>(tonvale::bytes::loadLe32(bytes.data() + offset));
}

std::uint16_t readUInt16(std::span<const std::uint8_t> bytes, long long offset, const char* what) {
    requireBytes(bytes, offset, 2, what);
    return tonvale::bytes::loadLe16(bytes.data() + offset);
}

// The data chunk's size D at `headerOffset`, checked against the bytes that follow it.
// Returns a pointer to the first sample byte.
const std::uint8_t* dataChunk(std::span<const std::uint8_t> source, int headerOffset,
                              std::int32_t& dataSize) {
    dataSize = readInt32(source, headerOffset, "data size");
    if (dataSize < 0)
        throw std::runtime_error("WAV data size " + std::to_string(dataSize) + " is negative");
    requireBytes(source, static_cast<long long>(headerOffset) + 4, dataSize, "data chunk");
    return source.data() + headerOffset + 4;
}

// ---- files -----------------------------------------------------------------------------------

// True when `path` names something inside `folder`, compared component by component after
// making both absolute and resolving "." and ".." by the text alone, so "/data/../etc" or
// "/data2" never pass for "/data". Symbolic links are not followed: a folder inside the data
// folder may be a link to another disk, and the recordings saved through it must read back.
bool isInsideFolder(const fs::path& path, const std::string& folder) {
    if (folder.empty())
        return false;
    std::error_code ec;
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        return false;
    const fs::path target = fs::absolute(path, ec).lexically_normal();
    if (ec)
        return false;
    auto b = base.begin(), t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (b->empty() && std::next(b) == base.end())
            break; // trailing separator
        if (t == target.end() || *t != *b)
            return false;
    }
    return t != target.end() && !t->empty();
}

void logWarning(const std::string& text) {
    tonvale::files::debugLog(text);
}

// The data chunk is taken to follow the "fmt " chunk directly, which holds for every file the
// app writes. Files from other tools may put chunks in between ("fact", "LIST"); when the bytes
// at the fixed position do not say "data", walk the chunks from there and use a "data" chunk
// found further on. Without one, the fixed position stands.
long long findDataSizeOffset(std::span<const std::uint8_t> bytes, long long fixed) {
    if (const auto data =
            tonvale::wav::findChunk(bytes, static_cast<std::size_t>(fixed - 4), "data"))
        return static_cast<long long>(data->offset) + 4;
    return fixed;
}

} // namespace

// ---- writer --------------------------------------------------------------------------------

WavUtility::Bytes WavUtility::FromMonoAudioClip(std::span<const float> datas, int frequency,
                                                std::optional<std::string>& filepath,
                                                bool saveAsFile, const std::string& dirname,
                                                const std::optional<std::string>& dirBase,
                                                const std::optional<std::string>& extendName) {
    MemoryStream stream;
    const long long fileSize = static_cast<long long>(datas.size()) * BlockSize_16Bit + 44;
    // Sizes are signed 32-bit: more than 1,073,741,801 values cannot be described, so refuse
    // them before any work rather than write a header that lies.
    const std::int32_t checkedSize = toInt32Checked(fileSize, "file size");
    stream.reserve(static_cast<std::size_t>(fileSize));
    WriteFileHeader(stream, checkedSize);
    WriteFileFormat(stream, 1, frequency, 16);
    WriteFileData(stream, datas, 16);
    Bytes image = std::move(stream);

    if (!saveAsFile) {
        filepath.reset();
        return image;
    }
    // Only null means "the private data folder"; an empty string is a base folder of its own.
    std::string base;
    if (dirBase) {
        base = *dirBase;
    } else {
        base = tonvale::platform().dataDir;
        if (base.empty())
            throw std::runtime_error("the private data folder is not set");
    }
    const std::string stamp = TimeStamp(tonvale::files::localNow());
    std::string path = base + "/" + dirname + "/" + stamp;
    if (extendName)
        path += "_" + *extendName;
    path += ".wav";

    const fs::path file(path);
    fs::create_directories(file.parent_path()); // throws std::filesystem_error on failure
    // Through a temporary file and a rename: a reader never finds a half-written WAV.
    if (!tonvale::files::writeFileAtomic(path, image.data(), image.size()))
        throw std::system_error(errno, std::generic_category(), "cannot write " + path);
    filepath = path;
    return image;
}

int WavUtility::WriteFileHeader(MemoryStream& stream, int fileSize) {
    const auto before = stream.size();
    const std::int32_t chunkSize =
        toInt32Checked(static_cast<long long>(fileSize) - 8, "chunk size");
    tonvale::wav::appendRiffHeader(stream, static_cast<std::uint32_t>(chunkSize));
    return static_cast<int>(stream.size() - before);
}

int WavUtility::WriteFileFormat(MemoryStream& stream, int channels, int sampleRate,
                                std::uint16_t bitDepth) {
    const auto before = stream.size();
    const long long bytesPerSample = bitDepth / 8;
    const long long byteRate = static_cast<long long>(sampleRate) * channels * bytesPerSample;
    const long long blockAlign = static_cast<long long>(channels) * bytesPerSample;
    tonvale::wav::Format format;
    format.code = tonvale::wav::FORMAT_PCM;
    format.channels = toUInt16Checked(channels, "channel count");
    format.sampleRate = static_cast<std::uint32_t>(sampleRate);
    format.bitsPerSample = bitDepth;
    // Both fit their fields once checked, so the format block's own arithmetic gives them.
    toInt32Checked(byteRate, "byte rate");
    toUInt16Checked(blockAlign, "block alignment");
    tonvale::wav::appendFmtChunk(stream, format);
    return static_cast<int>(stream.size() - before);
}

int WavUtility::WriteFileData(MemoryStream& stream, std::span<const float> data,
                              [[maybe_unused]] std::uint16_t bitDepth) {
    const auto before = stream.size();
    const long long dataSize = static_cast<long long>(data.size()) * BlockSize_16Bit;
    const std::int32_t size = toInt32Checked(dataSize, "data size");
    tonvale::wav::appendDataChunkHeader(stream, static_cast<std::uint32_t>(size));
    // Encoded straight into the stream: a song's export is tens of megabytes, and a second copy
    // of it would cost as much time and memory as the encoding.
    const std::size_t at = stream.size();
    stream.resize(at + static_cast<std::size_t>(dataSize));
    const std::size_t unfit = tonvale::wav::encodePcm16Unlimited(data, stream.data() + at);
    if (unfit < data.size()) {
        stream.resize(before);
        throw std::overflow_error("WAV sample " + std::to_string(data[unfit]) + " at index " +
                                  std::to_string(unfit) + " overflows 16 bits");
    }
    return static_cast<int>(stream.size() - before);
}

int WavUtility::WriteBytesToMemoryStream(MemoryStream& stream, std::span<const std::uint8_t> bytes,
                                         [[maybe_unused]] const std::string& tag) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    return static_cast<int>(bytes.size());
}

WavUtility::Bytes WavUtility::ConvertAudioClipDataToInt16ByteArray(std::span<const float> data) {
    // No limiting here: both callers clamp to -1..1 first, and a value that still does not fit
    // is a fault to report, not to hide.
    Bytes out(data.size() * BlockSize_16Bit);
    const std::size_t unfit = tonvale::wav::encodePcm16Unlimited(data, out.data());
    if (unfit < data.size())
        throw std::overflow_error("WAV sample " + std::to_string(data[unfit]) + " at index " +
                                  std::to_string(unfit) + " overflows 16 bits");
    return out;
}

std::string WavUtility::TimeStamp(const tonvale::LocalDateTime& when) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d-%03d", when.year % 100, when.month,
                  when.day, when.hour, when.minute, when.second, when.millisecond);
    return text;
}

// ---- reader --------------------------------------------------------------------------------

tonvale::audio::SamplePtr WavUtility::ToAudioClip(const std::string& filePath) {
    if (!isInsideFolder(filePath, tonvale::platform().dataDir) &&
        !isInsideFolder(filePath, tonvale::platform().assetsDir)) {
        logWarning("WavUtility: only files kept under the app's data folders can be loaded: " +
                   filePath);
        return nullptr;
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "cannot open " + filePath);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::system_error(errno, std::generic_category(), "cannot read " + filePath);
    return ToAudioClip(bytes, 0, "wav");
}

tonvale::audio::SamplePtr WavUtility::ToAudioClip(std::span<const std::uint8_t> fileBytes,
                                                  [[maybe_unused]] int offsetSamples,
                                                  const std::string& name) {
    const std::int32_t subchunk = readInt32(fileBytes, 16, "fmt chunk size");
    const std::uint16_t code = readUInt16(fileBytes, 20, "format code");
    FormatCode(code); // only for its warning; the bit depth selects the decoding
    const std::uint16_t channels = readUInt16(fileBytes, 22, "channel count");
    const std::int32_t sampleRate = readInt32(fileBytes, 24, "sample rate");
    const std::uint16_t bitDepth = readUInt16(fileBytes, 34, "bit depth");
    using Converter = std::vector<float> (*)(std::span<const std::uint8_t>, int, int);
    Converter convert = nullptr;
    switch (bitDepth) {
    case 8:
        convert = Convert8BitByteArrayToAudioClipData;
        break;
    case 16:
        convert = Convert16BitByteArrayToAudioClipData;
        break;
    case 24:
        convert = Convert24BitByteArrayToAudioClipData;
        break;
    case 32:
        convert = Convert32BitByteArrayToAudioClipData;
        break;
    default:
        throw std::runtime_error(std::to_string(bitDepth) + " bit depth is not supported.");
    }
    if (subchunk < 0)
        throw std::runtime_error("WAV fmt chunk size " + std::to_string(subchunk) + " is negative");
    const long long headerOffset =
        findDataSizeOffset(fileBytes, static_cast<long long>(subchunk) + 24);
    requireBytes(fileBytes, headerOffset, 4, "data size");
    if (headerOffset > std::numeric_limits<int>::max())
        throw std::runtime_error("WAV data chunk lies beyond 2 GB");
    std::vector<float> data = convert(fileBytes, static_cast<int>(headerOffset), 0);
    if (channels < 1)
        throw std::runtime_error("WAV header has no channels");
    if (sampleRate < 1)
        throw std::runtime_error("WAV sample rate " + std::to_string(sampleRate) +
                                 " is not positive");
    return tonvale::audio::Sample::fromFloats(name, std::move(data), channels, sampleRate);
}

std::vector<float>
WavUtility::Convert8BitByteArrayToAudioClipData(std::span<const std::uint8_t> source,
                                                int headerOffset, [[maybe_unused]] int dataSize) {
    std::int32_t size = 0;
    const std::uint8_t* p = dataChunk(source, headerOffset, size);
    std::vector<float> out(static_cast<std::size_t>(size));
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<float>(static_cast<int>(p[k]) - 128) / 127.0f;
    return out;
}

std::vector<float>
WavUtility::Convert16BitByteArrayToAudioClipData(std::span<const std::uint8_t> source,
                                                 int headerOffset, [[maybe_unused]] int dataSize) {
    std::int32_t size = 0;
    const std::uint8_t* p = dataChunk(source, headerOffset, size);
    std::vector<float> out(static_cast<std::size_t>(size / 2));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto v = static_cast<std::int16_t>(tonvale::bytes::loadLe16(p + 2 * k));
        out[k] = static_cast<float>(v) / 32767.0f;
    }
    return out;
}

std::vector<float>
WavUtility::Convert24BitByteArrayToAudioClipData(std::span<const std::uint8_t> source,
                                                 int headerOffset, [[maybe_unused]] int dataSize) {
    std::int32_t size = 0;
    const std::uint8_t* p = dataChunk(source, headerOffset, size);
    std::vector<float> out(static_cast<std::size_t>(size / 3));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint32_t u = std::uint32_t(p[3 * k]) << 8 | std::uint32_t(p[3 * k + 1]) << 16 |
                                std::uint32_t(p[3 * k + 2]) << 24;
        out[k] = static_cast<float>(static_cast<std::int32_t>(u)) * 0x1p-31f;
    }
    return out;
}

std::vector<float>
WavUtility::Convert32BitByteArrayToAudioClipData(std::span<const std::uint8_t> source,
                                                 int headerOffset, [[maybe_unused]] int dataSize) {
    std::int32_t size = 0;
    const std::uint8_t* p = dataChunk(source, headerOffset, size);
    std::vector<float> out(static_cast<std::size_t>(size / 4));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint32_t u = tonvale::bytes::loadLe32(p + 4 * k);
        out[k] = static_cast<float>(static_cast<std::int32_t>(u)) * 0x1p-31f;
    }
    return out;
}

std::string WavUtility::FormatCode(std::uint16_t code) {
    switch (code) {
    case 1:
        return "PCM";
    case 2:
        return "ADPCM";
    case 3:
        return "IEEE";
    case 7:
        return "μ-law";
    case 0xFFFE:
        return "WaveFormatExtensable";
    default:
        logWarning("Unknown wav code format:" + std::to_string(code));
        return "";
    }
}
