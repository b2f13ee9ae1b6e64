#pragma once
// SpscRing: a bounded wait-free single-producer single-consumer ring of trivially copyable
// items, one thread pushing and one popping: the mixer's commands go main -> audio, a block
// ring's filled blocks audio -> main. Storage is allocated once in the constructor; push and
// pop never allocate.

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace tonvale::audio {

template <typename T> class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    // capacity is rounded up to a power of two (at least 2).
    explicit SpscRing(std::size_t capacity) {
        std::size_t c = 2;
        while (c < capacity)
            c <<= 1;
        mask_ = c - 1;
        items_ = std::make_unique<T[]>(c);
    }

    // Producer only. False when full (nothing written).
    bool push(const T& item) noexcept {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) > mask_)
            return false;
        items_[w & mask_] = item;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. False when empty.
    bool pop(T& item) noexcept {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            return false;
        item = items_[r & mask_];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }

    std::size_t capacity() const noexcept { return mask_ + 1; }

    // Items queued. Exact for the producer (at most what the consumer still has to pop) and
    // for the consumer (at least what the producer has pushed) between their own calls.
    std::size_t size() const noexcept {
        // The read index first: it never passes the write index read after it.
        const std::size_t r = read_.load(std::memory_order_acquire);
        return write_.load(std::memory_order_acquire) - r;
    }

  private:
    std::unique_ptr<T[]> items_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace tonvale::audio
