#include "recording/RecordBuffer.h"

#include "platform/SystemMemory.h"

#include <algorithm>
#include <new>

RecordBuffer::Session::Session(std::uint64_t capValues)
    : ring(CHANNELS, BLOCK_FRAMES, POOL_BLOCKS), capValues(capValues) {}

bool RecordBuffer::Session::append(const float* values, std::size_t count) noexcept {
    // One writer (the audio thread): a plain load and store of the running total.
    const std::uint64_t before = appended_.load(std::memory_order_relaxed);
    if (before + count > capValues)
        return false;
    ring.push(values, count);
    appended_.store(before + count, std::memory_order_relaxed);
    return true;
}

RecordBuffer::~RecordBuffer() {
    clear();
}

std::shared_ptr<RecordBuffer::Session> RecordBuffer::begin(std::uint64_t capValues) {
    clear();
    session_ = std::make_shared<Session>(capValues);
    session_->ring.topUp();
    return session_;
}

bool RecordBuffer::collect() {
    if (!session_)
        return true;
    tonvale::audio::BlockRing::Block block;
    while (session_->ring.take(block))
        blocks_.push_back(std::move(block));
    try {
        session_->ring.topUp();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RecordBuffer::finish() {
    if (!session_)
        return;
    session_->ring.close();
    tonvale::audio::BlockRing::Block block;
    while (session_->ring.take(block))
        blocks_.push_back(std::move(block));
}

void RecordBuffer::clear() {
    if (session_)
        session_->ring.close();
    session_.reset();
    blocks_.clear();
    blocks_.shrink_to_fit();
    mono_.clear();
    mono_.shrink_to_fit();
    mixed_ = false;
}

void RecordBuffer::mixToMono(std::atomic<int>* percent) {
    if (mixed_)
        return;
    std::size_t total = 0;
    for (const auto& b : blocks_)
        total += b.size;
    const std::size_t n = total / 2;
    mono_.clear();
    mono_.reserve(n);
    // Pairs can straddle two blocks (a block holds whole frames, but the last, short block of a
    // session may end on any value), so the left value of a pair waits here for its right.
    bool haveLeft = false;
    float left = 0.0f;
    std::size_t done = 0;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        auto& b = blocks_[k];
        const float* v = b.values.get();
        for (std::size_t i = 0; i < b.size; ++i) {
            if (!haveLeft) {
                left = v[i];
                haveLeft = true;
                continue;
            }
            // Averaged, because one channel holds what both played; clamped, because the
            // 16-bit conversion refuses anything past full scale.
            const float mid = (left + v[i]) * 0.5f;
            mono_.push_back(std::clamp(mid, -1.0f, 1.0f));
            haveLeft = false;
        }
        done += b.size;
        b.values.reset();
        b.size = 0;
        // Hand freed blocks back to the system now and then, so the mix never holds the
        // recording twice.
        if ((k + 1) % 64 == 0) {
            tonvale::memory::releaseFreedMemory();
            if (percent)
                percent->store(int(done * 100 / std::max<std::size_t>(1, total)),
                               std::memory_order_relaxed);
        }
    }
    blocks_.clear();
    blocks_.shrink_to_fit();
    tonvale::memory::releaseFreedMemory();
    mixed_ = true;
    if (percent)
        percent->store(100, std::memory_order_relaxed);
}

std::size_t RecordBuffer::valueCount() const {
    if (mixed_)
        return mono_.size();
    std::size_t total = 0;
    for (const auto& b : blocks_)
        total += b.size;
    return total;
}

std::vector<float> RecordBuffer::values() const {
    if (mixed_)
        return mono_;
    std::vector<float> out;
    out.reserve(valueCount());
    for (const auto& b : blocks_)
        out.insert(out.end(), b.values.get(), b.values.get() + b.size);
    return out;
}

std::uint64_t RecordBuffer::droppedFrames() const {
    return session_ ? session_->ring.droppedFrames() : 0;
}

std::uint64_t RecordBuffer::droppedBlocks() const {
    return session_ ? session_->ring.droppedBlocks() : 0;
}
