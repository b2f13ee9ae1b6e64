#pragma once
// MidiError: why and where a MIDI file was refused. The message already names both, e.g.
// "running status with no status byte before it at byte 22 in track 1".

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tonvale::midi {

class MidiError : public std::runtime_error {
  public:
    // what: the fault; offset: byte offset in the file; track: 1-based track, 0 outside tracks.
    MidiError(const std::string& what, std::size_t offset, int track)
        : std::runtime_error(compose(what, offset, track)), offset_(offset), track_(track) {}

    std::size_t offset() const { return offset_; }
    int track() const { return track_; }

  private:
    static std::string compose(const std::string& what, std::size_t offset, int track) {
        std::string text = what + " at byte " + std::to_string(offset);
        if (track > 0)
            text += " in track " + std::to_string(track);
        return text;
    }

    std::size_t offset_;
    int track_;
};

} // namespace tonvale::midi
