/*
 * Ties one slider to its value label and a callback. Code that moves the slider leaves the
 * reporting to the slider's change event, which reaches _on_changed; that rewrites the label and
 * passes the value on with the row's ID. init must run before autoSet or changeManualSet, which
 * use the slider without a null check.
 */
#include "recording/ReverbSettingScrollbarBehaviour.h"

#include "platform/scene/Image.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "recording/IReverbSettingScrollbarCallback.h"

#include <cstdio>

using tonvale::scene::Image;
using tonvale::scene::Slider;
using tonvale::scene::Text;

float ReverbSettingScrollbarBehaviour::Value() const {
    return slider ? slider->value() : 0.0f;
}

void ReverbSettingScrollbarBehaviour::setValue(float value) {
    if (slider)
        slider->setValue(value);
}

void ReverbSettingScrollbarBehaviour::init(std::int32_t id, const std::string& name,
                                           bool isWholeNumber, float min, float max,
                                           float initValue,
                                           IReverbSettingScrollbarCallback* callback_) {
    // ID and callback are stored before the slider is touched, so events fired during the setup
    // below already carry this row's id.
    ID = id;
    gameObject().requireComponent<Text>().setText(name);
    callback = callback_;
    slider = &gameObject().child(0).requireComponent<Slider>();
    // Each of these may move the value and fire the change event; the value set last is the
    // one asked for, so the callback ends up hearing it (rounded on a whole-number row).
    slider->setWholeNumbers(isWholeNumber);
    slider->setMinValue(min);
    slider->setMaxValue(max);
    slider->setValue(initValue);
    // A slider already standing at initValue has no change to report, so the label is written here
    // directly.
    showValue(initValue);
}

void ReverbSettingScrollbarBehaviour::autoSet(float value) {
    slider->setInteractable(false);
    setFill(ColorLocked);
    slider->setValue(value);
}

void ReverbSettingScrollbarBehaviour::changeManualSet() {
    slider->setInteractable(true);
    setFill(ColorOn);
}

void ReverbSettingScrollbarBehaviour::_on_changed(float value) {
    showValue(value);
    // The slider's own value is preferred; the event's argument serves only while no slider is
    // bound.
    if (callback)
        callback->_on_Value_changed(ID, slider ? slider->value() : value);
}

std::string ReverbSettingScrollbarBehaviour::formatValue(float value) {
    // A whole-number row rounds -0.4 to -0; it reads as 0 mB.
    if (value == 0.0f)
        value = 0.0f;
    // The assignment above also turns -0.0 into +0.0, since the two compare equal. With %.7g, 0.50
    // reads "0.5" and 12345678 turns to exponent form, "1.234568e+07", well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(value));
    return text;
}

void ReverbSettingScrollbarBehaviour::setFill(const tonvale::scene::Color& color) {
    gameObject().child(0).child(1).child(0).requireComponent<Image>().setColor(color);
}

void ReverbSettingScrollbarBehaviour::showValue(float value) {
    gameObject().child(1).requireComponent<Text>().setText(formatValue(value));
}
