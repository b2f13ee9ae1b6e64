#pragma once
// AudioFilter: one stage of the listener's output chain (the reverb, the recorder's tap).
// The engine runs the attached filters on every mixed block, in the order they were attached,
// with its output limiter right after the last effect (see AudioEngine.h).

namespace tonvale::audio {

class AudioFilter {
  public:
    virtual ~AudioFilter() = default;

    // Main thread, before the filter first runs and again whenever the output format changes
    // (never while process() can run). May allocate: size every buffer here.
    // sampleRate in Hz; channels 1 or 2; maxFrames is the largest block process() will get.
    virtual void prepare(int sampleRate, int channels, int maxFrames) {}

    // Audio thread. `data` holds `frames` interleaved frames of `channels` values; the filter
    // may change them in place. Must not allocate, lock, free or do I/O.
    virtual void process(float* data, int frames, int channels) noexcept = 0;

    // False for a stage that only listens and leaves the block as it is (a tap). The limiter
    // goes after the last effect, so a tap behind every effect hears what the device plays.
    virtual bool isEffect() const { return true; }
};

} // namespace tonvale::audio
