/*
 * Joins an output device to a mixer core that does the actual mixing. Main-thread calls go to the
 * core, while the device pulls finished blocks from the same core through render(). The core must
 * therefore exist before the device is opened, and the two must agree on rate and channels before
 * output is kept. One member holds the configuration asked for, zeros included, and another the
 * one granted; both change only after a successful open.
 */
#include "platform/audio/AudioEngine.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/MixerCore.h"
#include "platform/audio/OutputLimiter.h"

#include <string>

namespace tonvale::audio {

namespace {

// Runs before the device is touched, so a configuration refused here leaves output that is already
// running undisturbed.
void check(const AudioConfiguration& c) {
    if (c.channels != 1 && c.channels != 2)
        throw AudioDeviceError("unsupported output channel count " + std::to_string(c.channels) +
                               " (1 or 2)");
    if (c.sampleRate != 0 && (c.sampleRate < 8000 || c.sampleRate > 192000))
        throw AudioDeviceError("unsupported output rate " + std::to_string(c.sampleRate) +
                               " Hz (8000..192000, or 0 for the device's own)");
    if (c.bufferFrames != 0 && (c.bufferFrames < 16 || c.bufferFrames > 8192))
        throw AudioDeviceError("unsupported buffer size " + std::to_string(c.bufferFrames) +
                               " frames (16..8192, or 0 for the platform default)");
}

} // namespace

AudioEngine::AudioEngine(std::unique_ptr<AudioDevice> device, AudioConfiguration config)
    : AudioEngine(std::move(device), config, Limits{}) {}

AudioEngine::AudioEngine(std::unique_ptr<AudioDevice> device, AudioConfiguration config,
                         Limits limits)
    : device_(std::move(device)) {
    if (!device_)
        throw AudioDeviceError("no output device given");
    check(config);
    // With rate 0 the device's choice is not known yet, so the core starts at 48000 and
    // openDevice() corrects it if another rate is granted.
    core_ = std::make_shared<MixerCore>(limits.maxVoices, limits.commandCapacity,
                                        config.sampleRate > 0 ? config.sampleRate : 48000,
                                        config.channels);
    if (limits.outputLimiter) {
        // Kept here as well as in the core, so that outputDelayFrames() can ask it for its delay.
        limiter_ = std::make_shared<OutputLimiter>();
        core_->setLimiter(limiter_);
    }
    openDevice(config);
    requested_ = config;
}

AudioEngine::~AudioEngine() {
    if (device_)
        device_->close();
    // Voices may outlive the engine; with the device closed nothing renders any more, so the
    // queue can be settled here and the rest freed with the last voice.
    core_->applyPendingNow(MixerCore::MAX_BLOCK);
}

void AudioEngine::openDevice(const AudioConfiguration& config) {
    // A device opened at another rate than the core's would render before the core knows:
    // open, close at once if the rate differs, fix the format, then open for real.
    AudioConfiguration granted = device_->open(config, *this);
    // Asked for rate 0 with the core at 48000, a device granting 44100 is closed, the core is set
    // to 44100, and the second open asks for 44100 outright.
    if (granted.sampleRate != core_->sampleRate() || granted.channels != core_->channels()) {
        device_->close();
        core_->setFormat(granted.sampleRate, granted.channels);
        granted = device_->open(granted, *this);
        if (granted.sampleRate != core_->sampleRate() || granted.channels != core_->channels()) {
            device_->close();
            throw AudioDeviceError("the output device changed its format between two opens");
        }
    }
    actual_ = granted;
}

std::shared_ptr<Voice> AudioEngine::createVoice() {
    return std::make_shared<Voice>(core_);
}

int AudioEngine::outputSampleRate() const {
    return actual_.sampleRate;
}
int AudioEngine::outputChannels() const {
    return actual_.channels;
}
AudioConfiguration AudioEngine::configuration() const {
    return actual_;
}

void AudioEngine::applyConfiguration(const AudioConfiguration& config) {
    check(config);
    // Still holds any zeros, so falling back lets the device choose its own defaults again.
    const AudioConfiguration previous = requested_;
    device_->close();
    // The device is closed, so no render() competes with this thread for the queue.
    core_->applyPendingNow(MixerCore::MAX_BLOCK);
    try {
        openDevice(config);
        // Reached only when the open succeeded; after a failure the old request stays on record,
        // matching what is reopened below.
        requested_ = config;
    } catch (const AudioDeviceError&) {
        openDevice(previous); // if this throws too, there is no output to keep
        throw;
    }
}

void AudioEngine::attachFilter(std::shared_ptr<AudioFilter> filter) {
    core_->attach(std::move(filter));
}
void AudioEngine::detachFilter(const std::shared_ptr<AudioFilter>& filter) {
    core_->detach(filter);
}
std::vector<std::shared_ptr<AudioFilter>> AudioEngine::filters() const {
    return core_->filters();
}

void AudioEngine::update() {
    core_->housekeeping();
}
void AudioEngine::beforeCallerRender(int blockFrames) {
    core_->applyPendingNow(blockFrames);
}

void AudioEngine::render(float* out, int frames) noexcept {
    core_->render(out, frames);
}

std::uint64_t AudioEngine::renderedFrames() const {
    return core_->renderedFrames();
}

int AudioEngine::outputDelayFrames() const {
    return limiter_ ? limiter_->delayFrames() : 0;
}

} // namespace tonvale::audio
