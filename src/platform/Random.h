#pragma once
// randomRange: the app's shared random generator, a uniform whole number in min..max - 1.
// Tests replace the draw with platform().random to make chance decisions deterministic.

#include "platform/Platform.h"

#include <random>

namespace tonvale {

// A uniform whole number with min <= r < max; min when max <= min. Main thread only.
inline int randomRange(int min, int max) {
    if (max <= min)
        return min;
    if (platform().random)
        return platform().random(min, max);
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(min, max - 1)(generator);
}

} // namespace tonvale
