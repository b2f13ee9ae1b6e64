#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tonvale::bankbaker {

namespace {

void put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

} // namespace

void writeMonoWav16(const std::filesystem::path& path, const std::vector<float>& samples,
                    int sampleRate) {
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    std::string file;
    file.reserve(44 + dataBytes);
    file += "RIFF";
    put32(file, 36 + dataBytes);
    file += "WAVEfmt ";
    put32(file, 16);
    put16(file, 1); // PCM
    put16(file, 1); // one channel
    put32(file, std::uint32_t(sampleRate));
    put32(file, std::uint32_t(sampleRate) * 2);
    put16(file, 2);
    put16(file, 16);
    file += "data";
    put32(file, dataBytes);
    for (float v : samples) {
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put16(file, std::uint16_t(std::int16_t(q)));
    }

    const std::filesystem::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("cannot rename to " + path.string() + ": " + ec.message());
    }
}

} // namespace tonvale::bankbaker
