#pragma once
// Errors reported by the audio layer. Everything else in it degrades to silence instead.

#include <stdexcept>
#include <string>

namespace tonvale::audio {

// The output device could not be opened with the requested configuration (unsupported rate,
// channel count or buffer size, or no device at all). The message says which and why.
class AudioDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Audio data could not be decoded (bad or unsupported WAV, corrupt header).
class AudioFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tonvale::audio
