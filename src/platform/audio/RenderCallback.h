#pragma once
// RenderCallback: what an output device pulls its blocks from (the engine's one render path).

namespace tonvale::audio {

class RenderCallback {
public:
    virtual ~RenderCallback() = default;
    // Fills `frames` interleaved frames of the configured channel count into `out`.
    // Called on the device's thread (audio thread) or by a manual pump; never allocates,
    // locks or does I/O.
    virtual void render(float* out, int frames) noexcept = 0;

    // Called on the main thread by devices that render on the caller's thread (the manual
    // pump) right before rendering, so the source can hand over queued work first.
    virtual void beforeCallerRender() {}
};

} // namespace tonvale::audio
