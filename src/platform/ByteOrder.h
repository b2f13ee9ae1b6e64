#pragma once
// ByteOrder: fixed-width integers to and from bytes in a stated byte order, whatever the host's.
//
// WAV files are little-endian, Standard MIDI Files big-endian. Loads read exactly the bytes
// named, so the caller checks the bounds first; appends grow a byte vector.

#include <cstdint>
#include <vector>

namespace tonvale::bytes {

constexpr std::uint16_t loadLe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
constexpr std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
constexpr std::uint16_t loadBe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}
constexpr std::uint32_t loadBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

constexpr void storeLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
inline void appendBe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
inline void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace tonvale::bytes
