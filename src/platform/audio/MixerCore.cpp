// The mixer core.
//
// Audio-thread rules (everything reached from render()):
//   - no allocation, no free, no lock, no I/O, no waiting on the main thread;
//   - commands arrive through the wait-free ring and are applied at the start of a block;
//   - objects the audio thread may still read (playables, filter chains) are owned by the main
//     thread and freed there only once `released_` shows that the command replacing them has
//     been applied and a whole block has been rendered after it with nothing of theirs still
//     fading out;
//   - slot states go back through one atomic word per slot.
// Mixing runs over contiguous float planes with the branches hoisted out of the inner loops, so
// that -O3 vectorises them.

#include "platform/audio/MixerCore.h"

#include "platform/audio/DenormalGuard.h"
#include "platform/audio/SimdClones.h"
#include "platform/audio/Voice.h"

#include <algorithm>
#include <cmath>

namespace tonvale::audio {

namespace {

// De-click time for volume changes, stops, pauses and restarts.
constexpr double RAMP_SECONDS = 0.002;

int rampFor(int rate) {
    return std::max(1, int(std::lround(rate * RAMP_SECONDS)));
}

// bus[i] += (g + step * (i + 1)) * src[i] for i < n: a linear glide. g and step include the
// playable's scale.
inline void mixRamp(float* __restrict bus, const std::int16_t* __restrict src, int n, float g,
                    float step) noexcept {
    for (int i = 0; i < n; ++i)
        bus[i] += (g + step * float(i + 1)) * float(src[i]);
}

// bus[i] += g * src[i] for i < n.
inline void mixFlat(float* __restrict bus, const std::int16_t* __restrict src, int n,
                    float g) noexcept {
    for (int i = 0; i < n; ++i)
        bus[i] += g * float(src[i]);
}

// Asks for one cache line of voice data. The hardware prefetcher follows each voice's stream
// once it has started, but not the jump from one voice's data to the next: mixEight asks for
// the next group's lines one per voice and per 32 frames, spread through its own loop, so those
// misses are in flight while it computes. Asking instead for every line two blocks ahead in a
// burst per voice (1,344 prefetches a block for 168 voices at 256 frames) filled the miss
// buffers and stalled on them: in bench_audio at 48 kHz, 256 frames, about 15 us a block with
// that, 11.5 us with no prefetch at all, 11-12 us this way.
inline void prefetchLine(const void* address) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    // As an asm statement: GCC 12 at -O2 drops a loop made only of __builtin_prefetch here.
    __asm__ __volatile__("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

// Four voices at once: the bus is read and written once for four sources. Built for AVX2 too,
// chosen at load time where the processor has it.
TONVALE_SIMD_CLONES void mixFour(float* __restrict bus, const std::int16_t* __restrict a, float ga,
                                 const std::int16_t* __restrict b, float gb,
                                 const std::int16_t* __restrict c, float gc,
                                 const std::int16_t* __restrict d, float gd, int n) noexcept {
    for (int i = 0; i < n; ++i)
        bus[i] += ga * float(a[i]) + gb * float(b[i]) + gc * float(c[i]) + gd * float(d[i]);
}

// Eight voices at once, for the same reason; eight streams read side by side also keep more
// of the voices' data on its way from memory than four do. `next` (null for the last group):
// the group after this one, whose data this loop asks for.
TONVALE_SIMD_CLONES void mixEight(float* __restrict bus, const MixSource* __restrict f,
                                  const MixSource* __restrict next, int n) noexcept {
    const std::int16_t* __restrict a = f[0].src;
    const std::int16_t* __restrict b = f[1].src;
    const std::int16_t* __restrict c = f[2].src;
    const std::int16_t* __restrict d = f[3].src;
    const std::int16_t* __restrict e = f[4].src;
    const std::int16_t* __restrict g = f[5].src;
    const std::int16_t* __restrict h = f[6].src;
    const std::int16_t* __restrict k = f[7].src;
    const float ga = f[0].gain, gb = f[1].gain, gc = f[2].gain, gd = f[3].gain;
    const float ge = f[4].gain, gg = f[5].gain, gh = f[6].gain, gk = f[7].gain;
    const auto mixFrame = [&](int i) {
        bus[i] += (ga * float(a[i]) + gb * float(b[i]) + gc * float(c[i]) + gd * float(d[i])) +
                  (ge * float(e[i]) + gg * float(g[i]) + gh * float(h[i]) + gk * float(k[i]));
    };
    constexpr int LINE = 64 / sizeof(std::int16_t); // frames per cache line of one voice
    int i0 = 0;
    for (; i0 + LINE <= n; i0 += LINE) {
        if (next)
            for (int q = 0; q < 8; ++q)
                prefetchLine(next[q].src + i0);
        for (int i = i0; i < i0 + LINE; ++i)
            mixFrame(i);
    }
    for (int i = i0; i < n; ++i)
        mixFrame(i);
}

TONVALE_SIMD_CLONES void mixOne(float* __restrict bus, const std::int16_t* __restrict a, float ga,
                                int n) noexcept {
    for (int i = 0; i < n; ++i)
        bus[i] += ga * float(a[i]);
}

} // namespace

MixerCore::MixerCore(int maxVoices, int commandCapacity, int sampleRate, int channels)
    : maxVoices_(std::max(0, maxVoices)), rate_(sampleRate), channels_(channels),
      rampFrames_(rampFor(sampleRate)), owners_(maxVoices_, nullptr), seq_(maxVoices_, 0),
      slotPlayables_(maxVoices_), chain_(std::make_shared<FilterChain>()),
      ring_(std::size_t(std::max(64, commandCapacity))),
      published_(std::make_unique<std::atomic<std::uint64_t>[]>(std::size_t(maxVoices_) + 1)),
      slots_(maxVoices_), active_(std::size_t(maxVoices_)), isActive_(std::size_t(maxVoices_), 0),
      flatJobs_(std::size_t(maxVoices_)), mono_(MAX_BLOCK), left_(MAX_BLOCK), right_(MAX_BLOCK) {
    freeSlots_.reserve(maxVoices_);
    for (int i = maxVoices_ - 1; i >= 0; --i)
        freeSlots_.push_back(i);
    for (int i = 0; i < maxVoices_; ++i)
        published_[i].store(0, std::memory_order_relaxed);
    running_ = chain_.get();
}

MixerCore::~MixerCore() = default;

// ---- main thread ----------------------------------------------------------------------------

int MixerCore::acquireSlot(Voice* owner) {
    housekeeping();
    if (freeSlots_.empty())
        return -1;
    const int slot = freeSlots_.back();
    freeSlots_.pop_back();
    owners_[slot] = owner;
    return slot;
}

void MixerCore::releaseSlot(int slot) {
    if (slot < 0 || slot >= maxVoices_)
        return;
    send({Command::Type::Release, slot, nextSeq(slot), 0.0f, nullptr});
    if (slotPlayables_[slot])
        retire(std::move(slotPlayables_[slot]));
    slotPlayables_[slot].reset();
    owners_[slot] = nullptr;
    freeSlots_.push_back(slot);
}

void MixerCore::send(Command command) {
    enqueue(command);
    housekeeping();
}

void MixerCore::sendPlayable(int slot, std::uint64_t seq,
                             std::shared_ptr<const Playable> playable) {
    enqueue({Command::Type::SetPlayable, slot, seq, 0.0f, playable.get()});
    if (slotPlayables_[slot])
        retire(std::move(slotPlayables_[slot]));
    slotPlayables_[slot] = std::move(playable);
    housekeeping();
}

void MixerCore::enqueue(const Command& c) {
    ++enqueued_;
    if (!overflow_.empty() || !ring_.push(c))
        overflow_.push_back(c);
}

void MixerCore::retire(std::shared_ptr<const void> object) {
    if (object)
        garbage_.push_back({enqueued_, std::move(object)});
}

void MixerCore::housekeeping() {
    while (!overflow_.empty() && ring_.push(overflow_.front()))
        overflow_.pop_front();
    const std::uint64_t done = released_.load(std::memory_order_acquire);
    while (!garbage_.empty() && garbage_.front().index <= done)
        garbage_.pop_front();
}

std::shared_ptr<const Playable> MixerCore::playableFor(const SamplePtr& sample) {
    return sample ? sample->playableAt(rate_) : nullptr;
}

void MixerCore::prepareFilter(const std::shared_ptr<AudioFilter>& f) {
    std::erase_if(prepared_, [](const auto& e) { return e.second.filter.expired(); });
    auto it = prepared_.find(f.get());
    if (it != prepared_.end() && it->second.filter.lock() == f && it->second.rate == rate_ &&
        it->second.channels == channels_)
        return;
    f->prepare(rate_, channels_, MAX_BLOCK);
    prepared_[f.get()] = {f, rate_, channels_};
}

void MixerCore::attach(std::shared_ptr<AudioFilter> filter) {
    if (!filter || std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
        return;
    // A filter detached a moment ago may still run in the chain the audio thread holds; it was
    // prepared for this format already, so prepareFilter leaves it alone.
    prepareFilter(filter);
    filters_.push_back(std::move(filter));
    publishChain();
}

void MixerCore::detach(const std::shared_ptr<AudioFilter>& filter) {
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    if (it == filters_.end())
        return;
    filters_.erase(it);
    publishChain();
}

void MixerCore::setLimiter(std::shared_ptr<AudioFilter> limiter) {
    limiter_ = std::move(limiter);
    if (limiter_)
        limiter_->prepare(rate_, channels_, MAX_BLOCK);
    publishChain();
}

void MixerCore::publishChain() {
    auto next = std::make_shared<FilterChain>();
    next->owners = filters_;
    for (auto& f : filters_)
        next->run.push_back(f.get());
    if (limiter_) {
        // Right after the last effect: taps behind it hear the limited sound the device plays,
        // taps in front of an effect the sound as it is at their place.
        std::size_t at = 0;
        for (std::size_t i = 0; i < filters_.size(); ++i)
            if (filters_[i]->isEffect())
                at = i + 1;
        next->run.insert(next->run.begin() + std::ptrdiff_t(at), limiter_.get());
        next->owners.push_back(limiter_);
    }
    enqueue({Command::Type::SetChain, -1, 0, 0.0f, next.get()});
    retire(std::move(chain_));
    chain_ = std::move(next);
    housekeeping();
}

void MixerCore::setFormat(int sampleRate, int channels) {
    const bool rateChanged = sampleRate != rate_;
    rate_ = sampleRate;
    channels_ = channels;
    rampFrames_ = rampFor(sampleRate);
    for (auto& f : filters_)
        prepareFilter(f);
    if (limiter_)
        limiter_->prepare(rate_, channels_, MAX_BLOCK);
    if (rateChanged) {
        for (Voice* v : owners_)
            if (v)
                v->rebind();
    }
    applyPendingNow(MAX_BLOCK);
}

void MixerCore::applyPendingNow(int blockFrames) {
    while (!overflow_.empty() || consumed_.load(std::memory_order_acquire) < enqueued_) {
        housekeeping();
        applyCommands(std::clamp(blockFrames, 1, MAX_BLOCK));
    }
    housekeeping();
}

// ---- audio thread ---------------------------------------------------------------------------

void MixerCore::applyCommands(int blockFrames) noexcept {
    Command c;
    std::uint64_t n = 0;
    while (ring_.pop(c)) {
        ++n;
        apply(c, consumedLocal_ + n, blockFrames);
    }
    if (n) {
        consumedLocal_ += n;
        consumed_.store(consumedLocal_, std::memory_order_release);
    }
}

void MixerCore::retarget(Slot& s, int blockFrames) noexcept {
    const float target = s.volume * s.env;
    if (s.mode != Mode::Playing || s.gain == target) {
        if (s.mode != Mode::Playing)
            s.gain = target;
        s.rampLeft = 0;
        s.step = 0.0f;
        return;
    }
    // Never longer than the block, so that a change is complete by the block's end.
    s.rampLeft = std::max(1, std::min(rampFrames_, blockFrames));
    s.step = (target - s.gain) / float(s.rampLeft);
}

void MixerCore::fadeOutUnder(Slot& s, std::uint64_t index, int blockFrames) noexcept {
    if (s.mode != Mode::Playing || !s.playable || (s.gain <= 0.0f && s.rampLeft == 0))
        return;
    s.tail = s.playable;
    s.tailPos = s.pos;
    s.tailGain = s.gain;
    s.tailLeft = std::max(1, std::min(rampFrames_, blockFrames));
    s.tailStep = -s.gain / float(s.tailLeft);
    s.tailSince = index;
}

void MixerCore::apply(const Command& c, std::uint64_t index, int blockFrames) noexcept {
    using T = Command::Type;
    if (c.type == T::SetChain) {
        running_ = static_cast<const FilterChain*>(c.ptr);
        return;
    }
    if (c.slot < 0 || c.slot >= maxVoices_)
        return;
    Slot& s = slots_[c.slot];
    s.ack = c.seq;
    markActive(c.slot);
    switch (c.type) {
    case T::SetPlayable:
    case T::Release: {
        // What still rings fades out under the new sample, as under a restart; its data stay
        // alive until the fade is over (see released_).
        fadeOutUnder(s, index, blockFrames);
        Slot next{};
        next.ack = c.seq;
        next.playable = static_cast<const Playable*>(c.ptr);
        next.tail = s.tail;
        next.tailPos = s.tailPos;
        next.tailGain = s.tailGain;
        next.tailStep = s.tailStep;
        next.tailLeft = s.tailLeft;
        next.tailSince = s.tailSince;
        s = next;
        break;
    }
    case T::SetVolume:
        s.volume = c.value;
        retarget(s, blockFrames);
        break;
    case T::Play:
        if (!s.playable || s.playable->frames == 0) {
            s.mode = Mode::Idle;
            s.pos = 0;
            break;
        }
        fadeOutUnder(s, index, blockFrames); // the sound still ringing fades under the new start
        s.pos = 0;
        s.mode = Mode::Playing;
        s.after = After::None;
        s.env = 1.0f;
        s.gain = s.volume;
        s.rampLeft = 0;
        s.step = 0.0f;
        break;
    case T::Pause:
        if (s.mode == Mode::Playing) {
            s.env = 0.0f;
            s.after = After::Pause;
            retarget(s, blockFrames);
            if (s.rampLeft == 0) {
                s.mode = Mode::Paused;
                s.after = After::None;
            }
        }
        break;
    case T::Resume:
        if (s.mode == Mode::Paused || (s.mode == Mode::Playing && s.after == After::Pause)) {
            s.mode = Mode::Playing;
            s.after = After::None;
            s.env = 1.0f;
            retarget(s, blockFrames);
        }
        break;
    case T::Stop:
        if (s.mode == Mode::Playing) {
            s.env = 0.0f;
            s.after = After::Stop;
            retarget(s, blockFrames);
            if (s.rampLeft == 0) {
                s.mode = Mode::Idle;
                s.after = After::None;
                s.pos = 0;
            }
        } else {
            s.mode = Mode::Idle;
            s.after = After::None;
            s.pos = 0;
            s.env = 0.0f;
            s.gain = 0.0f;
        }
        break;
    case T::SetChain:
        break;
    }
}

void MixerCore::markActive(int slot) noexcept {
    if (isActive_[slot])
        return;
    isActive_[slot] = 1;
    active_[activeCount_++] = slot;
}

std::uint64_t MixerCore::codeOf(const Slot& s) const noexcept {
    std::uint64_t code = CODE_STOPPED;
    if (s.mode == Mode::Paused || s.after == After::Pause)
        code = CODE_PAUSED;
    else if (s.mode == Mode::Playing && s.after == After::None)
        code = CODE_PLAYING;
    return (s.ack << 2) | code;
}

void MixerCore::mixSlot(Slot& s, int n) noexcept {
    const Playable& p = *s.playable;
    const std::size_t avail = p.frames - s.pos;
    int m = int(std::min<std::size_t>(std::size_t(n), avail));
    // A pause or stop takes effect where its fade ends, so the playhead stops there.
    if (s.after != After::None)
        m = std::min(m, s.rampLeft);
    const int r = std::min(s.rampLeft, m);
    float* busL = p.channels == 2 ? left_.data() : mono_.data();
    float* busR = right_.data();
    const std::int16_t* srcL = p.left() + s.pos;
    const std::int16_t* srcR = p.right() + s.pos;

    if (r > 0) {
        mixRamp(busL, srcL, r, s.gain * p.scale, s.step * p.scale);
        if (p.channels == 2)
            mixRamp(busR, srcR, r, s.gain * p.scale, s.step * p.scale);
        s.rampLeft -= r;
        s.gain = s.rampLeft == 0 ? s.volume * s.env : s.gain + s.step * float(r);
    }
    if (m > r && s.gain != 0.0f) {
        if (r == 0 && m == n && p.channels == 1) {
            // The common case, a mono voice sounding through the whole block: batched.
            flatJobs_[flatCount_++] = {srcL, s.gain * p.scale};
        } else {
            mixFlat(busL + r, srcL + r, m - r, s.gain * p.scale);
            if (p.channels == 2)
                mixFlat(busR + r, srcR + r, m - r, s.gain * p.scale);
        }
    }
    s.pos += std::size_t(m);

    if (s.rampLeft == 0 && s.after != After::None) {
        if (s.after == After::Pause) {
            s.mode = Mode::Paused;
        } else {
            s.mode = Mode::Idle;
            s.pos = 0;
        }
        s.after = After::None;
    } else if (s.pos >= p.frames) {
        s.mode = Mode::Idle;
        s.pos = 0;
        s.after = After::None;
    }
}

void MixerCore::mixTail(Slot& s, int n) noexcept {
    const Playable& p = *s.tail;
    const std::size_t avail = p.frames > s.tailPos ? p.frames - s.tailPos : 0;
    const int m = std::min({n, s.tailLeft, int(std::min<std::size_t>(avail, std::size_t(n)))});
    float* busL = p.channels == 2 ? left_.data() : mono_.data();
    mixRamp(busL, p.left() + s.tailPos, m, s.tailGain * p.scale, s.tailStep * p.scale);
    if (p.channels == 2)
        mixRamp(right_.data(), p.right() + s.tailPos, m, s.tailGain * p.scale,
                s.tailStep * p.scale);
    s.tailPos += std::size_t(m);
    s.tailLeft -= m;
    s.tailGain += s.tailStep * float(m);
    if (s.tailLeft <= 0 || m < n)
        s.tail = nullptr;
}

void MixerCore::render(float* out, int frames) noexcept {
    DenormalGuard denormals;
    int done = 0;
    while (done < frames) {
        const int n = std::min(MAX_BLOCK, frames - done);
        applyCommands(n);

        std::fill_n(mono_.data(), n, 0.0f);
        std::fill_n(left_.data(), n, 0.0f);
        std::fill_n(right_.data(), n, 0.0f);
        // Only the slots that sound or changed: a keyboard has 168 voices, mostly silent.
        flatCount_ = 0;
        std::uint64_t holding =
            consumedLocal_; // the oldest command whose replaced data still sound
        for (int a = 0; a < activeCount_;) {
            const int i = active_[a];
            Slot& s = slots_[i];
            if (s.tail)
                mixTail(s, n);
            if (s.mode == Mode::Playing && s.playable)
                mixSlot(s, n);
            const std::uint64_t code = codeOf(s);
            if (published_[i].load(std::memory_order_relaxed) != code)
                published_[i].store(code, std::memory_order_release);
            if (s.tail)
                holding = std::min(holding, s.tailSince - 1);
            if (s.mode != Mode::Playing && !s.tail) {
                isActive_[i] = 0; // swap-remove; the moved slot is visited next
                active_[a] = active_[--activeCount_];
            } else {
                ++a;
            }
        }
        const MixSource* flat = flatJobs_.data();
        int j = 0;
        for (; j + 8 <= flatCount_; j += 8)
            mixEight(mono_.data(), flat + j, j + 16 <= flatCount_ ? flat + j + 8 : nullptr, n);
        for (; j + 4 <= flatCount_; j += 4) {
            const MixSource* f = flat + j;
            mixFour(mono_.data(), f[0].src, f[0].gain, f[1].src, f[1].gain, f[2].src, f[2].gain,
                    f[3].src, f[3].gain, n);
        }
        for (; j < flatCount_; ++j)
            mixOne(mono_.data(), flatJobs_[j].src, flatJobs_[j].gain, n);

        float* o = out + std::size_t(done) * channels_;
        const float* mono = mono_.data();
        const float* l = left_.data();
        const float* r = right_.data();
        if (channels_ == 2) {
            for (int i = 0; i < n; ++i) {
                o[2 * i] = mono[i] + l[i];
                o[2 * i + 1] = mono[i] + r[i];
            }
        } else {
            for (int i = 0; i < n; ++i)
                o[i] = mono[i] + 0.5f * (l[i] + r[i]);
        }
        for (AudioFilter* f : running_->run)
            f->process(o, n, channels_);
        // Past this block nothing replaced up to `holding` is read any more: the main thread
        // may free it.
        if (holding != released_.load(std::memory_order_relaxed))
            released_.store(holding, std::memory_order_release);
        done += n;
    }
    renderedFrames_.fetch_add(std::uint64_t(frames), std::memory_order_relaxed);
}

} // namespace tonvale::audio
