#pragma once
// SampleConverter: turns a Sample into the mixer's Playable at the output rate (libsoxr, high
// quality), once per Sample and output rate.

#include "platform/audio/Playable.h"
#include "platform/audio/Sample.h"

#include <memory>

namespace tonvale::audio {

class SampleConverter {
  public:
    // Any thread but the audio thread (allocates). outputRate in Hz. A sample with no frames
    // gives an empty Playable; a conversion failure throws AudioFormatError naming the sample.
    static std::shared_ptr<const Playable> toPlayable(const Sample& sample, int outputRate);
};

} // namespace tonvale::audio
