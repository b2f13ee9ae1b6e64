#pragma once
// MixerCore: the state shared by the engine, its voices and the audio thread. Internal to the
// audio layer; other layers use AudioEngine and Voice.
//
// Main thread: slot allocation, the command queue's producer side, the sample cache, the
// filter list, and freeing what the audio thread no longer reads. Audio thread: render().

#include "platform/audio/AudioFilter.h"
#include "platform/audio/Playable.h"
#include "platform/audio/Sample.h"
#include "platform/audio/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tonvale::audio {

class Voice;

// One mono voice sounding through a whole block, as the batched mixing loops take it.
struct MixSource {
    const std::int16_t* src;
    float gain; // includes the playable's scale
};

class MixerCore {
  public:
    static constexpr int MAX_BLOCK = 4096; // frames mixed at once; longer renders are split

    // Published slot state: (last applied sequence number << 2) | one of these.
    enum PlayCode : std::uint64_t { CODE_STOPPED = 0, CODE_PLAYING = 1, CODE_PAUSED = 2 };

    struct Command {
        enum class Type : std::uint8_t {
            SetPlayable,
            SetVolume,
            Play,
            Pause,
            Resume,
            Stop,
            Release,
            SetChain
        };
        Type type;
        std::int32_t slot;
        std::uint64_t seq;
        float value;
        const void* ptr;
    };

    MixerCore(int maxVoices, int commandCapacity, int sampleRate, int channels);
    ~MixerCore();
    MixerCore(const MixerCore&) = delete;
    MixerCore& operator=(const MixerCore&) = delete;

    // ---- main thread --------------------------------------------------------------------
    int acquireSlot(Voice* owner); // -1 when every slot is taken
    void releaseSlot(int slot);    // queues the slot's reset and frees it for reuse
    std::uint64_t nextSeq(int slot) { return ++seq_[slot]; }
    std::uint64_t lastSeq(int slot) const { return seq_[slot]; }
    void send(Command command);
    // Queues `playable` for the slot; the one it replaces is freed once the audio thread has
    // applied this command.
    void sendPlayable(int slot, std::uint64_t seq, std::shared_ptr<const Playable> playable);
    std::uint64_t slotState(int slot) const {
        return published_[slot].load(std::memory_order_acquire);
    }

    // The sample at the output rate (the Sample converts once per rate and keeps it).
    std::shared_ptr<const Playable> playableFor(const SamplePtr& sample);

    void attach(std::shared_ptr<AudioFilter> filter);
    void detach(const std::shared_ptr<AudioFilter>& filter);
    std::vector<std::shared_ptr<AudioFilter>> filters() const { return filters_; }
    // Only while no render can run: the stage that runs after the last effect of the chain
    // (the output limiter), prepared here and again on every format change; nullptr for none.
    void setLimiter(std::shared_ptr<AudioFilter> limiter);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    // Only while no render can run (device closed): new output format. Filters are prepared
    // again and every voice gets its sample again at the new rate.
    void setFormat(int sampleRate, int channels);
    // Only where no render can run concurrently (device closed, or on the rendering thread
    // between blocks): applies every queued command now. blockFrames bounds the glides.
    void applyPendingNow(int blockFrames);

    // Hands queued commands to the ring and frees what the audio thread has finished with.
    void housekeeping();

    // ---- audio thread -------------------------------------------------------------------
    void render(float* out, int frames) noexcept;
    std::uint64_t renderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }

  private:
    struct FilterChain {
        std::vector<std::shared_ptr<AudioFilter>> owners;
        std::vector<AudioFilter*> run;
    };
    enum class Mode : std::uint8_t { Idle, Playing, Paused };
    enum class After : std::uint8_t { None, Pause, Stop };
    struct Slot { // audio thread only
        const Playable* playable = nullptr;
        std::size_t pos = 0;
        Mode mode = Mode::Idle;
        After after = After::None;
        float volume = 1.0f;
        float env = 0.0f;  // 1 while sounding, 0 while fading out to pause or stop
        float gain = 0.0f; // gain applied now (volume x envelope, gliding)
        float step = 0.0f; // gain change per frame while rampLeft > 0
        int rampLeft = 0;
        const Playable* tail = nullptr; // the previous sound fading out under a restart
        std::size_t tailPos = 0;
        float tailGain = 0.0f;
        float tailStep = 0.0f;
        int tailLeft = 0;
        std::uint64_t tailSince = 0; // index of the command that started the tail
        std::uint64_t ack = 0;
    };

    void enqueue(const Command& c);
    void retire(std::shared_ptr<const void> object); // freed after the last queued command
    void publishChain();
    void prepareFilter(const std::shared_ptr<AudioFilter>& f);

    // audio thread
    void applyCommands(int blockFrames) noexcept;
    // index: the command's number in the order of the queue (1 for the first ever).
    void apply(const Command& c, std::uint64_t index, int blockFrames) noexcept;
    // Moves the slot's sound, if it rings, into the tail that fades out over the ramp.
    void fadeOutUnder(Slot& s, std::uint64_t index, int blockFrames) noexcept;
    void retarget(Slot& s, int blockFrames) noexcept;
    void mixSlot(Slot& s, int n) noexcept;
    void mixTail(Slot& s, int n) noexcept;
    std::uint64_t codeOf(const Slot& s) const noexcept;
    void markActive(int slot) noexcept;

    const int maxVoices_;
    int rate_;
    int channels_;
    int rampFrames_;

    // main thread
    std::vector<Voice*> owners_;
    std::vector<int> freeSlots_;
    std::vector<std::uint64_t> seq_;
    std::deque<Command> overflow_;
    std::uint64_t enqueued_ = 0;
    struct Garbage {
        std::uint64_t index;
        std::shared_ptr<const void> object;
    };
    std::deque<Garbage> garbage_;
    std::vector<std::shared_ptr<const Playable>> slotPlayables_; // what each slot was last given
    std::vector<std::shared_ptr<AudioFilter>> filters_;
    std::shared_ptr<AudioFilter> limiter_;
    std::shared_ptr<FilterChain> chain_;
    struct Prepared {
        std::weak_ptr<AudioFilter> filter; // tells a live filter from a new one at its address
        int rate;
        int channels;
    };
    std::unordered_map<const AudioFilter*, Prepared> prepared_;

    // shared
    SpscRing<Command> ring_;
    std::atomic<std::uint64_t> consumed_{0}; // commands applied
    // Commands up to this one have been applied and no block reads what they replaced.
    std::atomic<std::uint64_t> released_{0};
    std::unique_ptr<std::atomic<std::uint64_t>[]> published_;
    std::atomic<std::uint64_t> renderedFrames_{0};

    // audio thread
    std::vector<Slot> slots_;
    std::vector<int> active_; // slots sounding or with a state to publish
    std::vector<std::uint8_t> isActive_;
    int activeCount_ = 0;
    std::vector<MixSource> flatJobs_; // one per slot at most, sized once
    int flatCount_ = 0;
    const FilterChain* running_ = nullptr;
    std::uint64_t consumedLocal_ = 0;
    std::vector<float> mono_, left_, right_;
};

} // namespace tonvale::audio
