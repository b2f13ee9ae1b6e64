#pragma once
// NoteFraction: a note's length as a fraction of a whole note, kept as the two integers the
// song preparation divides itself (in single precision), so nothing is rounded here.

#include <cstdint>

namespace tonvale::midi {

struct NoteFraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1; // > 0

    friend bool operator==(const NoteFraction&, const NoteFraction&) = default;
};

} // namespace tonvale::midi
