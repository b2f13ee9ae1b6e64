#pragma once
// AudioDevice: an output back end. It negotiates the format and calls RenderCallback::render;
// it holds no mixing logic of its own (the SDL back end, the manual pump).

#include "platform/audio/AudioConfiguration.h"
#include "platform/audio/RenderCallback.h"

namespace tonvale::audio {

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // Main thread. Starts output with `requested`, pulling blocks from `source` until close().
    // Returns the configuration in force (actual rate and block size, never 0). Throws
    // AudioDeviceError when the device cannot run that configuration; the device is then closed.
    virtual AudioConfiguration open(const AudioConfiguration& requested,
                                    RenderCallback& source) = 0;

    // Main thread. Stops output; once it returns, `source` is not called any more. Idempotent.
    virtual void close() = 0;

    // True while open.
    virtual bool isOpen() const = 0;
};

} // namespace tonvale::audio
