#pragma once
// RecordBuffer: the live recorder's collected output, built so that the audio thread never
// waits, allocates, frees or copies the recording, however long it grows.
//
// The audio thread appends each output block to a BlockRing (a pool of fixed-size blocks the
// main thread tops up every frame, with a wait-free hand-over back). The main thread takes the
// filled blocks into a list of blocks, so an hour of output is thousands of blocks and never
// one array that must grow. Output that finds no empty block is dropped a block at a time and
// counted (droppedFrames()), never lost without a trace.
//
// A recording holds at most capValues values: an append past the cap is refused whole, which
// the recorder reports as its memory error. The cap is chosen so that the save (which frees the
// two-channel blocks as it mixes them down) still has room.
//
// Threads: Session::append() is the audio thread's; everything else is the main thread's, or,
// between beginning and finishing a save, the saving thread's (see AudioListenerRecord).

#include "platform/audio/BlockRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class RecordBuffer {
  public:
    // 16384 frames, 128 KiB of two-channel floats (about a third of a second): a frame's output
    // fills at most one block, so the main thread allocates at most one block per frame.
    static constexpr std::size_t BLOCK_FRAMES = 16384;
    // Empty blocks kept ready: about 2.7 s of output at 48 kHz, so a long frame on the main
    // thread (an instrument's samples loading) drops nothing.
    static constexpr std::size_t POOL_BLOCKS = 8;
    static constexpr int CHANNELS = 2;

    // What the audio side of one recording holds. The tap keeps it alive through a shared
    // pointer, so a block rendered just after the tap was removed still finds it.
    class Session {
      public:
        explicit Session(std::uint64_t capValues);
        // Audio thread. Appends the block whole, or refuses it whole (false) when it would take
        // the recording past its cap.
        bool append(const float* values, std::size_t count) noexcept;

        tonvale::audio::BlockRing ring;
        const std::uint64_t capValues;
        // The tap that appends (its number; taps are numbered in the order they are made).
        // Written and read on the audio thread, which hands the recording from an old tap to
        // a newer one; the main thread reads it to know when the old tap can go.
        std::atomic<std::uint64_t> owner{0};

      private:
        std::atomic<std::uint64_t> appended_{0};
    };

    RecordBuffer() = default;
    ~RecordBuffer();
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    // Drops what was collected and starts a new session taking at most `capValues` values
    // (interleaved, two per frame). Returns it for the tap.
    std::shared_ptr<Session> begin(std::uint64_t capValues);
    // Every frame while recording: takes the filled blocks and tops the pool up. False when a
    // new block could not be allocated (the pool then runs dry and output is dropped).
    bool collect();
    // Ends the session: once the audio thread has finished a block in progress, takes every
    // value it appended, the partly filled last block too.
    void finish();
    // Drops everything, the session too.
    void clear();

    // Two channels to one, in order: value i = (value 2i + value 2i+1) / 2, clamped to -1..1;
    // an odd last value is dropped. Frees each two-channel block as soon as it is mixed, so the
    // recording is never held twice. Does nothing when already mixed. `percent`, when given,
    // follows the work (0..100).
    void mixToMono(std::atomic<int>* percent = nullptr);
    bool mixed() const { return mixed_; }
    // The one-channel values (empty until mixed).
    std::span<const float> monoValues() const { return mono_; }

    // Values held: two-channel values until mixed, one-channel values after.
    std::size_t valueCount() const;
    // Every value held, in order (tests; copies).
    std::vector<float> values() const;
    // Frames the current session has lost (no empty block, or the hand-over was full).
    std::uint64_t droppedFrames() const;
    std::uint64_t droppedBlocks() const;

  private:
    std::shared_ptr<Session> session_;
    std::vector<tonvale::audio::BlockRing::Block> blocks_; // taken, in order
    std::vector<float> mono_;
    bool mixed_ = false;
};
