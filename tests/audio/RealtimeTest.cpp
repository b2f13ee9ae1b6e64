// The render path and the audio side of the block ring never allocate: a global operator new
// that counts while armed. ThreadSanitizer's runtime brings its own operator new, which cannot
// be replaced there; its allocator calls a hook on every allocation instead (malloc included).

#include "AudioTestUtil.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioTap.h"
#include "platform/audio/BlockRing.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ThreadSanitizerHooks.h"

namespace {
thread_local bool armed = false;
std::atomic<int> allocations{0};

#if defined(TONVALE_TSAN)
void onMalloc(const volatile void*, std::size_t) {
    if (armed)
        allocations.fetch_add(1);
}
void onFree(const volatile void*) {}
const int hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#else
void* allocate(std::size_t n) {
    if (armed)
        allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
#endif
} // namespace

#if !defined(TONVALE_TSAN)
void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

using namespace tonvale::audio;
using namespace tonvale::audio::test;

namespace {

struct Armed {
    Armed() { armed = true; }
    ~Armed() { armed = false; }
};

TEST(Realtime, TheHookCatchesAnAllocation) {
    const int before = allocations.load();
    {
        Armed a;
        int* volatile p = new int(3); // volatile: an unused allocation may be elided
        delete p;
    }
    EXPECT_EQ(allocations.load(), before + 1);
}

TEST(Realtime, RenderingAllocatesNothing) {
    auto device = std::make_unique<ManualDevice>(48000, 256);
    AudioEngine engine(std::move(device), {48000, 256, 2});
    auto reverb = std::make_shared<ReverbFilter>();
    reverb->setPreset(8);
    std::size_t tapped = 0;
    auto tap =
        std::make_shared<AudioTap>([&](std::span<const float> d, int) { tapped += d.size(); });
    engine.attachFilter(reverb);
    engine.attachFilter(tap);

    auto sample = sineSample(440.0, 44100, 44100);
    std::vector<std::shared_ptr<Voice>> voices;
    for (int i = 0; i < 168; ++i) {
        voices.push_back(engine.createVoice());
        voices.back()->setSample(sample);
        voices.back()->setVolume(0.005f);
    }
    // Loud enough (+6 dB) that the output limiter works on every other stretch of blocks.
    std::vector<std::shared_ptr<Voice>> loud;
    for (int i = 0; i < 4; ++i) {
        loud.push_back(engine.createVoice());
        loud.back()->setSample(constantSample(0.5f, 12000, 48000));
    }
    std::vector<float> out(256 * 2);
    float loudest = 0.0f;
    engine.update();
    const int before = allocations.load();
    for (int b = 0; b < 200; ++b) {
        if (b % 100 == 0)
            for (auto& v : loud)
                v->play();
        // Commands of every kind, queued on this thread, then applied inside the armed render.
        for (int i = b % 4; i < 168; i += 4) {
            switch (b % 5) {
            case 0:
                voices[i]->play();
                break;
            case 1:
                voices[i]->setVolume(0.004f);
                break;
            case 2:
                voices[i]->pause();
                break;
            case 3:
                voices[i]->resume();
                break;
            case 4:
                voices[i]->stop();
                voices[i]->play();
                break;
            }
        }
        if (b == 100)
            reverb->setDecayTime(3.0f);
        if (b == 150)
            reverb->setReflectionsDelay(0.05f); // the delays' cross-fade path
        {
            Armed a;
            engine.render(out.data(), 256);
        }
        loudest = std::max(loudest, peak(out));
    }
    EXPECT_EQ(allocations.load(), before);
    EXPECT_EQ(tapped, 200u * 256 * 2);
    EXPECT_GT(loudest, 0.9f) << "the limiter had work";
    EXPECT_LT(loudest, 1.0f);
}

// The audio thread's side of the block hand-over: blocks filled and handed over, a missing block and a
// full hand-over dropped and counted, all without an allocation on the pushing thread.
TEST(Realtime, PushingIntoABlockRingAllocatesNothing) {
    tonvale::audio::BlockRing ring(2, 1024, 4);
    ring.topUp();
    std::vector<float> buffer(256 * 2, 0.25f);
    const int before = allocations.load();
    for (int b = 0; b < 400; ++b) {
        {
            Armed a;
            ring.push(buffer.data(), buffer.size());
        }
        // The main thread's frame, unarmed: takes and tops up for a while, then falls behind.
        if (b < 100 && b % 4 == 3) {
            tonvale::audio::BlockRing::Block block;
            while (ring.take(block))
                ring.recycle(std::move(block));
            ring.topUp();
        }
        if (b == 300)
            ring.topUp(); // full blocks then find the hand-over full
    }
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(ring.droppedBlocks(), 0u);
}

} // namespace
