// libFuzzer target for both WAV readers, which share the chunk walk. Each either refuses the
// bytes with an exception or gives a sample; WavUtility's values stay within -128/127..1 (the
// most negative 8-bit and 16-bit codes land just below -1). Crashes, reads outside the bytes,
// hangs and unbounded memory are findings.

#include "platform/Platform.h"
#include "platform/audio/WavDecoder.h"
#include "recording/WavUtility.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unknown format codes log a warning; thousands of them per second are noise here.
    tonvale::platform().debugLog = [](std::string_view) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        if (auto sample = WavUtility::ToAudioClip(bytes, 0, "fuzz"))
            for (float v : sample->data())
                if (!(v >= -128.0f / 127.0f && v <= 1.0f))
                    __builtin_trap();
    } catch (const std::exception&) {
    }
    try {
        tonvale::audio::WavDecoder::decode(bytes, "fuzz");
    } catch (const std::exception&) {
    }
    return 0;
}
