#pragma once
// MidiReader: reads Standard MIDI Files (formats 0, 1 and 2) into a MidiFile.
//
// What real files need and get: running status, kept across meta and system exclusive events;
// note-on with velocity 0 as note-off; meta and system exclusive events skipped by their
// lengths; unknown chunks skipped; a missing end-of-track event and fewer track chunks than the
// header declares tolerated. At most the declared number of tracks is read, and a second "MThd"
// header ends the file: what follows (stray bytes, a chunk cut short, extra track chunks, a
// second copy of the whole file) is not read. Format 2 tracks play one after another: each
// starts where the previous one ended.
//
// Pairing: a note-off ends the earliest still-sounding note of its pitch and channel in its
// track that started before it, or else one that started at its very tick; a note still
// sounding at the end of its track ends there.
//
// Anything else malformed or cut short throws MidiError naming the fault, the byte offset and
// the track. Work and memory are linear in the file's size; the only allocations are the note
// vector (and a buffer to merge tracks), the tempo changes and two scratch vectors.

#include "platform/midi/MidiFile.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>

namespace tonvale::midi {

class MidiReader {
  public:
    // Largest stream read(std::istream&) accepts; no real song comes near it.
    static constexpr std::size_t MAX_STREAM_BYTES = std::size_t(64) << 20;

    // Reads a whole file held in memory. Throws MidiError.
    static MidiFile read(std::span<const std::uint8_t> bytes);
    // Reads the rest of the stream (at most MAX_STREAM_BYTES) as one file. Throws MidiError.
    static MidiFile read(std::istream& in);
};

} // namespace tonvale::midi
