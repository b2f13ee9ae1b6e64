#include "song/SongRenderer.h"

#include "platform/audio/AudioFilter.h"
#include "platform/audio/OutputLimiter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr int LOWEST_BAR = 48; // the keyboard, MIDI C3..F6
constexpr int HIGHEST_BAR = 89;

// Frames per pass through the effect and the limiter: the live engine's larger block. The
// limiter's result does not depend on it (a quiet block only takes its fast path).
constexpr int BLOCK_FRAMES = 1024;

// floor(44100 x 1.5 ms): the limiter's look-ahead, which is also how late its output comes.
int limiterDelay() {
    tonvale::audio::OutputLimiter limiter;
    limiter.prepare(SongRenderer::SAMPLE_RATE, 1, BLOCK_FRAMES);
    return limiter.delayFrames();
}

} // namespace

std::int64_t SongRenderer::bufferLength(std::int64_t lastNoteStart, float speed) {
    return std::int64_t(float(lastNoteStart + TAIL_SAMPLES) / speed);
}

std::int64_t SongRenderer::noteStart(float timeToAppear, float speed) {
    const std::int64_t onset = SongNoteBuilder::timeToCount(timeToAppear);
    return std::int64_t(float(onset) / speed);
}

SongRenderer::SongRenderer(std::int64_t length) {
    // Beyond what a 16-bit WAV file can describe there is nothing useful to render.
    constexpr std::int64_t MAX_LENGTH = std::numeric_limits<std::int32_t>::max() / 2;
    if (length < 0 || length > MAX_LENGTH)
        throw std::length_error("a song of " + std::to_string(length) +
                                " samples cannot be rendered");
    // Room for the limiter's delay up front, so finish() never has to move the buffer.
    datas_.reserve(std::size_t(length) + std::size_t(limiterDelay()));
    datas_.resize(std::size_t(length), 0.0f);
    length_ = std::size_t(length);
}

void SongRenderer::renderChord(const SongNoteBuilder::Chord& chord, float speed, bool rollEnabled,
                               BarSource& bars) {
    for (const SongNoteBuilder::SongNoteType& note : chord) {
        const std::int64_t start = noteStart(note.timeToAppear, speed);
        if (note.midi < LOWEST_BAR || note.midi > HIGHEST_BAR)
            continue; // transposed off the keyboard: silent
        const Bar* bar = bars.bar(note.midi);
        if (!bar)
            continue;
        const bool roll = rollEnabled && note.isRoll;
        const SampleData& sample = roll ? bar->roll : bar->strike;
        float volume;
        if (note.isRightHand)
            volume = roll ? bar->volRollRightHand : bar->volYarnRightHand;
        else
            volume = roll ? bar->volRollLeftHand : bar->volYarnLeftHand;
        mixNote(start, sample, volume);
    }
}

void SongRenderer::mixNote(std::int64_t start, const SampleData& sample, float volume) {
    if (sample.empty() || finished_)
        return;
    const std::size_t channels = std::size_t(sample.channels);
    std::int64_t frames = std::int64_t(sample.values.size() / channels);
    std::size_t first = 0; // a note before the buffer's start keeps only what falls inside
    if (start < 0) {
        first = std::size_t(std::min(-start, frames));
        frames -= std::int64_t(first);
        start = 0;
    }
    const std::int64_t room = std::int64_t(datas_.size()) - start;
    const std::size_t n = std::size_t(std::clamp(std::min(frames, room), std::int64_t(0), frames));
    float* out = datas_.data() + start;
    const float* in = sample.values.data() + first * channels;
    // Plain, branch-free loops over contiguous floats, so they vectorise.
    if (channels == 1) {
        for (std::size_t j = 0; j < n; ++j)
            out[j] += volume * in[j];
    } else if (channels == 2) {
        for (std::size_t j = 0; j < n; ++j)
            out[j] += (volume * (in[2 * j] + in[2 * j + 1])) * 0.5f;
    } else {
        // More channels than a bar's samples ever have: the first two stand for the frame.
        for (std::size_t j = 0; j < n; ++j)
            out[j] += (volume * (in[j * channels] + in[j * channels + 1])) * 0.5f;
    }
}

std::span<const float> SongRenderer::finish(tonvale::audio::AudioFilter* effect) {
    tonvale::audio::OutputLimiter limiter;
    limiter.prepare(SAMPLE_RATE, 1, BLOCK_FRAMES);
    if (effect)
        effect->prepare(SAMPLE_RATE, 1, BLOCK_FRAMES);
    const std::size_t length = datas_.size();
    const std::size_t delay = std::size_t(limiter.delayFrames());
    // The limiter hands each value out `delay` frames late: run that much silence after the
    // song and start the result `delay` values in, so every note stays where the mix put it.
    datas_.resize(length + delay, 0.0f);
    for (std::size_t at = 0; at < datas_.size(); at += BLOCK_FRAMES) {
        const int frames = int(std::min<std::size_t>(BLOCK_FRAMES, datas_.size() - at));
        float* block = datas_.data() + at;
        if (effect)
            effect->process(block, frames, 1);
        limiter.process(block, frames, 1);
        // The limiter leaves nothing above its ceiling; the clamp is what guarantees the
        // 16-bit conversion never overflows whatever reaches it.
        for (int i = 0; i < frames; ++i)
            block[i] = std::clamp(block[i], -1.0f, 1.0f);
    }
    finished_ = true;
    return result();
}

std::span<const float> SongRenderer::result() const {
    if (!finished_)
        return {};
    const std::size_t delay = datas_.size() - length_;
    return std::span<const float>(datas_).subspan(delay, length_);
}
