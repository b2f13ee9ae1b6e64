#pragma once
// Voice: one playing slot of the mixer, driven from the main thread.
//
// Every operation is main-thread only; it is queued to the audio thread and takes effect at
// the start of the next block. State read-back (isPlaying) is exact at once: until the audio
// thread has applied the last command, the voice reports what that command will do; after,
// it reports what the mixer does (a sample reaching its end turns isPlaying false).

#include "platform/audio/Sample.h"

#include <cstdint>
#include <memory>

namespace tonvale::audio {

class MixerCore;

class Voice {
  public:
    // Use AudioEngine::createVoice(). A voice made when every slot is taken stays silent.
    explicit Voice(std::shared_ptr<MixerCore> core);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Gives the voice a sample (nullptr clears it) and stops what it played. A sample at another
    // rate than the output is converted once per Sample and shared by every voice given it; the
    // original stays as given for readers (sample()). A sample with no frames plays as silence.
    void setSample(SamplePtr sample);
    // The sample as given, at its own rate; nullptr when none.
    const SamplePtr& sample() const { return sample_; }

    // Volume 0..1 (values outside are clamped, NaN counts as 0). Changes glide over about 2 ms;
    // 0 is reached within the next block.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Plays the sample from its first frame, also while it is sounding (the old sound fades out
    // over about 2 ms under the new start).
    void play();
    // Holds the position (after a short fade); resume() continues from there.
    void pause();
    // Continues a paused voice; does nothing otherwise.
    void resume();
    // Fades out over about 2 ms and rewinds; the sample stays.
    void stop();

    // True from play() until the sample ends or stop()/pause(); false while paused.
    bool isPlaying() const;
    bool isPaused() const;

    // False when the engine had no free slot for this voice (it then never sounds).
    bool hasSlot() const { return slot_ >= 0; }

  private:
    friend class MixerCore;
    // After an output rate change: gives the slot this voice's sample again at the new rate.
    void rebind();

    enum class Expect : std::uint8_t { Stopped, Playing, Paused };
    Expect readBack() const;

    std::shared_ptr<MixerCore> core_;
    int slot_;
    SamplePtr sample_;
    bool sampleHasFrames_ = false;
    float volume_ = 1.0f;
    std::uint64_t lastSeq_ = 0; // sequence number of the last command sent to this slot
    Expect expected_ = Expect::Stopped;
};

} // namespace tonvale::audio
