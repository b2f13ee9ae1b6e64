#pragma once
// ReverbSettings: the 14 I3DL2-style reverb parameters, in the order of the panel's rows.
// Levels in millibels (mB, hundredths of a dB; -10000 is silence), times in seconds,
// references in Hz, diffusion and density in percent.

#include <array>
#include <string_view>

namespace tonvale::audio {

enum class ReverbParameter : int {
    DryLevel = 0,     // mB, -10000..0
    Room,             // mB, -10000..0: everything reflected
    RoomHF,           // mB, -10000..0: reflected level above HFReference
    RoomLF,           // mB, -10000..0: reflected level below LFReference
    DecayTime,        // s, 0.1..20: late decay to -60 dB at low/mid frequencies
    DecayHFRatio,     // 0.1..2: decay time at HFReference / DecayTime
    ReflectionsLevel, // mB, -10000..1000: early reflections, on top of Room
    ReflectionsDelay, // s, 0..0.3: direct sound to first reflection
    ReverbLevel,      // mB, -10000..2000: late reverb, on top of Room
    ReverbDelay,      // s, 0..0.1: first reflection to late reverb
    HFReference,      // Hz, 1000..20000
    LFReference,      // Hz, 20..1000
    Diffusion,        // %, 0..100: echo density of the late part
    Density,          // %, 0..100: modal density of the late part
};

inline constexpr int REVERB_PARAMETER_COUNT = 14;

struct ReverbSettings {
    std::array<float, REVERB_PARAMETER_COUNT> values{};

    float get(ReverbParameter p) const { return values[static_cast<int>(p)]; }
    void set(ReverbParameter p, float v) { values[static_cast<int>(p)] = v; }
    bool operator==(const ReverbSettings&) const = default;

    // Range of a parameter (inclusive).
    static float minimum(ReverbParameter p);
    static float maximum(ReverbParameter p);
    // Short English name of a parameter ("Dry Level", "Room HF", ...).
    static std::string_view name(ReverbParameter p);
    // `value` limited to the parameter's range (NaN becomes the minimum).
    static float clamp(ReverbParameter p, float value);

    // A new filter's settings: a plain room (dry 0, room 0, decay 1 s, reflections off, late
    // reverb 0 mB after 40 ms, HF reference 5000 Hz, LF reference 250 Hz, diffusion and
    // density 100 %).
    static ReverbSettings defaults();
};

} // namespace tonvale::audio
