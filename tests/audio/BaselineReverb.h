#pragma once
// The reverb's baseline build (four floats to a register, as on processors without AVX2 and on
// ARM), compiled a second time from the same source beside the library's own: see
// CMakeLists.txt. Its tests run on it, and it is compared with the library's reverb.

#include "platform/audio/AudioFilter.h"
#include "platform/audio/ReverbSettings.h"

#include <memory>

namespace tonvale::audio::test {

// A new baseline reverb with these settings.
std::unique_ptr<AudioFilter> makeBaselineReverb(const ReverbSettings& settings);
// Main thread, between blocks: new settings for a reverb made above.
void setBaselineReverb(AudioFilter& reverb, const ReverbSettings& settings);

} // namespace tonvale::audio::test
