/*
 * Turns main-thread calls into numbered commands for one mixer slot and answers state questions
 * without waiting for the audio thread. Each command takes a new sequence number, remembered in
 * lastSeq_, and expected_ holds the state it should lead to. readBack() trusts the slot's
 * published state only when its number equals lastSeq_. Without a slot, the sample and volume are
 * still remembered but nothing is sent.
 */
#include "platform/audio/Voice.h"

#include "platform/audio/MixerCore.h"

#include <algorithm>
#include <cmath>

namespace tonvale::audio {

using Type = MixerCore::Command::Type;

Voice::Voice(std::shared_ptr<MixerCore> core)
    : core_(std::move(core)), slot_(core_->acquireSlot(this)) {
    if (slot_ >= 0)
        lastSeq_ = core_->lastSeq(slot_); // the previous owner's reset may be queued
}

Voice::~Voice() {
    if (slot_ >= 0)
        core_->releaseSlot(slot_);
}

void Voice::setSample(SamplePtr sample) {
    sample_ = std::move(sample);
    sampleHasFrames_ = sample_ && sample_->frames() > 0;
    expected_ = Expect::Stopped;
    rebind();
}

void Voice::rebind() {
    if (slot_ < 0)
        return;
    lastSeq_ = core_->nextSeq(slot_);
    core_->sendPlayable(slot_, lastSeq_, core_->playableFor(sample_));
    // The mixer slot starts from defaults with a new sample; keep this voice's volume.
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::SetVolume, slot_, lastSeq_, volume_, nullptr});
    expected_ = Expect::Stopped;
}

void Voice::setVolume(float volume) {
    // NaN is tested first because clamp would let it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (slot_ < 0)
        return;
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::SetVolume, slot_, lastSeq_, volume_, nullptr});
}

void Voice::play() {
    if (slot_ < 0)
        return;
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::Play, slot_, lastSeq_, 0.0f, nullptr});
    // A missing or empty sample has nothing to play, so isPlaying() stays false.
    expected_ = sampleHasFrames_ ? Expect::Playing : Expect::Stopped;
}

void Voice::pause() {
    if (slot_ < 0)
        return;
    // Read before taking a new number: afterwards the slot's state would no longer match, and a
    // sample that had already ended would still look like it was playing.
    const Expect now = readBack();
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::Pause, slot_, lastSeq_, 0.0f, nullptr});
    expected_ = now == Expect::Playing ? Expect::Paused : now;
}

void Voice::resume() {
    if (slot_ < 0)
        return;
    const Expect now = readBack();
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::Resume, slot_, lastSeq_, 0.0f, nullptr});
    // Only a paused voice is expected to start playing; a stopped one stays stopped.
    expected_ = now == Expect::Paused ? Expect::Playing : now;
}

void Voice::stop() {
    if (slot_ < 0)
        return;
    lastSeq_ = core_->nextSeq(slot_);
    core_->send({Type::Stop, slot_, lastSeq_, 0.0f, nullptr});
    expected_ = Expect::Stopped;
}

Voice::Expect Voice::readBack() const {
    if (slot_ < 0)
        return Expect::Stopped;
    const std::uint64_t state = core_->slotState(slot_);
    // The low two bits hold the state code and the rest the sequence number: 22 is number 5 with
    // code 2.
    if ((state >> 2) != lastSeq_)
        return expected_; // the audio thread has not caught up yet
    switch (state & 3u) {
    case MixerCore::CODE_PLAYING:
        return Expect::Playing;
    case MixerCore::CODE_PAUSED:
        return Expect::Paused;
    default:
        return Expect::Stopped;
    }
}

bool Voice::isPlaying() const {
    return readBack() == Expect::Playing;
}
bool Voice::isPaused() const {
    return readBack() == Expect::Paused;
}

} // namespace tonvale::audio
