#pragma once
// VoiceComponent: an audio voice attached to a scene object (a bar has four, the player console
// one). It owns one Voice of the app's audio engine; a clone gets a voice of its own holding
// the same sample and volume, so cloned bars never share a playing slot. Main thread only.

#include "platform/audio/Voice.h"
#include "platform/scene/Component.h"

#include <memory>

class VoiceComponent : public tonvale::scene::Component {
  public:
    // A voice of the platform's audio engine; none when the platform has no engine (then every
    // operation does nothing and isPlaying() is false).
    VoiceComponent();
    explicit VoiceComponent(std::shared_ptr<tonvale::audio::Voice> voice);
    VoiceComponent(const VoiceComponent& other);
    ~VoiceComponent() override;

    std::unique_ptr<tonvale::scene::Component> clone() const override;

    tonvale::audio::Voice* voice() const { return voice_.get(); }

    void setSample(tonvale::audio::SamplePtr sample);
    // The sample given last (nullptr when none).
    const tonvale::audio::SamplePtr& sample() const;
    // Volume 0..1.
    void setVolume(float volume);
    float volume() const;
    // Plays from the first frame (also while sounding).
    void play();
    void pause();
    void stop();
    bool isPlaying() const;

  private:
    std::shared_ptr<tonvale::audio::Voice> voice_;
};
