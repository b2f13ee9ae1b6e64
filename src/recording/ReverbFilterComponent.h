#pragma once
// ReverbFilterComponent: the audio engine's reverb sitting on a scene object (the one carrying
// the listener). While the component is enabled on an active object, its filter is in the
// engine's output chain, at the place of the attach: after the filters already there, before
// the ones attached later (a recorder's tap). Removing the component takes the filter out, and
// its settings go with it. Main thread only.

#include "platform/audio/ReverbFilter.h"
#include "platform/scene/Component.h"

#include <memory>

namespace tonvale::audio {
class AudioEngine;
}

class ReverbFilterComponent : public tonvale::scene::Component {
  public:
    // A filter with the engine's default parameters. Without an engine on the platform the
    // filter is kept but never runs.
    ReverbFilterComponent();
    // A copy gets a filter of its own with the same preset and parameters.
    ReverbFilterComponent(const ReverbFilterComponent& other);
    ~ReverbFilterComponent() override;

    std::unique_ptr<tonvale::scene::Component> clone() const override;

    tonvale::audio::ReverbFilter& filter() const { return *filter_; }
    // True while the filter is in the engine's output chain.
    bool attached() const { return engine_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

  private:
    void detach();

    std::shared_ptr<tonvale::audio::ReverbFilter> filter_;
    tonvale::audio::AudioEngine* engine_ = nullptr; // the engine holding the filter, if any
};
