#pragma once
// SliderTranspose: the transposition slider. It offers the shifts (in whole semitones) that keep
// every note of the prepared song on the keyboard, shows the shift on its label and hands it to
// the song engine. Main thread only.

#include "platform/scene/Behaviour.h"

namespace tonvale::scene {
class Slider;
class Text;
} // namespace tonvale::scene

class SliderTranspose : public tonvale::scene::Behaviour {
  public:
    SliderTranspose() = default;
    // A copy binds its slider and label again at its own init.
    SliderTranspose(const SliderTranspose& other) : Behaviour(other) {}

    tonvale::scene::Slider* slider = nullptr;      // on the same object
    tonvale::scene::Text* textTranspose = nullptr; // child 2

    // After every song preparation: range transposeMin..transposeMax semitones, at 0.
    void init(int transposeMin, int transposeMax);
    // The slider's value-changed callback.
    void _on_Slider_changed(float value);
};
