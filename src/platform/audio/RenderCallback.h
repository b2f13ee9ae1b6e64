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

    // Called by devices that render on the caller's thread (the manual pump) right before
    // rendering, on that same thread, so the source can apply queued work first.
    // blockFrames: the size of the blocks about to be rendered.
    virtual void beforeCallerRender(int blockFrames) {}
};

} // namespace tonvale::audio
