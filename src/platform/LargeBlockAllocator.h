#pragma once
// LargeBlockAllocator: an allocator for buffers of tens or hundreds of megabytes that are filled
// once (a song's export). Blocks of 2 MB and more come straight from the system as fresh zeroed
// pages, marked for huge pages, so faulting them in costs one fault per 2 MB instead of one per
// 4 KB; smaller ones come from calloc. Every block is zeroed, so elements are left
// default-initialised: a float is 0 without a pass to write it. Needs only POSIX; any thread.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tonvale {

template <class T> class LargeBlockAllocator {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                      std::is_trivially_destructible_v<T>,
                  "elements are left as the zeroed block holds them");

  public:
    using value_type = T;
    // The huge page size of x86-64 and ARM64 kernels.
    static constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T) - HUGE_PAGE)
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < HUGE_PAGE) {
            void* p = std::calloc(n ? n : 1, sizeof(T));
            if (!p)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        // One huge page more than asked, to start the block on a huge-page boundary.
        const std::size_t mapped = roundUp(bytes) + HUGE_PAGE;
        void* p =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        auto* base = static_cast<char*>(p);
        char* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::size_t>(base)));
        // The slack before and after the aligned block goes back at once.
        if (aligned != base)
            ::munmap(base, std::size_t(aligned - base));
        const std::size_t kept = roundUp(bytes);
        char* end = aligned + kept;
        if (end != base + mapped)
            ::munmap(end, std::size_t(base + mapped - end));
        // Advice only: without transparent huge pages the block is ordinary pages.
        ::madvise(aligned, kept, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < HUGE_PAGE)
            std::free(p);
        else
            ::munmap(p, roundUp(bytes));
    }

    // Default-initialisation: the block is already zero.
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }

  private:
    static std::size_t roundUp(std::size_t bytes) {
        return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    }
};

} // namespace tonvale
