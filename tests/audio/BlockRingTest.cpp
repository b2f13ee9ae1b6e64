// The block ring between the audio thread and the main thread: order and content kept across
// many blocks, every loss counted (when the main thread neither takes nor tops up), and the
// hand-over under a real second thread.

#include "platform/audio/BlockRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using tonvale::audio::BlockRing;

namespace {

// Interleaved stereo frames counting up from `first`: frame f is (f, -f).
std::vector<float> frames(std::size_t first, std::size_t count) {
    std::vector<float> v(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        v[2 * i] = float(first + i);
        v[2 * i + 1] = -float(first + i);
    }
    return v;
}

// Everything the ring hands out now, as frame numbers (checking each frame's pair).
std::vector<std::size_t> takeAll(BlockRing& ring, std::vector<std::size_t>* sizes = nullptr) {
    std::vector<std::size_t> got;
    BlockRing::Block block;
    while (ring.take(block)) {
        EXPECT_EQ(block.size % 2, 0u);
        if (sizes)
            sizes->push_back(block.size / 2);
        for (std::size_t i = 0; i < block.size; i += 2) {
            EXPECT_EQ(block.values[i + 1], -block.values[i]);
            got.push_back(std::size_t(block.values[i]));
        }
    }
    return got;
}

std::vector<std::size_t> count(std::size_t first, std::size_t n) {
    std::vector<std::size_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = first + i;
    return v;
}

TEST(BlockRing, KeepsOrderAndContentAcrossManyBlocks) {
    BlockRing ring(2, 100, 4);
    EXPECT_EQ(ring.topUp(), 4u);
    EXPECT_EQ(ring.topUp(), 0u) << "the pool is full";
    std::vector<std::size_t> got;
    std::size_t pushed = 0;
    // Buffers of uneven sizes, so blocks end inside buffers and buffers span blocks.
    for (std::size_t b = 0; b < 500; ++b) {
        const std::size_t n = 1 + (b * 37) % 150;
        const auto v = frames(pushed, n);
        ring.push(v.data(), v.size());
        pushed += n;
        if (b % 3 == 2) { // the main thread's frame: take, give back, top up
            BlockRing::Block block;
            while (ring.take(block)) {
                EXPECT_EQ(block.size, 200u) << "only whole blocks before the end";
                for (std::size_t i = 0; i < block.size; i += 2)
                    got.push_back(std::size_t(block.values[i]));
                ring.recycle(std::move(block));
            }
            ring.topUp();
        }
    }
    ring.close();
    auto rest = takeAll(ring);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, count(0, pushed));
    EXPECT_EQ(ring.droppedBlocks(), 0u);
    EXPECT_EQ(ring.droppedFrames(), 0u);
}

TEST(BlockRing, WithoutTopUpTheGapIsCountedABlockAtATime) {
    BlockRing ring(2, 100, 2);
    ring.topUp();
    const auto first = frames(0, 1000);
    ring.push(first.data(), first.size()); // two blocks of room, then nothing to write into
    EXPECT_EQ(ring.droppedBlocks(), 8u);
    EXPECT_EQ(ring.droppedFrames(), 800u);

    const auto second = frames(1000, 30);
    ring.push(second.data(), second.size()); // into the ninth missing block
    ring.topUp();                             // the gap ends at the next buffer
    const auto third = frames(1030, 150);
    ring.push(third.data(), third.size());
    EXPECT_EQ(ring.droppedBlocks(), 9u) << "the short last piece of the gap is a block too";
    EXPECT_EQ(ring.droppedFrames(), 830u);

    ring.close();
    std::vector<std::size_t> sizes;
    auto got = takeAll(ring, &sizes);
    auto want = count(0, 200);
    auto after = count(1030, 150);
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 100, 50}));
}

