/*
 * Reports enabled changes and destruction through the owner when there is one, so an unattached
 * component can be changed or freed alone.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SceneObject.h"

#include <typeinfo>

namespace tonvale::scene {

// The owner, live and destroyed flags and life token keep their defaults; a copy never shares the
// original's token.
Component::Component(const Component& other)
    : cloner_(other.cloner_), enabled_(other.enabled_), wantsTick_(other.wantsTick_),
      traits_(other.traits_) {}

Component::~Component() {
    if (owner_)
        owner_->scene().componentGone(*this);
}

Scene& Component::scene() const {
    return owner_->scene();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (owner_)
        owner_->refreshComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

std::unique_ptr<Component> Component::clone() const {
    if (!cloner_) {
        throw SceneError(std::string("component ") + typeid(*this).name() +
                         " cannot be copied; override clone()");
    }
    return cloner_(*this);
}

std::weak_ptr<void> Component::lifeToken() const {
    // Made on first request, so components nobody tracks weakly allocate nothing.
    if (!life_)
        life_ = std::make_shared<int>(0);
    return life_;
}

} // namespace tonvale::scene
