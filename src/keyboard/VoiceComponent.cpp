/*
 * Forwards each call to one engine voice behind a null check, so callers need no check of their
 * own when there is no audio engine.
 */
#include "keyboard/VoiceComponent.h"

#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"

namespace {
std::shared_ptr<tonvale::audio::Voice> engineVoice() {
    tonvale::audio::AudioEngine* engine = tonvale::platform().audio;
    return engine ? engine->createVoice() : nullptr;
}
// sample() returns a reference, so the empty answer needs an object that outlives the call.
const tonvale::audio::SamplePtr NO_SAMPLE;
} // namespace

VoiceComponent::VoiceComponent() : voice_(engineVoice()) {}

VoiceComponent::VoiceComponent(std::shared_ptr<tonvale::audio::Voice> voice)
    : voice_(std::move(voice)) {}

// Takes a new voice rather than sharing the pointer, and copies no playing state: a clone of a
// sounding component starts silent. If either side lacks a voice, nothing is carried over.
VoiceComponent::VoiceComponent(const VoiceComponent& other)
    : Component(other), voice_(engineVoice()) {
    if (voice_ && other.voice_) {
        voice_->setSample(other.voice_->sample());
        voice_->setVolume(other.voice_->volume());
    }
}

// The voice is held by shared pointer and may outlive this component, so it is stopped explicitly.
VoiceComponent::~VoiceComponent() {
    if (voice_)
        voice_->stop();
}

std::unique_ptr<tonvale::scene::Component> VoiceComponent::clone() const {
    return std::make_unique<VoiceComponent>(*this);
}

void VoiceComponent::setSample(tonvale::audio::SamplePtr sample) {
    if (voice_)
        voice_->setSample(std::move(sample));
}

const tonvale::audio::SamplePtr& VoiceComponent::sample() const {
    return voice_ ? voice_->sample() : NO_SAMPLE;
}

void VoiceComponent::setVolume(float volume) {
    if (voice_)
        voice_->setVolume(volume);
}

float VoiceComponent::volume() const {
    return voice_ ? voice_->volume() : 0.0f;
}

void VoiceComponent::play() {
    if (voice_)
        voice_->play();
}

void VoiceComponent::pause() {
    if (voice_)
        voice_->pause();
}

void VoiceComponent::stop() {
    if (voice_)
        voice_->stop();
}

bool VoiceComponent::isPlaying() const {
    return voice_ && voice_->isPlaying();
}
