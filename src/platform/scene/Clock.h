#pragma once
// Clock: the frame time source the scene reads once per frame. The desktop loop uses a real
// clock; tests use ManualClock and step frames with no sleeping.

namespace tonvale::scene {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the clock started, at the current frame.
    virtual double timeSinceStart() const = 0;
    // Seconds between the previous frame and the current one (>= 0).
    virtual float deltaTime() const = 0;
};

} // namespace tonvale::scene
