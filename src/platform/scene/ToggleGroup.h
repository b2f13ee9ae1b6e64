#pragma once
// ToggleGroup: makes its member toggles exclusive. Unless switching off is allowed, the member
// that is on stays on until another one turns on (clicks and setIsOn(false) alike).

#include "platform/scene/Component.h"

#include <vector>

namespace tonvale::scene {

class Toggle;

class ToggleGroup : public Component {
  public:
    ToggleGroup() = default;
    explicit ToggleGroup(bool allowSwitchOff) : allowSwitchOff_(allowSwitchOff) {}
    // A copy has no members; toggles cloned with it join it through their clone hook.
    ToggleGroup(const ToggleGroup& o) : Component(o), allowSwitchOff_(o.allowSwitchOff_) {}
    ~ToggleGroup() override;

    // When false, the member that is on cannot be clicked off.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void setAllowSwitchOff(bool on) { allowSwitchOff_ = on; }

    const std::vector<Toggle*>& toggles() const { return toggles_; }
    bool anyTogglesOn() const;
    // The first member that is on, or null.
    Toggle* activeToggle() const;
    // Switches every member off (each firing its event).
    void setAllTogglesOff();

    // Membership, kept by Toggle::setGroup().
    void registerToggle(Toggle& t);
    void unregisterToggle(Toggle& t);
    // Switches the members other than `on` off (each firing its event).
    void notifyToggleOn(Toggle& on);

  private:
    bool allowSwitchOff_ = false;
    std::vector<Toggle*> toggles_;
};

} // namespace tonvale::scene
