#pragma once
// TONVALE_SIMD_CLONES: builds a hot loop twice on x86-64 Linux, for AVX2 and for the baseline,
// and lets the loader pick one for the processor at hand. Elsewhere (ARM phones and tablets,
// systems without ifunc) it is empty and the baseline build is the only one. Under
// ThreadSanitizer too: the loader runs the picking function before the sanitizer's runtime is
// up, and the instrumented function crashes the program before main.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TONVALE_NO_SIMD_CLONES 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TONVALE_NO_SIMD_CLONES 1
#endif

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(TONVALE_NO_SIMD_CLONES)
#define TONVALE_SIMD_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define TONVALE_SIMD_CLONES
#endif
