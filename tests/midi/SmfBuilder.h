#pragma once
// Builds Standard MIDI File bytes for the reader's tests: tracks of raw events, chunks, headers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tonvale::midi::test {

using Bytes = std::vector<std::uint8_t>;

// A track's event bytes. Every event starts with its delta time; nothing is added implicitly,
// so running status, missing end-of-track events and the like are written as they read.
class Track {
  public:
    Track& delta(std::uint32_t ticks) {
        std::uint8_t groups[4];
        int n = 0;
        do {
            groups[n++] = std::uint8_t(ticks & 0x7F);
            ticks >>= 7;
        } while (ticks != 0 && n < 4);
        for (int i = n - 1; i >= 0; --i)
            bytes_.push_back(std::uint8_t(groups[i] | (i > 0 ? 0x80 : 0)));
        return *this;
    }
    Track& raw(std::initializer_list<int> bytes) {
        for (int b : bytes)
            bytes_.push_back(std::uint8_t(b));
        return *this;
    }
    Track& on(std::uint32_t dt, int channel, int key, int velocity = 100) {
        return delta(dt).raw({0x90 | channel, key, velocity});
    }
    Track& off(std::uint32_t dt, int channel, int key) {
        return delta(dt).raw({0x80 | channel, key, 64});
    }
    Track& tempo(std::uint32_t dt, std::uint32_t microsPerQuarter) {
        return delta(dt).raw({0xFF, 0x51, 0x03, int(microsPerQuarter >> 16) & 0xFF,
                              int(microsPerQuarter >> 8) & 0xFF, int(microsPerQuarter) & 0xFF});
    }
    Track& end(std::uint32_t dt = 0) { return delta(dt).raw({0xFF, 0x2F, 0x00}); }

    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

inline void appendBe(Bytes& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline Bytes chunk(const std::string& id, const Bytes& data) {
    Bytes out(id.begin(), id.end());
    appendBe(out, std::uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes header(int format, int declaredTracks, std::uint16_t division) {
    Bytes data;
    appendBe(data, std::uint32_t(format), 2);
    appendBe(data, std::uint32_t(declaredTracks), 2);
    appendBe(data, division, 2);
    return chunk("MThd", data);
}

// A whole file: header with the given track count (-1: the number of tracks given), then one
// "MTrk" chunk per track.
inline Bytes smf(int format, std::uint16_t division, std::initializer_list<Track> tracks,
                 int declaredTracks = -1) {
    Bytes out = header(format, declaredTracks < 0 ? int(tracks.size()) : declaredTracks, division);
    for (const Track& t : tracks) {
        Bytes c = chunk("MTrk", t.bytes());
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// SMPTE division word: frames per second (24, 25, 29, 30) and ticks per frame.
inline std::uint16_t smpteDivision(int frames, int ticksPerFrame) {
    return std::uint16_t((std::uint8_t(std::int8_t(-frames)) << 8) | ticksPerFrame);
}

} // namespace tonvale::midi::test
