#pragma once
// SdlAudioDevice: the SDL2 output back end. It negotiates a float format (stereo, the asked
// rate, 256 / 1024 frames or SDL's default block) and calls the engine's render from SDL's
// audio thread; nothing else happens in its callback.

#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <string>

namespace tonvale::audio {

class SdlAudioDevice final : public AudioDevice {
  public:
    // deviceName: an SDL output device name, empty for the system default.
    explicit SdlAudioDevice(std::string deviceName = {});
    // Block size in frames when the configuration asks for none.
    static constexpr int DEFAULT_BUFFER_FRAMES = 512;
    ~SdlAudioDevice() override;

    // Opens SDL output (initialising SDL's audio subsystem on first use). A rate of 0 takes
    // SDL's preferred rate (48000 Hz when it has none); a block of 0 takes SDL's default. The
    // configuration returned is what SDL granted; SDL converts if the hardware differs.
    // Throws AudioDeviceError with SDL's message when it cannot open.
    AudioConfiguration open(const AudioConfiguration& requested, RenderCallback& source) override;
    void close() override;
    bool isOpen() const override { return deviceId_ != 0; }

    // Name of the SDL audio driver in use ("pulseaudio", "dummy", ...), empty when closed.
    std::string driverName() const;

  private:
    static void callback(void* user, std::uint8_t* stream, int length) noexcept;

    std::string deviceName_;
    std::uint32_t deviceId_ = 0;
    RenderCallback* source_ = nullptr;
    int channels_ = 2;
    bool ownsSubsystem_ = false;
};

} // namespace tonvale::audio
