#pragma once
// DenormalGuard: flushes denormal floats to zero for its lifetime on the current thread and
// restores the previous mode afterwards. Decaying feedback (reverb tails, filter states) would
// otherwise crawl through denormals, which costs x86 cores up to a hundred times per operation.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tonvale::audio {

class DenormalGuard {
  public:
    DenormalGuard() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040u); // flush-to-zero and denormals-are-zero
#elif defined(__aarch64__)
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        unsigned long v = saved_ | (1ul << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(v));
#endif
    }
    ~DenormalGuard() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved_);
#elif defined(__aarch64__)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

  private:
#if defined(__aarch64__)
    unsigned long saved_ = 0;
#else
    unsigned int saved_ = 0;
#endif
};

} // namespace tonvale::audio
