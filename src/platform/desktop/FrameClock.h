#pragma once
// FrameClock: the real clock of a windowed run. beginFrame() samples the monotonic clock once
// per frame, so every reader sees one time for the whole frame.

#include "platform/scene/Clock.h"

#include <chrono>

namespace tonvale::desktop {

class FrameClock : public scene::Clock {
  public:
    // The longest frame delta reported (s): after a stall (a dragged window, a debugger) the
    // scene takes one long step instead of jumping seconds at once.
    static constexpr float MAX_DELTA = 0.25f;

    FrameClock();

    double timeSinceStart() const override { return time_; }
    float deltaTime() const override { return delta_; }

    // Starts a frame: time and delta move to now.
    void beginFrame();
    // Seconds since the clock started, now (not the frame's time).
    double now() const;

  private:
    std::chrono::steady_clock::time_point start_;
    double time_ = 0.0;
    float delta_ = 0.0f;
};

} // namespace tonvale::desktop
