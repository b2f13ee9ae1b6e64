// Compiled beside each renamed copy of ReverbFilter.cpp, with the same names: ReverbFilter here
// is that copy. TONVALE_REVERB_VARIANT and TONVALE_REVERB_ORDER come from the build.

#include "ReverbVariants.h"

#include "platform/audio/ReverbFilter.h"

namespace {

const bool added = tonvale::audio::bench::addReverbVariant(
    {TONVALE_REVERB_VARIANT, TONVALE_REVERB_ORDER,
     [](int preset) -> std::unique_ptr<tonvale::audio::AudioFilter> {
         auto reverb = std::make_unique<tonvale::audio::ReverbFilter>();
         reverb->setPreset(preset);
         return reverb;
     }});

} // namespace
