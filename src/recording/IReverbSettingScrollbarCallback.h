#pragma once
// IReverbSettingScrollbarCallback: hears the value changes of the reverb panel's parameter rows.

#include <cstdint>

class IReverbSettingScrollbarCallback {
  public:
    virtual ~IReverbSettingScrollbarCallback() = default;
    // Main thread. `id` is the row's parameter id (0..13), `value` the slider's value in the
    // parameter's own unit.
    virtual void _on_Value_changed(std::int32_t id, float value) = 0;
};
