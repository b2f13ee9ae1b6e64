#pragma once
// AudioConfiguration: the output format asked of a device and the one it actually runs.

namespace tonvale::audio {

struct AudioConfiguration {
    // Output rate in Hz, 8000..192000; 0 asks for the device's preferred rate.
    int sampleRate = 0;
    // Frames per device block (the mixer's block size), 16..8192; 0 keeps the platform default.
    int bufferFrames = 0;
    // Output channels: 2 (stereo, the product's speaker mode) or 1.
    int channels = 2;

    bool operator==(const AudioConfiguration&) const = default;
};

} // namespace tonvale::audio
