/*
 * Opens an SDL output device and feeds it from a RenderCallback on SDL's audio thread. open closes
 * an earlier device, settles the format, stores the source and channel count for the callback, and
 * unpauses last. close stops the callback before it clears the source, and both open and the
 * destructor rely on that order. The caller must keep the source alive until the device is closed.
 */
#include "platform/desktop/SdlAudioDevice.h"

#include "platform/audio/AudioError.h"

#include <SDL.h>

#include <string>

namespace tonvale::audio {

SdlAudioDevice::SdlAudioDevice(std::string deviceName) : deviceName_(std::move(deviceName)) {}

SdlAudioDevice::~SdlAudioDevice() {
    close();
    if (ownsSubsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioConfiguration SdlAudioDevice::open(const AudioConfiguration& requested,
                                        RenderCallback& source) {
    close();
    if (requested.channels != 1 && requested.channels != 2)
        throw AudioDeviceError("SDL audio: unsupported channel count " +
                               std::to_string(requested.channels));
    // Ownership is recorded only when this object started the subsystem, so the destructor does
    // not shut down audio that was already running.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw AudioDeviceError(std::string("SDL audio: cannot start the audio subsystem: ") +
                                   SDL_GetError());
        ownsSubsystem_ = true;
    }

    SDL_AudioSpec want{};
    int rate = requested.sampleRate;
    if (rate == 0) {
        SDL_AudioSpec preferred{};
        char* name = nullptr;
        if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0 && preferred.freq > 0)
            rate = preferred.freq;
        SDL_free(name);
        if (rate <= 0)
            rate = 48000;
    }
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(requested.channels);
    // With no size asked for, this platform's default block is 512 frames (about 12 ms at
    // 44.1 kHz): SDL's own default (2048 or more) is a delay a player hears between finger and
    // sound. SDL may still change it where the device insists.
    want.samples = Uint16(requested.bufferFrames > 0 ? requested.bufferFrames : DEFAULT_BUFFER_FRAMES);
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;

    // The audio thread reads both fields without a lock, so they are set before the device is
    // unpaused.
    source_ = &source;
    channels_ = requested.channels;
    SDL_AudioSpec got{};
    // Only the block size may differ from the request, and only when none was asked for. SDL
    // converts rate, format and channels itself, so the callback can count on floats in the
    // requested channel count.
    const int allowed = requested.bufferFrames == 0 ? SDL_AUDIO_ALLOW_SAMPLES_CHANGE : 0;
    deviceId_ = SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &want,
                                    &got, allowed);
    if (deviceId_ == 0) {
        source_ = nullptr;
        throw AudioDeviceError(
            "SDL audio: cannot open " +
            (deviceName_.empty() ? std::string("the default device") : "'" + deviceName_ + "'") +
            " at " + std::to_string(rate) + " Hz, " + std::to_string(requested.channels) +
            " channels, " + std::to_string(requested.bufferFrames) + " frames: " + SDL_GetError());
    }
    AudioConfiguration granted = requested;
    granted.sampleRate = got.freq;
    granted.bufferFrames = got.samples;
    granted.channels = got.channels;
    // SDL opens devices paused. From here render may run on the audio thread, even before the
    // caller has the returned configuration.
    SDL_PauseAudioDevice(deviceId_, 0);
    return granted;
}

void SdlAudioDevice::close() {
    if (deviceId_ != 0) {
        // Returns once the callback has finished its last block.
        SDL_CloseAudioDevice(deviceId_);
        deviceId_ = 0;
    }
    source_ = nullptr;
}

std::string SdlAudioDevice::driverName() const {
    if (deviceId_ == 0)
        return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void SdlAudioDevice::callback(void* user, std::uint8_t* stream, int length) noexcept {
    auto* self = static_cast<SdlAudioDevice*>(user);
    // SDL gives the length in bytes: 4096 bytes in stereo are 4096 / (4 * 2) = 512 frames.
    const int frames = length / int(sizeof(float) * self->channels_);
    self->source_->render(reinterpret_cast<float*>(stream), frames);
}

} // namespace tonvale::audio
