/*
 * Works on a list of toggles it does not own and switches them through Toggle::setIsOn(), so their
 * own rules and events apply.
 */
#include "platform/scene/ToggleGroup.h"

#include "platform/scene/Toggle.h"

#include <algorithm>

namespace tonvale::scene {

ToggleGroup::~ToggleGroup() {
    // Clears the back pointers, so a toggle that outlives the group does not unregister from it
    // later.
    for (Toggle* t : toggles_)
        t->forgetGroup();
}

bool ToggleGroup::anyTogglesOn() const {
    return activeToggle() != nullptr;
}

Toggle* ToggleGroup::activeToggle() const {
    for (Toggle* t : toggles_) {
        if (t->isOn())
            return t;
    }
    return nullptr;
}

void ToggleGroup::setAllTogglesOff() {
    bool oldAllow = allowSwitchOff_;
    // Toggle::apply() refuses to switch off the last member that is on unless this flag is set.
    allowSwitchOff_ = true;
    auto members = toggles_; // listeners may change membership
    for (Toggle* t : members)
        t->setIsOn(false);
    allowSwitchOff_ = oldAllow;
}

void ToggleGroup::registerToggle(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end())
        toggles_.push_back(&t);
}

void ToggleGroup::unregisterToggle(Toggle& t) {
    std::erase(toggles_, &t);
}

void ToggleGroup::notifyToggleOn(Toggle& on) {
    auto members = toggles_; // listeners may change membership
    for (Toggle* t : members) {
        if (t != &on && t->isOn())
            t->setIsOn(false);
    }
}

} // namespace tonvale::scene
