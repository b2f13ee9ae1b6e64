#pragma once
// TONVALE_SIMD_CLONES: builds a hot loop twice on x86-64 Linux, for AVX2 and for the baseline,
// and lets the loader pick one for the processor at hand. Elsewhere (ARM phones and tablets,
// systems without ifunc) it is empty and the baseline build is the only one. Under
// ThreadSanitizer too: the loader runs the picking function before the sanitizer's runtime is
// up, and the instrumented function crashes the program before main.
//
// Where the two builds need different code (eight floats to a register with AVX, four with
// SSE), the function is written twice instead, the loader picking in the same way:
//
//   #if TONVALE_SIMD_VERSIONS
//   TONVALE_AVX2_VERSION void f() { ... }
//   #endif
//   TONVALE_BASELINE_VERSION void f() { ... }
//
// The picking goes by what the processor reports (cpuid), not by the C library's tunables.
// Defining TONVALE_NO_SIMD_CLONES leaves the baseline build only, as on ARM: the tests build
// the reverb so to run its baseline code on an AVX2 machine.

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
#define TONVALE_SIMD_VERSIONS 1
#define TONVALE_AVX2_VERSION [[gnu::target("avx2")]]
#define TONVALE_BASELINE_VERSION [[gnu::target("default")]]
#else
#define TONVALE_SIMD_CLONES
#define TONVALE_SIMD_VERSIONS 0
#define TONVALE_BASELINE_VERSION
#endif
