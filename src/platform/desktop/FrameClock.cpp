#include "platform/desktop/FrameClock.h"

#include <algorithm>

namespace tonvale::desktop {

FrameClock::FrameClock() : start_(std::chrono::steady_clock::now()) {}

double FrameClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void FrameClock::beginFrame() {
    const double t = now();
    // Time since start stays real; only the step handed to the scene is capped.
    delta_ = std::clamp(float(t - time_), 0.0f, MAX_DELTA);
    time_ = t;
}

} // namespace tonvale::desktop
