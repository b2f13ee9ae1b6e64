#pragma once
// ReverbPresets: the reverb's preset table (numbers 0..27) with names and values.

#include "platform/audio/ReverbSettings.h"

#include <array>
#include <string_view>

namespace tonvale::audio {

class ReverbPresets {
  public:
    static constexpr int COUNT = 28;
    static const std::array<std::string_view, COUNT>& names();
    // Values of preset 0 (off) .. 26; 27 and out-of-range numbers give the defaults.
    static ReverbSettings settings(int preset);
};

} // namespace tonvale::audio
