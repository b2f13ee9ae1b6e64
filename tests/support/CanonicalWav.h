#pragma once
// Reads a WAV file in the canonical 44-byte layout field by field, as the format's description
// gives it, independently of the app's own reader: the header's tags and data size are checked
// with gtest expectations, and the 16-bit values are returned with the fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tonvale::test {

struct CanonicalWav {
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<unsigned char> bytes; // the whole file
    std::vector<std::int16_t> values;

    // The little-endian number of `n` bytes at `at`.
    std::uint32_t le(std::size_t at, int n) const {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | bytes.at(at + std::size_t(i));
        return v;
    }
};

inline CanonicalWav readCanonicalWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    CanonicalWav w;
    w.bytes.assign(std::istreambuf_iterator<char>(in), {});
    const auto& b = w.bytes;
    EXPECT_GE(b.size(), 44u) << path;
    if (b.size() < 44)
        return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(w.le(40, 4), b.size() - 44);
    w.format = std::uint16_t(w.le(20, 2));
    w.channels = std::uint16_t(w.le(22, 2));
    w.rate = w.le(24, 4);
    w.bits = std::uint16_t(w.le(34, 2));
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        w.values.push_back(std::int16_t(w.le(i, 2)));
    return w;
}

} // namespace tonvale::test
