#pragma once
// MidiMessageQueue: the hand-off of note messages from the MIDI ports' threads to the main
// thread. Several producers (one thread per open port), one consumer (the main thread, once a
// frame). Bounded and lock-free: a port's thread never waits for the main thread, and a frame
// never waits for a port. A bounded multi-producer ring where each cell carries a sequence
// number that tells producers and the consumer whose turn the cell is.

#include "platform/MidiNoteMessage.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tonvale {

class MidiMessageQueue {
  public:
    // A power of two (the index is masked); far more notes than any hand plays in one frame.
    static constexpr std::size_t CAPACITY = 1024;

    MidiMessageQueue() {
        // Cell i is free for the producer that claims position i.
        for (std::size_t i = 0; i < CAPACITY; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    MidiMessageQueue(const MidiMessageQueue&) = delete;
    MidiMessageQueue& operator=(const MidiMessageQueue&) = delete;

    // Any thread. False (the message is dropped and counted) when the queue is full.
    bool push(const MidiNoteMessage& message) noexcept {
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        Cell* cell;
        for (;;) {
            cell = &cells_[pos & MASK];
            const std::size_t seq = cell->sequence.load(std::memory_order_acquire);
            const auto lag = std::intptr_t(seq) - std::intptr_t(pos);
            if (lag == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (lag < 0) {
                // The cell still holds a message from a lap ago: the consumer is a whole ring
                // behind.
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
        cell->message = message;
        cell->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }
    // The consumer thread only. False when the queue is empty.
    bool pop(MidiNoteMessage& out) noexcept {
        Cell& cell = cells_[head_ & MASK];
        const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        if (std::intptr_t(seq) - std::intptr_t(head_ + 1) < 0)
            return false;
        out = cell.message;
        // Free for the producer one lap later.
        cell.sequence.store(head_ + CAPACITY, std::memory_order_release);
        ++head_;
        return true;
    }
    // Messages dropped because the queue was full. Any thread.
    std::size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    static constexpr std::size_t MASK = CAPACITY - 1;
    struct Cell {
        std::atomic<std::size_t> sequence;
        MidiNoteMessage message;
    };
    std::array<Cell, CAPACITY> cells_;
    // Producers and the consumer on separate cache lines.
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::size_t head_ = 0;
    std::atomic<std::size_t> dropped_{0};
};

} // namespace tonvale
