#pragma once
// OutputLimiter: the look-ahead peak limiter at the end of the output chain. It keeps the sum
// of many bars under full scale and leaves anything quieter than its threshold untouched.
//
// Topology, per frame: the louder channel's magnitude -> the gain that would hold it at the
// threshold -> the smallest such gain over the look-ahead window -> a follower that takes a
// smaller gain at once and returns to a larger one exponentially (the release) -> the mean of
// the follower over the look-ahead window (the attack: a straight glide down, done exactly at
// the peak) -> applied to both channels of the input delayed by the look-ahead.
//
// Why no peak gets through: the window and the mean span the same look-ahead + 1 frames, so
// every value in the mean for a frame comes from a window holding that frame; none is larger
// than the gain the frame needs, so neither is their mean. The mean sums integers, so it never
// drifts, and a run of unity gains is exactly 1: below the threshold the output is the input,
// delayed, bit for bit.

#include "platform/audio/AudioFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvale::audio {

class OutputLimiter final : public AudioFilter {
  public:
    // Where limiting starts, in dBFS: everything at or below it passes unchanged, every peak
    // above it is brought down to it.
    static constexpr double THRESHOLD_DB = -0.5;
    // What no output value ever exceeds, in dBFS. The 0.2 dB above the threshold cover the
    // rounding of the gain and of the product (a few parts in ten million).
    static constexpr double CEILING_DB = -0.3;
    // Look-ahead in seconds, which is also the delay the limiter adds to the output: the
    // attack glide starts this long before the peak it meets.
    static constexpr double LOOKAHEAD_SECONDS = 0.0015;
    // Time constant of the release in seconds. The fastest two-finger glissando strikes a bar
    // every 8 ms; a release many times slower keeps the gain from bobbing between strikes
    // (pumping), and a single loud chord's dip has healed (to within 0.1 dB) in about half
    // a second.
    static constexpr double RELEASE_SECONDS = 0.1;

    // Main thread, while no render runs (see AudioFilter): sizes every buffer for `sampleRate`
    // (Hz) and `channels` (1 or 2) and starts at rest (unity gain, silence in the delay).
    void prepare(int sampleRate, int channels, int maxFrames) override;

    // Audio thread: limits `frames` interleaved frames in place; the output lags the input by
    // delayFrames(). No allocation, lock or I/O.
    void process(float* data, int frames, int channels) noexcept override;

    // The look-ahead in frames at the prepared rate: floor(rate x 1.5 ms).
    int delayFrames() const { return delay_; }

  private:
    struct Candidate {
        std::uint64_t frame;
        float gain;
    };
    void processFrame(float* frame) noexcept;
    void delayOnly(float* data, int frames) noexcept;
    bool atRest() const noexcept { return follower_ == 1.0 && sum_ == full_; }

    int channels_ = 2;
    int delay_ = 0;  // look-ahead and output delay, frames
    int window_ = 1; // delay_ + 1: the frames the minimum and the mean span
    float threshold_ = 1.0f;
    double release_ = 0.0; // share of the distance to the target the follower closes per frame

    std::vector<float> line_;  // the delay line, delay_ interleaved frames
    std::vector<float> spare_; // the next delay line while a block moves through
    std::size_t linePos_ = 0; // next value of line_ to hand out (and refill)

    // The smallest gain over the window: a ring of candidates with rising gains (each one
    // the minimum of the frames from it on), the oldest one first.
    std::vector<Candidate> candidates_;
    std::size_t candidateHead_ = 0;
    std::size_t candidateCount_ = 0;
    std::uint64_t frame_ = 0;

    // In double: near 1 a float step of distance x release (1e-8) would round away, and the
    // follower would stall short of unity.
    double follower_ = 1.0;
    // The follower's last window_ values as integers (UNIT = 1), and their sum.
    std::vector<std::int64_t> recent_;
    std::size_t recentPos_ = 0;
    std::int64_t sum_ = 0;
    std::int64_t full_ = 0; // the sum when every gain is 1
};

} // namespace tonvale::audio
