#pragma once
// AudioEngine: voices, the mixer and the listener's output chain in front of an output device.
//
// Main thread: create voices, attach/detach filters, apply a configuration, call update() once
// per frame. Audio thread (the device's, or the caller of ManualDevice::pump): render().
// Every path that makes sound (device, export checks, tools, benchmarks) goes through render().
//
// The output chain of a block: the voices' mix, then the attached filters in attach order,
// with the output limiter (OutputLimiter) placed right after the last effect, that is after
// the last filter that is not a tap. So a tap attached after the reverb hears the reverb and
// the limited output, frame for frame what the device plays and a capture or recording keeps;
// a tap attached before an effect hears the sound at its place, unlimited. The limiter delays
// the output by its look-ahead (outputDelayFrames(), 1.5 ms at most); a tap in front of it
// hears each frame that much earlier than the device plays it.

#include "platform/audio/AudioConfiguration.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioFilter.h"
#include "platform/audio/RenderCallback.h"
#include "platform/audio/Voice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tonvale::audio {

class MixerCore;
class OutputLimiter;

class AudioEngine final : public RenderCallback {
  public:
    struct Limits {
        int maxVoices = 512;         // slots; a voice beyond them stays silent
        int commandCapacity = 16384; // main -> audio queue; overflow waits on the main thread
        // False leaves the output limiter out (no look-ahead delay, no protection from full
        // scale): only for measuring the raw mix against the limited one.
        bool outputLimiter = true;
    };

    // Opens `device` with `config`. Throws AudioDeviceError if the device refuses it.
    explicit AudioEngine(std::unique_ptr<AudioDevice> device, AudioConfiguration config = {});
    AudioEngine(std::unique_ptr<AudioDevice> device, AudioConfiguration config, Limits limits);
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // A new voice (no sample, volume 1, stopped). The voice keeps the engine's core alive.
    std::shared_ptr<Voice> createVoice();

    // Output rate in Hz of the configuration in force.
    int outputSampleRate() const;
    int outputChannels() const;
    // The configuration in force (rate and block size as the device granted them).
    AudioConfiguration configuration() const;
    // The configuration asked for last (0 fields = defaults), for "read, change one field, apply".
    AudioConfiguration requestedConfiguration() const { return requested_; }

    // Restarts output with `config`. Every voice keeps its sample (reconverted if the rate
    // changed); playing sounds are cut. On AudioDeviceError the previous configuration is
    // reopened before the error is rethrown, so output never stays dead.
    void applyConfiguration(const AudioConfiguration& config);

    // Appends `filter` to the output chain (prepared here for the current format). Attaching a
    // filter already in the chain does nothing. Safe while the audio thread runs.
    void attachFilter(std::shared_ptr<AudioFilter> filter);
    // Removes `filter` from the chain. After the next block boundary it is not called any more;
    // the engine drops its reference on the main thread. Unknown filters are ignored.
    void detachFilter(const std::shared_ptr<AudioFilter>& filter);
    // The chain in attach order.
    std::vector<std::shared_ptr<AudioFilter>> filters() const;

    // Main thread, once per frame: passes queued commands on and frees what the audio thread
    // has finished with. Every main-thread call above does this too.
    void update();

    // The one render path: applies queued commands, mixes the voices, runs the filter chain
    // with the limiter in it and writes `frames` interleaved frames to `out`. Real-time safe.
    // Audio thread only.
    void render(float* out, int frames) noexcept override;
    // The manual pump calls this before it renders on the same thread: every queued command
    // is applied, so the first block rendered already reflects all of them.
    void beforeCallerRender(int blockFrames) override;

    AudioDevice& device() { return *device_; }
    // Frames rendered since the engine started (audio thread counter, read anywhere).
    std::uint64_t renderedFrames() const;
    // Frames by which the device's output lags the mix: the limiter's look-ahead at the
    // current rate (66 at 44100 Hz, 72 at 48000 Hz), 0 without the limiter. Main thread.
    int outputDelayFrames() const;

  private:
    void openDevice(const AudioConfiguration& config);

    std::shared_ptr<MixerCore> core_;
    std::shared_ptr<OutputLimiter> limiter_;
    std::unique_ptr<AudioDevice> device_;
    AudioConfiguration requested_;
    AudioConfiguration actual_;
};

} // namespace tonvale::audio
