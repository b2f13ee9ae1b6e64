#include "song/SongRenderer.h"

#include "platform/audio/AudioFilter.h"
#include "platform/audio/OutputLimiter.h"
#include "platform/audio/SimdClones.h"
#include "song/SongFitter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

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

namespace {
void checkLength(std::int64_t length) {
    // Beyond what a 16-bit WAV file can describe there is nothing useful to render.
    constexpr std::int64_t MAX_LENGTH = std::numeric_limits<std::int32_t>::max() / 2;
    if (length < 0 || length > MAX_LENGTH)
        throw std::length_error("a song of " + std::to_string(length) +
                                " samples cannot be rendered");
}
} // namespace

SongRenderer::SongRenderer(std::int64_t length) {
    checkLength(length);
    length_ = std::size_t(length);
    delay_ = std::size_t(limiterDelay());
    // Room for the limiter's delay up front, so finish() never has to move the buffer.
    datas_.reserve(length_ + delay_);
    datas_.resize(length_, 0.0f);
}

SongRenderer::SongRenderer(std::int64_t length, Sink sink, tonvale::audio::AudioFilter* effect)
    : sink_(std::move(sink)) {
    checkLength(length);
    length_ = std::size_t(length);
    delay_ = std::size_t(limiterDelay());
    block_.assign(BLOCK_FRAMES, 0.0f);
    prepareChain(effect);
}

SongRenderer::~SongRenderer() = default;
SongRenderer::SongRenderer(SongRenderer&&) noexcept = default;

