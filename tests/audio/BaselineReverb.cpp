// Compiled with the baseline objects, where the build renames ReverbFilter: the class below is
// the baseline copy.

#include "BaselineReverb.h"

#include "platform/audio/ReverbFilter.h"

namespace tonvale::audio::test {

std::unique_ptr<AudioFilter> makeBaselineReverb(const ReverbSettings& settings) {
    auto reverb = std::make_unique<ReverbFilter>();
    reverb->setSettings(settings);
    return reverb;
}

void setBaselineReverb(AudioFilter& reverb, const ReverbSettings& settings) {
    static_cast<ReverbFilter&>(reverb).setSettings(settings);
}

} // namespace tonvale::audio::test
