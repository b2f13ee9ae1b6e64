#include "song/SliderTranspose.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "song/SongNoteBuilder.h"

#include <sstream>
#include <string>

void SliderTranspose::init(int transposeMin, int transposeMax) {
    tonvale::scene::SceneObject& self = gameObject();
    textTranspose = self.child(2).getComponent<tonvale::scene::Text>();
    slider = self.getComponent<tonvale::scene::Slider>();
    if (slider) {
        // The range first may move the value (and tell the engine); then back to no shift.
        slider->setMinValue(float(transposeMin));
        slider->setMaxValue(float(transposeMax));
        slider->setValue(0.0f);
    }
    if (textTranspose)
        textTranspose->setText("0");
}

namespace {
// The value as a number prints: whole steps without a decimal point, "-2", "3.5".
std::string numberText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

void SliderTranspose::_on_Slider_changed(float value) {
    if (textTranspose)
        textTranspose->setText(value > 0.0f ? "+" + numberText(value) : numberText(value));
    tonvale::scene::SceneObject* camera = scene().tryFind("Main Camera");
    if (!camera)
        return;
    if (auto* builder = camera->getComponent<SongNoteBuilder>())
        builder->setTransposeTone(int(value)); // truncated toward zero
}