TEST(BlockRing, WithoutTakingFullBlocksAreDroppedAndCounted) {
    BlockRing ring(2, 100, 2); // the hand-over holds 4 blocks
    for (std::size_t b = 0; b < 8; ++b) {
        ring.topUp(); // topped up, never taken
        const auto v = frames(b * 100, 100);
        ring.push(v.data(), v.size());
    }
    EXPECT_EQ(ring.droppedBlocks(), 4u);
    EXPECT_EQ(ring.droppedFrames(), 400u);
    ring.close();
    EXPECT_EQ(takeAll(ring), count(0, 400)) << "the first four, in order";
}

TEST(BlockRing, NothingIsTakenAfterClose) {
    BlockRing ring(1, 64, 2);
    ring.topUp();
    std::vector<float> v(10, 0.5f);
    ring.push(v.data(), v.size());
    ring.close();
    ring.close(); // idempotent
    EXPECT_TRUE(ring.closed());
    ring.push(v.data(), v.size());
    BlockRing::Block block;
    ASSERT_TRUE(ring.take(block));
    EXPECT_EQ(block.size, 10u);
    EXPECT_FALSE(ring.take(block));
    EXPECT_EQ(ring.droppedFrames(), 0u) << "after the end nothing counts as lost";
    EXPECT_EQ(ring.topUp(), 0u) << "no more blocks for a closed ring";
}

// A real audio-side thread pushing as fast as it can while the main thread takes and tops up
// at its own pace: what arrives is in order and unchanged, and what does not is counted. The
// progress flag is relaxed on purpose: it orders nothing, so only the ring's own hand-over
// keeps the two threads apart, as on the audio thread, and ThreadSanitizer checks just that.
TEST(BlockRing, HandsOverBetweenTwoThreads) {
    for (bool closeEarly : {false, true}) {
        SCOPED_TRACE(closeEarly ? "closed while pushing" : "closed after the last push");
        BlockRing ring(2, 256, 8);
        ring.topUp();
        constexpr std::size_t TOTAL = 400000;
        const std::vector<float> all = frames(0, TOTAL);
        std::atomic<std::size_t> pushed{0};
        std::atomic<bool> mainClosed{false};
        std::thread audio([&] {
            std::size_t done = 0;
            while (done < TOTAL) {
                const std::size_t n = std::min<std::size_t>(TOTAL - done, 64 + done % 300);
                // The close is to meet a producer still at work: the last push waits for it.
                while (closeEarly && done + n == TOTAL && !mainClosed.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                ring.push(all.data() + 2 * done, 2 * n);
                done += n;
                pushed.store(done, std::memory_order_relaxed);
                std::this_thread::yield(); // the main thread gets its turns, as beside a device
            }
        });
        std::vector<std::size_t> got;
        std::size_t torn = 0; // frames whose two values do not belong together
        BlockRing::Block block;
        while (pushed.load(std::memory_order_relaxed) < TOTAL) {
            if (closeEarly && pushed.load(std::memory_order_relaxed) > TOTAL / 2) {
                ring.close();
                mainClosed.store(true, std::memory_order_relaxed);
            }
            while (ring.take(block)) {
                for (std::size_t i = 0; i < block.size; i += 2) {
                    torn += block.values[i + 1] != -block.values[i];
                    got.push_back(std::size_t(block.values[i]));
                }
                ring.recycle(std::move(block));
            }
            ring.topUp();
        }
        audio.join();
        EXPECT_EQ(torn, 0u);
        ring.close();
        auto rest = takeAll(ring);
        got.insert(got.end(), rest.begin(), rest.end());

        ASSERT_FALSE(got.empty());
        for (std::size_t i = 1; i < got.size(); ++i)
            ASSERT_LT(got[i - 1], got[i]) << "order kept, at " << i;
        // Every frame pushed before the end either arrived or was counted; none twice.
        if (closeEarly)
            EXPECT_LE(got.size() + ring.droppedFrames(), TOTAL);
        else
            EXPECT_EQ(got.size() + ring.droppedFrames(), TOTAL);
    }
}

} // namespace
