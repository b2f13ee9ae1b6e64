/*
 * Keeps one reverb filter in the audio engine's chain from enable to disable. A non-null engine_
 * marks the filter as attached, so a repeated enable or detach does nothing, and the destructor
 * can detach whatever came before.
 */
#include "recording/ReverbFilterComponent.h"

#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"

ReverbFilterComponent::ReverbFilterComponent()
    : filter_(std::make_shared<tonvale::audio::ReverbFilter>()) {}

// engine_ is not copied: a copy of an attached component starts detached and joins the chain at
// its own onEnable.
ReverbFilterComponent::ReverbFilterComponent(const ReverbFilterComponent& other)
    : Component(other), filter_(std::make_shared<tonvale::audio::ReverbFilter>()) {
    // Settings first: setting them makes the filter's preset the user's own, so the preset
    // number is restored after.
    filter_->setSettings(other.filter_->settings());
    filter_->setPreset(other.filter_->preset());
}

ReverbFilterComponent::~ReverbFilterComponent() {
    detach();
}

std::unique_ptr<tonvale::scene::Component> ReverbFilterComponent::clone() const {
    return std::make_unique<ReverbFilterComponent>(*this);
}

void ReverbFilterComponent::onEnable() {
    if (engine_)
        return;
    engine_ = tonvale::platform().audio;
    if (engine_)
        engine_->attachFilter(filter_);
}

void ReverbFilterComponent::onDisable() {
    detach();
}

void ReverbFilterComponent::detach() {
    if (!engine_)
        return;
    // The engine remembered at attach is used, so the filter leaves the chain it joined.
    engine_->detachFilter(filter_);
    engine_ = nullptr;
}
