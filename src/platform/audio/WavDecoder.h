#pragma once
// WavDecoder: reads RIFF/WAVE PCM (8, 16, 24, 32-bit integer, 32/64-bit float, any channel
// count) from memory into a Sample. Used for the packaged sample banks.

#include "platform/audio/Sample.h"

#include <cstdint>
#include <span>
#include <string>

namespace tonvale::audio {

class WavDecoder {
  public:
    // Decodes a whole WAV image; chunks may come in any order, unknown ones are skipped.
    // Throws AudioFormatError naming `name` and the fault when the data are not a WAV file this
    // decoder reads (no RIFF/WAVE, no fmt or data chunk, a compressed format, zero channels or
    // rate) or the file is cut short (its data chunk declares more bytes than follow). Any
    // thread: no state, no platform service.
    static SamplePtr decode(std::span<const std::uint8_t> bytes, const std::string& name);
};

} // namespace tonvale::audio
