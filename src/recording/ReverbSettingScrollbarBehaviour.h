#pragma once
// ReverbSettingScrollbarBehaviour: one parameter row of the reverb panel. The row's own object
// carries its name label; child 0 the slider (its child 1 -> 0 is the fill picture); child 1 the
// value label. A row is either editable (the slider takes touches, fill ColorOn) or locked to a
// preset's value (no touches, fill black). Every real change of the slider's value, by touch or
// by code, shows in the value label and goes to the callback. Main thread only.
//
// The scene binds the slider's change event to _on_changed.

#include "platform/scene/Behaviour.h"
#include "platform/scene/Color.h"

#include <cstdint>
#include <string>

namespace tonvale::scene {
class Slider;
}
class IReverbSettingScrollbarCallback;

class ReverbSettingScrollbarBehaviour : public tonvale::scene::Behaviour {
  public:
    // Fill of an editable slider, shared by every row: (93, 41, 42, 255).
    static constexpr tonvale::scene::Color ColorOn{93.0f / 255.0f, 41.0f / 255.0f, 42.0f / 255.0f,
                                                   1.0f};
    // Fill of a slider locked to a preset.
    static constexpr tonvale::scene::Color ColorLocked{0.0f, 0.0f, 0.0f, 1.0f};

    tonvale::scene::Slider* slider = nullptr; // taken from child 0 by init
    std::int32_t ID = 0;                      // the parameter id, 0..13
    IReverbSettingScrollbarCallback* callback = nullptr;

    // The slider's value (nothing in the app reads or writes it through here).
    float Value() const;
    void setValue(float value);

    // Sets the row up: id, name label and callback; the slider from child 0; its whole-numbers
    // flag, minimum and maximum, and only then its value, so that the value lands inside the
    // new range; the value label shows initValue.
    void init(std::int32_t id, const std::string& name, bool isWholeNumber, float min, float max,
              float initValue, IReverbSettingScrollbarCallback* callback);
    // Locks the row to a preset's value: no touches, black fill, the slider at `value`.
    void autoSet(float value);
    // Unlocks the row where it stands: touches again, fill ColorOn.
    void changeManualSet();

    // The slider's change event: the value label follows, then the callback hears the value.
    void _on_changed(float value);

    // A value as the labels show it: up to 7 significant digits, whole values without a point.
    static std::string formatValue(float value);

  private:
    void setFill(const tonvale::scene::Color& color);
    void showValue(float value);
};
