/*
 * Limits, names and starting values of the reverb parameters, held in one table that every lookup
 * reaches through the same index-limiting helper.
 */
#include "platform/audio/ReverbSettings.h"

#include <algorithm>
#include <cmath>

namespace tonvale::audio {

namespace {

struct Range {
    float min, max;
    std::string_view name;
};

// Rows are matched to ReverbParameter by position alone, so both must change together; a row left
// out still compiles and shifts the later ones.
constexpr Range RANGES[REVERB_PARAMETER_COUNT] = {
    {-10000.0f, 0.0f, "Dry Level"},
    {-10000.0f, 0.0f, "Room"},
    {-10000.0f, 0.0f, "Room HF"},
    {-10000.0f, 0.0f, "Room LF"},
    {0.1f, 20.0f, "Decay Time"},
    {0.1f, 2.0f, "Decay HF Ratio"},
    {-10000.0f, 1000.0f, "Reflections Level"},
    {0.0f, 0.3f, "Reflections Delay"},
    {-10000.0f, 2000.0f, "Reverb Level"},
    {0.0f, 0.1f, "Reverb Delay"},
    {1000.0f, 20000.0f, "HF Reference"},
    {20.0f, 1000.0f, "LF Reference"},
    {0.0f, 100.0f, "Diffusion"},
    {0.0f, 100.0f, "Density"},
};

const Range& rangeOf(ReverbParameter p) {
    // An out-of-range enum value reads the first or last row instead of running past the table.
    const int i = std::clamp(static_cast<int>(p), 0, REVERB_PARAMETER_COUNT - 1);
    return RANGES[i];
}

} // namespace

float ReverbSettings::minimum(ReverbParameter p) {
    return rangeOf(p).min;
}
float ReverbSettings::maximum(ReverbParameter p) {
    return rangeOf(p).max;
}
std::string_view ReverbSettings::name(ReverbParameter p) {
    return rangeOf(p).name;
}

float ReverbSettings::clamp(ReverbParameter p, float value) {
    const Range& r = rangeOf(p);
    // NaN compares false with both limits, so std::clamp would pass it through. Otherwise a
    // DecayTime of 25 gives 20.
    if (std::isnan(value))
        return r.min;
    return std::clamp(value, r.min, r.max);
}

ReverbSettings ReverbSettings::defaults() {
    // Positional as well, and not run through clamp(), so each number must already lie within its
    // row's range.
    return ReverbSettings{{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, -10000.0f, 0.0f, 0.0f, 0.04f,
                           5000.0f, 250.0f, 100.0f, 100.0f}};
}

} // namespace tonvale::audio
