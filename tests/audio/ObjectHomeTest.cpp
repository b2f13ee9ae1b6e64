// What a thread makes, that thread destroys: objects made under an ObjectHome come back to its
// thread when dropped elsewhere, and the sample loader's samples are freed on its worker, not
// on the thread that drops them. The frees are watched by a hook on every free of the process:
// a replaced global operator delete, or ThreadSanitizer's free hook (its runtime brings its own
// operator delete).

#include "platform/audio/ObjectHome.h"
#include "platform/audio/SampleLoader.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <new>
#include <thread>
#include <vector>

#include "ThreadSanitizerHooks.h"

// The replaced global new and delete pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Blocks whose free is watched, and the thread that freed each (0 until then).
constexpr std::size_t WATCHED = 4;
std::array<std::atomic<const void*>, WATCHED> watched{};
std::array<std::atomic<std::uintptr_t>, WATCHED> freedBy{};

void noteFree(const volatile void* p) {
    if (!p)
        return;
    for (std::size_t i = 0; i < WATCHED; ++i)
        if (watched[i].load(std::memory_order_relaxed) == p)
            freedBy[i].store(std::uintptr_t(pthread_self()), std::memory_order_relaxed);
}

#if defined(TONVALE_TSAN)
void onMalloc(const volatile void*, std::size_t) {}
const int hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, noteFree);
#endif

} // namespace

#if !defined(TONVALE_TSAN)
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    noteFree(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    noteFree(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    noteFree(p);
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    noteFree(p);
    std::free(p);
}
#endif

using namespace tonvale::audio;

namespace {

std::uintptr_t self() {
    return std::uintptr_t(pthread_self());
}

// Records the thread that destroyed it; may own another object, as a sample owns its data.
struct Tracked {
    std::atomic<std::uintptr_t>* destroyedBy;
    std::shared_ptr<Tracked> inner;
    explicit Tracked(std::atomic<std::uintptr_t>* by, std::shared_ptr<Tracked> in = nullptr)
        : destroyedBy(by), inner(std::move(in)) {}
    ~Tracked() { destroyedBy->store(self()); }
};

TEST(ObjectHome, WhatTheHomeThreadMadeComesBackToItToBeDestroyed) {
    ObjectHome home;
    std::atomic<std::uintptr_t> outerBy{0}, innerBy{0}, homeId{0};
    std::shared_ptr<Tracked> made;
    std::latch ready(1), dropped(1);
    std::thread worker([&] {
        ObjectHome::Scope scope(home);
        homeId = self();
        made = ObjectHome::make<Tracked>(&outerBy, ObjectHome::make<Tracked>(&innerBy));
        ready.count_down();
        dropped.wait();
        home.destroyReturned();
    });
    ready.wait();
    made.reset(); // the last owner, on this thread
    EXPECT_EQ(outerBy.load(), 0u) << "destroyed where it was dropped";
    dropped.count_down();
    worker.join();
    EXPECT_EQ(outerBy.load(), homeId.load());
    EXPECT_EQ(innerBy.load(), homeId.load()) << "what it owned went with it";
}

TEST(ObjectHome, DroppedAtHomeOrWithoutOneItIsDestroyedAtOnce) {
    std::atomic<std::uintptr_t> atHome{0}, homeless{0};
    {
        ObjectHome home;
        ObjectHome::Scope scope(home);
        auto object = ObjectHome::make<Tracked>(&atHome);
        object.reset();
        EXPECT_EQ(atHome.load(), self());
    }
    std::shared_ptr<Tracked> made;
    std::thread([&] { made = ObjectHome::make<Tracked>(&homeless); }).join();
    made.reset();
    EXPECT_EQ(homeless.load(), self());
}

// The home's thread has ended: what came back and was not destroyed yet goes with the home,
// and what is dropped after it is destroyed where it is dropped.
TEST(ObjectHome, OutlivingTheirHomeObjectsAreDestroyedWhereTheyAreDropped) {
    std::atomic<std::uintptr_t> returnedBy{0}, laterBy{0};
    std::shared_ptr<Tracked> returned, later;
    {
        ObjectHome home;
        std::thread([&] {
            ObjectHome::Scope scope(home);
            returned = ObjectHome::make<Tracked>(&returnedBy);
            later = ObjectHome::make<Tracked>(&laterBy);
        }).join();
        returned.reset();
        EXPECT_EQ(returnedBy.load(), 0u);
    }
    EXPECT_EQ(returnedBy.load(), self());
    later.reset();
    EXPECT_EQ(laterBy.load(), self());
}

// A mono 16-bit WAV of `frames` frames at 44100 Hz.
void writeWav(const std::filesystem::path& file, std::uint32_t frames) {
    std::vector<std::uint8_t> b;
    const auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(std::uint16_t(std::int16_t((i % 200) * 100 - 10000)), 2);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                std::streamsize(b.size()));
}

// Dropping an instrument's samples on the main thread frees nothing there: the sample, its
// data at its own rate and its data converted for a 48 kHz device are freed on the worker.
TEST(ObjectHome, TheLoadersSamplesAreFreedOnItsWorker) {
    TempFolder root;
    writeWav(root / "bar.wav", 20000);
    SampleLoader loader;
    auto request = loader.load("bar", 48000, root.path());
    SamplePtr sample = request->take();
    ASSERT_TRUE(sample);
    ASSERT_TRUE(sample->isReadyAt(48000));
    watched[0] = sample.get();
    watched[1] = sample->playableAt(44100)->planes.data();
    watched[2] = sample->playableAt(48000)->planes.data();
    ASSERT_NE(watched[1].load(), watched[2].load());
    request.reset();
    sample.reset();
    loader.finishQueued();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(freedBy[i].load(), 0u) << "not freed";
        EXPECT_NE(freedBy[i].load(), self()) << "freed by the thread that dropped it";
        EXPECT_EQ(freedBy[i].load(), freedBy[0].load());
        watched[i] = nullptr;
    }
}

} // namespace
