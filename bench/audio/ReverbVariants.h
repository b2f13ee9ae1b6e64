#pragma once
// The reverb builds bench_reverb_versions compares. Each build other than the library's is a
// copy of ReverbFilter.cpp (this tree's, or one from the history) compiled with its classes
// renamed, together with ReverbVariant.cpp, which adds it here before main.

#include "platform/audio/AudioFilter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvale::audio::bench {

struct ReverbVariant {
    std::string name;
    int order; // where it is listed
    // A new reverb on the preset given by number (ReverbFilter::setPreset).
    std::function<std::unique_ptr<AudioFilter>(int preset)> make;
};

inline std::vector<ReverbVariant>& reverbVariants() {
    static std::vector<ReverbVariant> variants;
    return variants;
}

inline bool addReverbVariant(ReverbVariant v) {
    reverbVariants().push_back(std::move(v));
    return true;
}

} // namespace tonvale::audio::bench