void SongRenderer::renderChord(const SongNoteBuilder::Chord& chord, float speed, bool rollEnabled,
                               BarSource& bars) {
    for (const SongNoteBuilder::SongNoteType& note : chord) {
        const std::int64_t start = noteStart(note.timeToAppear, speed);
        if (note.midi < SongFitter::LOWEST_BAR || note.midi > SongFitter::HIGHEST_BAR)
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

namespace {

// Adds `volume` x frames [0, n) of `in` to `out`. `scale` turns a stored value into the sample's
// value: 1 for floats, 2^-15 for 16-bit codes; both are exact, so the two forms of one sample
// give the same sums. Plain, branch-free loops over contiguous data, so they vectorise.
template <class T>
#if defined(__GNUC__)
// Always inlined, so each build of the callers below gets a loop of its own.
__attribute__((always_inline))
#endif
inline void
addFrames(float* out, const T* in, std::size_t n, std::size_t channels, float volume, float scale) {
    if (channels == 1) {
        for (std::size_t j = 0; j < n; ++j)
            out[j] += volume * (float(in[j]) * scale);
    } else if (channels == 2) {
        for (std::size_t j = 0; j < n; ++j)
            out[j] += (volume * (float(in[2 * j]) * scale + float(in[2 * j + 1]) * scale)) * 0.5f;
    } else {
        // More channels than a bar's samples ever have: the first two stand for the frame.
        for (std::size_t j = 0; j < n; ++j)
            out[j] +=
                (volume * (float(in[j * channels]) * scale + float(in[j * channels + 1]) * scale)) *
                0.5f;
    }
}

// The two forms of a sample, mixed by the loops above; on x86-64 each also comes built for
// AVX2, chosen when the program starts on a processor that has it: twice the values an
// instruction, the same operations on each value (no fused multiply-add, which AVX2 alone does
// not bring), so the sums are the same bits.

TONVALE_SIMD_CLONES void addCodes(float* out, const std::int16_t* in, std::size_t n,
                                 std::size_t channels, float volume) {
    addFrames(out, in, n, channels, volume, 1.0f / 32768.0f);
}

TONVALE_SIMD_CLONES void addValues(float* out, const float* in, std::size_t n, std::size_t channels,
                                  float volume) {
    addFrames(out, in, n, channels, volume, 1.0f);
}

} // namespace

void SongRenderer::mixNote(std::int64_t start, const SampleData& sample, float volume) {
    if (sample.empty() || finished_)
        return;
    const std::size_t channels = std::size_t(sample.channels);
    std::int64_t frames = std::int64_t(sample.size() / channels);
    std::size_t first = 0; // a note before the buffer's start keeps only what falls inside
    if (start < 0) {
        first = std::size_t(std::min(-start, frames));
        frames -= std::int64_t(first);
        start = 0;
    }
    const std::int64_t room = std::int64_t(length_) - start;
    const std::size_t n = std::size_t(std::clamp(std::min(frames, room), std::int64_t(0), frames));
    if (n == 0)
        return;
    // Streamed, nothing may land in what is finished already: the caller flushed too far.
    if (std::size_t(start) < done_)
        throw std::logic_error("a note starts before what the renderer has finished");
    const bool codes = sample.values.empty();
    const void* data = codes ? static_cast<const void*>(sample.codes.data() + first * channels)
                             : static_cast<const void*>(sample.values.data() + first * channels);
    if (sink_) {
        // Added block by block as the blocks are finished, see process().
        pending_.push_back({std::size_t(start), n, data, channels, volume, codes});
        return;
    }
    addNote(datas_.data() + start, data, codes, n, channels, volume);
}

void SongRenderer::addNote(float* out, const void* data, bool codes, std::size_t n,
                           std::size_t channels, float volume) {
    if (codes)
        addCodes(out, static_cast<const std::int16_t*>(data), n, channels, volume);
    else
        addValues(out, static_cast<const float*>(data), n, channels, volume);
}

void SongRenderer::prepareChain(tonvale::audio::AudioFilter* effect) {
    effect_ = effect;
    limiter_ = std::make_unique<tonvale::audio::OutputLimiter>();
    limiter_->prepare(SAMPLE_RATE, 1, BLOCK_FRAMES);
    if (effect_)
        effect_->prepare(SAMPLE_RATE, 1, BLOCK_FRAMES);
}

void SongRenderer::process(std::size_t upto) {
    // The limiter hands each value out `delay_` frames late: the value finished at absolute
    // position q is the song's value at q - delay_. The song's values are [0, length_).
    if (!sink_ && upto > datas_.size())
        datas_.resize(upto, 0.0f);
    while (done_ < upto) {
        const std::size_t frames = std::min<std::size_t>(BLOCK_FRAMES, upto - done_);
        float* block;
        if (sink_) {
            // The block's sums, made now from the notes that reach it, each added in the order
            // the notes were mixed: every value is the same sum, in the same order, as in the
            // whole buffer. The block stays in the cache from its first sum to its last use.
            block = block_.data();
            std::fill(block, block + frames, 0.0f);
            const std::size_t end = done_ + frames;
            for (const Pending& note : pending_) {
                const std::size_t from = std::max(note.start, done_);
                const std::size_t to = std::min(note.start + note.frames, end);
                if (from >= to)
                    continue;
                const std::size_t skip = (from - note.start) * note.channels;
                const void* data =
                    note.codes
                        ? static_cast<const void*>(static_cast<const std::int16_t*>(note.data) +
                                                   skip)
                        : static_cast<const void*>(static_cast<const float*>(note.data) + skip);
                addNote(block + (from - done_), data, note.codes, to - from, note.channels,
                        note.volume);
            }
            std::erase_if(pending_,
                          [&](const Pending& note) { return note.start + note.frames <= end; });
        } else {
            block = datas_.data() + done_;
        }
        if (effect_)
            effect_->process(block, int(frames), 1);
        limiter_->process(block, int(frames), 1);
        // The limiter leaves nothing above its ceiling; the clamp is what guarantees the
        // 16-bit conversion never overflows whatever reaches it.
        for (std::size_t i = 0; i < frames; ++i)
            block[i] = std::clamp(block[i], -1.0f, 1.0f);
        if (sink_) {
            const std::size_t from = std::max(done_, delay_);
            const std::size_t to = std::min(done_ + frames, length_ + delay_);
            if (from < to)
                sink_(std::span<const float>(block + (from - done_), to - from));
        }
        done_ += frames;
    }
}

void SongRenderer::flushBefore(std::int64_t position) {
    if (!sink_ || finished_ || position <= 0)
        return;
    // Whole blocks only, the same ones the whole buffer is finished in.
    const std::size_t upto = std::min(std::size_t(position), length_) / BLOCK_FRAMES * BLOCK_FRAMES;
    if (upto <= done_)
        return;
    process(upto);
}

std::span<const float> SongRenderer::finish(tonvale::audio::AudioFilter* effect) {
    if (finished_)
        return result();
    if (!limiter_)
        prepareChain(effect);
    // Run the limiter's delay of silence after the song, so its last values come out too.
    process(length_ + delay_);
    finished_ = true;
    return result();
}

std::span<const float> SongRenderer::result() const {
    if (!finished_ || sink_)
        return {};
    return std::span<const float>(datas_).subspan(delay_, length_);
}

std::span<const float> SongRenderer::mix() const {
    // Finished, the buffer holds the limited values (and a delay's worth ahead), not the sums.
    if (sink_ || finished_)
        return {};
    return std::span<const float>(datas_).first(std::min(length_, datas_.size()));
}
