/*
 * Serialises a Score into the bytes of a MIDI file. writeSmf() emits the header, then gathers the
 * events of each track in any convenient order and hands them to appendTrack(), which sorts them,
 * turns absolute ticks into delta times and adds the chunk header. Sorting by tick, order and key
 * is what puts note-offs ahead of note-ons, so the code that collects events need not care about
 * order.
 */
#include "SmfWriter.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

namespace songc {
namespace {

// One message at an absolute tick. The bytes include the status byte but not the delta time, which
// is known only after sorting.
struct Event {
    std::int64_t tick;
    int order; // 0 meta, 1 note-off, 2 note-on: the order of events at one tick
    int key;   // pitch, to make the order total
    std::vector<std::uint8_t> bytes;
};

// Splits the value into 7-bit groups, lowest first, then writes them in reverse; all but the last
// byte written have the high bit set. 480 becomes 0x83 0x60. Ten bytes hold any 64-bit value.
void putVarLen(std::vector<std::uint8_t>& out, std::uint64_t value) {
    std::uint8_t buffer[10];
    int n = 0;
    buffer[n++] = value & 0x7F;
    while (value >>= 7)
        buffer[n++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    while (n > 0)
        out.push_back(buffer[--n]);
}

Event meta(std::int64_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    Event e{tick, 0, 0, {0xFF, type}};
    putVarLen(e.bytes, data.size());
    e.bytes.insert(e.bytes.end(), data.begin(), data.end());
    return e;
}

Event trackName(const std::string& name) {
    return meta(0, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
}

void appendTrack(std::vector<std::uint8_t>& file, std::vector<Event> events, std::int64_t end) {
    // Events with equal keys keep their order of insertion, so the title stays ahead of the time
    // signature at tick 0.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.tick, a.order, a.key) < std::tie(b.tick, b.order, b.key);
    });
    std::vector<std::uint8_t> body;
    std::int64_t now = 0;
    for (const Event& e : events) {
        // The sort keeps this difference from going negative, provided the ticks start at 0 or
        // later.
        putVarLen(body, static_cast<std::uint64_t>(e.tick - now));
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        now = e.tick;
    }
    // The end-of-track event falls on the song's end, so a closing rest still counts in the
    // track's length.
    putVarLen(body, static_cast<std::uint64_t>(std::max<std::int64_t>(0, end - now)));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    tonvale::bytes::appendBe32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
}

} // namespace

std::vector<std::uint8_t> writeSmf(const Score& score) {
    // The top bit of this 16-bit field would select SMPTE time instead of ticks per quarter.
    if (score.ppq < 1 || score.ppq > 0x7FFF)
        throw std::invalid_argument("ticks per quarter out of range");
    // Header length 6, format 1, three tracks. The track count must match the appendTrack() calls
    // below.
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3};
    tonvale::bytes::appendBe16(file, static_cast<std::uint16_t>(score.ppq));

    // The file stores the denominator as an exponent of two: 8 gives 3.
    int denominatorPower = 0;
    while ((1 << denominatorPower) < score.denominator)
        ++denominatorPower;
    std::vector<Event> conductor = {trackName(score.title)};
    conductor.push_back(
        meta(0, 0x58, {std::uint8_t(score.numerator), std::uint8_t(denominatorPower), 24, 8}));
    for (const ScoreTempo& t : score.tempos) {
        // Tempo takes three bytes, highest first: 500000 is written as 07 A1 20.
        const auto us = static_cast<std::uint32_t>(t.microsPerQuarter);
        conductor.push_back(
            meta(t.tick, 0x51, {std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)}));
    }
    appendTrack(file, conductor, score.endTick);

    static const char* NAMES[2] = {"Right hand", "Left hand"};
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<Event> events = {trackName(NAMES[channel])};
        // Program 12, a marimba in the General MIDI set, for anyone who plays the file elsewhere.
        events.push_back({0, 0, -1, {std::uint8_t(0xC0 | channel), 12}});
        for (const ScoreNote& n : score.notes) {
            if (n.channel != channel)
                continue;
            events.push_back(
                {n.start,
                 2,
                 n.pitch,
                 {std::uint8_t(0x90 | channel), std::uint8_t(n.pitch), std::uint8_t(n.velocity)}});
            events.push_back({n.start + n.length,
                              1,
                              n.pitch,
                              {std::uint8_t(0x80 | channel), std::uint8_t(n.pitch), 64}});
        }
        appendTrack(file, events, score.endTick);
    }
    return file;
}

} // namespace songc
