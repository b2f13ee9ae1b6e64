#pragma once
// BlockRing: hands audio from the audio thread to the main thread in fixed-size blocks, for
// whatever keeps the engine's output behind a tap (the script capture does).
//
// The main thread keeps a pool of empty blocks topped up; the audio thread copies each pushed
// buffer into the block it is filling and, once the block is full, hands it back over a
// wait-free single-producer single-consumer queue and takes the next empty one. The main
// thread takes the filled blocks in order and owns them from then on: it may keep them (a long
// recording is a list of blocks, never copied into one piece) or give them back to the pool.
//
// Nothing is lost silently. Audio is dropped a block at a time, and counted: when the audio
// thread needs an empty block and the pool has none (the main thread did not top up), the
// values it would have written there are dropped until a block is there again; when a full
// block finds the hand-over queue full (the main thread did not take), its values are dropped
// and the block is written again. droppedBlocks() counts such blocks (each at most one block
// long), droppedFrames() the frames in them.
//
// Threads: push() is the audio thread's (one producer); everything else but the counters is
// the main thread's. The audio thread never allocates, frees, waits or copies more than the
// buffer it is given.

#include "platform/audio/SpscRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tonvale::audio {

class BlockRing {
  public:
    struct Block {
        std::unique_ptr<float[]> values; // blockValues() floats, interleaved frames
        std::size_t size = 0;            // values filled, whole frames (only the last is short)
    };

    // channels: values per frame (1 or 2). blockFrames: frames per block (> 0). poolBlocks:
    // the empty blocks topUp() keeps ready (> 0); the hand-over holds 2 x poolBlocks filled
    // blocks (rounded up to a power of two). Allocates the queues, not the blocks.
    BlockRing(int channels, std::size_t blockFrames, std::size_t poolBlocks);
    // Frees every block the ring still holds. Only once push() cannot be called any more.
    ~BlockRing();
    BlockRing(const BlockRing&) = delete;
    BlockRing& operator=(const BlockRing&) = delete;

    // ---- audio thread ----------------------------------------------------------------------
    // Appends `count` interleaved values (whole frames). Does nothing once closed.
    void push(const float* values, std::size_t count) noexcept;

    // ---- main thread -----------------------------------------------------------------------
    // Allocates empty blocks until the pool holds poolBlocks (none once closed); returns how
    // many it added. New blocks are zeroed here, so the audio thread never touches a page for
    // the first time.
    std::size_t topUp();
    // Puts a block the caller is done with back into the pool (freed when the pool is full).
    void recycle(Block block);
    // The next filled block, in push order; false when none is waiting. After close() the
    // partly filled last block comes out too, after every full one.
    bool take(Block& block);
    // Ends the audio side: push() does nothing from here on. Waits, at most, for a push in
    // progress to finish its copy; the audio thread never waits on this.
    void close();
    bool closed() const { return closed_.load(std::memory_order_acquire); }

    // ---- any thread ------------------------------------------------------------------------
    std::uint64_t droppedBlocks() const { return droppedBlocks_.load(std::memory_order_acquire); }
    std::uint64_t droppedFrames() const { return droppedFrames_.load(std::memory_order_acquire); }
    int channels() const { return channels_; }
    std::size_t blockFrames() const { return blockValues_ / std::size_t(channels_); }
    std::size_t blockValues() const { return blockValues_; }

  private:
    struct Filled {
        float* values;
        std::size_t size;
    };
    void countDrop(std::size_t values) noexcept;

    const int channels_;
    const std::size_t blockValues_;
    const std::size_t poolBlocks_;
    SpscRing<float*> pool_;   // main -> audio: empty blocks
    SpscRing<Filled> filled_; // audio -> main: full blocks, in order

    // audio thread (the main thread's once close() has returned)
    float* current_ = nullptr; // the block being filled; nullptr while dropping
    std::size_t fill_ = 0;     // values in current_
    std::size_t dropFill_ = 0; // values dropped into the missing block so far

    std::atomic<bool> closed_{false};
    std::atomic<bool> pushing_{false}; // set by the audio thread for the length of a push
    std::atomic<std::uint64_t> droppedBlocks_{0};
    std::atomic<std::uint64_t> droppedFrames_{0};

    // main thread
    Block last_; // the partly filled block, set by close()
};

} // namespace tonvale::audio
