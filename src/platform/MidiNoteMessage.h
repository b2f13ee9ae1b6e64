#pragma once
// MidiNoteMessage: one note-on or note-off from a MIDI controller, as it travels from a port's
// thread to the main thread. Other channel messages, system messages and running-status
// fragments carry no note and are not made into one.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tonvale {

struct MidiNoteMessage {
    int note = 0;     // 0..127
    int velocity = 0; // 1..127 for a note-on; 0 for a note-off (also a note-on at velocity 0)
    // When the message left the port, in steady-clock nanoseconds (latency measurements).
    std::int64_t receivedNs = 0;

    bool isNoteOn() const { return velocity > 0; }

    // The note message in one complete MIDI message of `size` bytes (any channel), or nullopt
    // for anything else. Any thread.
    static std::optional<MidiNoteMessage> fromBytes(const unsigned char* bytes, std::size_t size,
                                                    std::int64_t receivedNs = 0) {
        if (!bytes || size < 3)
            return std::nullopt;
        const unsigned kind = bytes[0] & 0xF0u;
        if ((kind != 0x80u && kind != 0x90u) || bytes[1] > 127 || bytes[2] > 127)
            return std::nullopt;
        MidiNoteMessage m;
        m.note = bytes[1];
        m.velocity = kind == 0x90u ? bytes[2] : 0;
        m.receivedNs = receivedNs;
        return m;
    }
};

} // namespace tonvale
