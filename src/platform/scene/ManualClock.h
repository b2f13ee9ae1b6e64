#pragma once
// ManualClock: a clock stepped by hand; step() is called before each Scene::update().

#include "platform/scene/Clock.h"

namespace tonvale::scene {

class ManualClock : public Clock {
  public:
    // frameSeconds: the step used by step() without argument (default 1/60 s).
    explicit ManualClock(float frameSeconds = 1.0f / 60.0f) : frame_(frameSeconds) {}

    double timeSinceStart() const override { return time_; }
    float deltaTime() const override { return delta_; }

    // Advance one frame of `seconds` (>= 0); deltaTime() becomes `seconds`.
    void step(float seconds) {
        delta_ = seconds < 0.0f ? 0.0f : seconds;
        time_ += delta_;
    }
    // Advance one frame of the default step.
    void step() { step(frame_); }
    float frameSeconds() const { return frame_; }

  private:
    float frame_;
    double time_ = 0.0;
    float delta_ = 0.0f;
};

} // namespace tonvale::scene
