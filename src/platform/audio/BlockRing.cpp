#include "platform/audio/BlockRing.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace tonvale::audio {

BlockRing::BlockRing(int channels, std::size_t blockFrames, std::size_t poolBlocks)
    : channels_(channels == 1 ? 1 : 2),
      blockValues_(std::max<std::size_t>(1, blockFrames) * std::size_t(channels_)),
      poolBlocks_(std::max<std::size_t>(1, poolBlocks)), pool_(poolBlocks_),
      filled_(2 * poolBlocks_) {}

BlockRing::~BlockRing() {
    delete[] current_;
    float* empty = nullptr;
    while (pool_.pop(empty))
        delete[] empty;
    Filled full{};
    while (filled_.pop(full))
        delete[] full.values;
}

// ---- audio thread ----------------------------------------------------------------------------

void BlockRing::countDrop(std::size_t values) noexcept {
    // One writer (the audio thread, or the main thread after close()): plain load and store.
    droppedBlocks_.store(droppedBlocks_.load(std::memory_order_relaxed) + 1,
                         std::memory_order_release);
    droppedFrames_.store(droppedFrames_.load(std::memory_order_relaxed) +
                             values / std::size_t(channels_),
                         std::memory_order_release);
}

void BlockRing::push(const float* values, std::size_t count) noexcept {
    // With close(): of "pushing, then is it closed?" here and "closed, then is it pushing?"
    // there, in one total order, at least one side sees the other (sequentially consistent).
    pushing_.store(true, std::memory_order_seq_cst);
    if (closed_.load(std::memory_order_seq_cst)) {
        pushing_.store(false, std::memory_order_release);
        return;
    }
    while (count > 0) {
        if (!current_) {
            float* next = nullptr;
            if (pool_.pop(next)) {
                if (dropFill_ > 0) { // the gap ends here, short of a whole block
                    countDrop(dropFill_);
                    dropFill_ = 0;
                }
                current_ = next;
                fill_ = 0;
            } else {
                const std::size_t n = std::min(count, blockValues_ - dropFill_);
                dropFill_ += n;
                values += n;
                count -= n;
                if (dropFill_ == blockValues_) {
                    countDrop(dropFill_);
                    dropFill_ = 0;
                }
                continue;
            }
        }
        const std::size_t n = std::min(count, blockValues_ - fill_);
        std::memcpy(current_ + fill_, values, n * sizeof(float));
        fill_ += n;
        values += n;
        count -= n;
        if (fill_ == blockValues_) {
            if (filled_.push({current_, fill_})) {
                current_ = nullptr;
            } else {
                countDrop(fill_); // the main thread is behind: these values go
                fill_ = 0;
            }
        }
    }
    pushing_.store(false, std::memory_order_release);
}

// ---- main thread -----------------------------------------------------------------------------

std::size_t BlockRing::topUp() {
    std::size_t added = 0;
    while (!closed() && pool_.size() < poolBlocks_) {
        auto block = std::make_unique<float[]>(blockValues_);
        if (!pool_.push(block.get()))
            break;
        block.release();
        ++added;
    }
    return added;
}

void BlockRing::recycle(Block block) {
    if (block.values && pool_.size() < poolBlocks_ && pool_.push(block.values.get()))
        block.values.release();
}

bool BlockRing::take(Block& block) {
    Filled full{};
    if (filled_.pop(full)) {
        block.values.reset(full.values);
        block.size = full.size;
        return true;
    }
    if (last_.values) {
        block = std::move(last_);
        last_ = {};
        return true;
    }
    return false;
}

void BlockRing::close() {
    if (closed_.load(std::memory_order_relaxed))
        return;
    closed_.store(true, std::memory_order_seq_cst);
    while (pushing_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    // No push runs or will run: what the audio thread held is the main thread's now.
    if (current_ && fill_ > 0) {
        last_.values.reset(current_);
        last_.size = fill_;
    } else {
        delete[] current_;
    }
    current_ = nullptr;
    fill_ = 0;
    if (dropFill_ > 0) {
        countDrop(dropFill_);
        dropFill_ = 0;
    }
}

} // namespace tonvale::audio
