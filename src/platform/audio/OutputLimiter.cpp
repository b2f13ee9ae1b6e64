#include "platform/audio/OutputLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tonvale::audio {

namespace {

// The follower's values are summed as multiples of 2^-30: exact integer sums (up to 289
// frames of look-ahead at 192 kHz, far inside 63 bits), resolution far below a float's.
constexpr double UNIT = 1073741824.0;

// The follower snaps to its target once within 2^-17 (about -100 dB of the signal): an
// exponential never arrives, and the limiter must get back to exactly 1 to be transparent.
constexpr double SNAP = 1.0 / 131072.0;

// The largest magnitude among `n` values; a NaN is passed over, as std::max(peak, |x|) passes it.
// A maximum does not depend on the order it is taken in, so four lanes of four running maxima
// give the same value as one pass, without the one pass's wait on each comparison before the
// next (which made the scan most of a long render's limiter time).
float peakOf(const float* data, std::size_t n) noexcept {
    std::size_t i = 0;
    float peak = 0.0f;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
    for (; i + 16 <= n; i += 16) {
        // maxps hands back its second operand when either is NaN: the running maximum.
        a = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(data + i), magnitude), a);
        b = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(data + i + 4), magnitude), b);
        c = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(data + i + 8), magnitude), c);
        d = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(data + i + 12), magnitude), d);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d)));
    for (float lane : lanes)
        peak = std::max(peak, lane);
#endif
    for (; i < n; ++i)
        peak = std::max(peak, std::fabs(data[i]));
    return peak;
}

} // namespace

void OutputLimiter::prepare(int sampleRate, int channels, int /*maxFrames*/) {
    channels_ = channels == 1 ? 1 : 2;
    // Integer arithmetic: floor(rate x 1.5 ms) without a rounding surprise at 48 kHz.
    delay_ = std::max(1, int(std::int64_t(sampleRate) * 3 / 2000));
    window_ = delay_ + 1;
    threshold_ = float(std::pow(10.0, THRESHOLD_DB / 20.0));
    release_ = 1.0 - std::exp(-1.0 / (RELEASE_SECONDS * sampleRate));

    line_.assign(std::size_t(delay_) * std::size_t(channels_), 0.0f);
    spare_.assign(line_.size(), 0.0f);
    linePos_ = 0;
    // A power of two, so that the ring's index is a mask, not a division, on every frame.
    std::size_t ring = 2;
    while (ring < std::size_t(window_) + 1)
        ring <<= 1;
    candidates_.assign(ring, Candidate{0, 1.0f});
    candidateHead_ = 0;
    candidateCount_ = 0;
    frame_ = 0;
    follower_ = 1.0;
    recent_.assign(std::size_t(window_), std::int64_t(UNIT));
    recentPos_ = 0;
    full_ = std::int64_t(UNIT) * window_;
    sum_ = full_;
}

void OutputLimiter::process(float* data, int frames, int /*channels*/) noexcept {
    if (frames <= 0 || line_.empty())
        return;
    const std::size_t values = std::size_t(frames) * std::size_t(channels_);
    if (atRest()) {
        // The common case, nothing near full scale: only the delay. At rest every stored gain
        // is 1 and the one candidate left is 1, which the next real frame replaces whatever
        // its gain, so skipping their bookkeeping loses nothing.
        if (peakOf(data, values) <= threshold_) {
            delayOnly(data, frames);
            frame_ += std::uint64_t(frames);
            return;
        }
    }
    for (int f = 0; f < frames; ++f)
        processFrame(data + std::size_t(f) * std::size_t(channels_));
}

void OutputLimiter::delayOnly(float* data, int frames) noexcept {
    const std::size_t values = std::size_t(frames) * std::size_t(channels_);
    const std::size_t length = line_.size();
    if (values < length) {
        // A block shorter than the look-ahead: value by value through the ring.
        std::size_t pos = linePos_;
        for (std::size_t i = 0; i < values; ++i) {
            std::swap(data[i], line_[pos]);
            if (++pos == length)
                pos = 0;
        }
        linePos_ = pos;
        return;
    }
    // The block's tail becomes the next delay line; the rest moves up behind the old line.
    std::memcpy(spare_.data(), data + (values - length), length * sizeof(float));
    std::memmove(data + length, data, (values - length) * sizeof(float));
    std::memcpy(data, line_.data() + linePos_, (length - linePos_) * sizeof(float));
    std::memcpy(data + (length - linePos_), line_.data(), linePos_ * sizeof(float));
    line_.swap(spare_);
    linePos_ = 0;
}

void OutputLimiter::processFrame(float* frame) noexcept {
    float peak = std::fabs(frame[0]);
    if (channels_ == 2)
        peak = std::max(peak, std::fabs(frame[1]));
    const float need = peak > threshold_ ? threshold_ / peak : 1.0f;

    // Smallest gain over the window: drop the candidates this frame outdoes (they can never be
    // the minimum again), add it, retire the oldest once it leaves the window.
    const std::size_t mask = candidates_.size() - 1;
    while (candidateCount_ > 0) {
        const std::size_t last = (candidateHead_ + candidateCount_ - 1) & mask;
        if (candidates_[last].gain < need)
            break;
        --candidateCount_;
    }
    candidates_[(candidateHead_ + candidateCount_) & mask] = {frame_, need};
    ++candidateCount_;
    while (candidates_[candidateHead_].frame + std::uint64_t(window_) <= frame_) {
        candidateHead_ = (candidateHead_ + 1) & mask;
        --candidateCount_;
    }
    const double lowest = candidates_[candidateHead_].gain;

    // Instant down (the mean below makes the attack smooth), exponential up: it never rises
    // above the window's minimum, which is what keeps every peak under the threshold.
    if (lowest <= follower_) {
        follower_ = lowest;
    } else {
        follower_ += (lowest - follower_) * release_;
        if (lowest - follower_ < SNAP)
            follower_ = lowest;
    }

    // Truncation only lowers the stored value, so the mean stays at or below the true one.
    const std::int64_t stored = std::int64_t(follower_ * UNIT);
    sum_ += stored - recent_[recentPos_];
    recent_[recentPos_] = stored;
    if (++recentPos_ == recent_.size())
        recentPos_ = 0;
    const float gain = sum_ == full_ ? 1.0f : float(double(sum_) / double(full_));

    float* delayed = line_.data() + linePos_;
    for (int c = 0; c < channels_; ++c) {
        const float in = frame[c];
        frame[c] = delayed[c] * gain;
        delayed[c] = in;
    }
    linePos_ += std::size_t(channels_);
    if (linePos_ == line_.size())
        linePos_ = 0;
    ++frame_;
}

} // namespace tonvale::audio
