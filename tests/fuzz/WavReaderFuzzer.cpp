// libFuzzer target: WavUtility's reader either refuses the bytes with an exception or gives a
// sample whose values stay within
// -128/127..1 (the most negative 8-bit and 16-bit codes land just below -1). Crashes, reads outside
// the bytes, hangs and unbounded memory are findings.

#include "platform/Platform.h"
#include "recording/WavUtility.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unknown format codes log a warning; thousands of them per second are noise here.
    tonvale::platform().debugLog = [](std::string_view) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tonvale::audio::SamplePtr sample;
    try {
        sample = WavUtility::ToAudioClip(std::span<const std::uint8_t>(data, size), 0, "fuzz");
    } catch (const std::exception&) {
        return 0;
    }
    if (!sample)
        return 0;
    for (float v : sample->data())
        if (!(v >= -128.0f / 127.0f && v <= 1.0f))
            __builtin_trap();
    return 0;
}
