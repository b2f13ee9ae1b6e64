#pragma once
// TONVALE_SIMD_CLONES: builds a hot loop twice on x86-64 Linux, for AVX2 and for the baseline,
// and lets the loader pick one for the processor at hand. Elsewhere (ARM phones and tablets,
// systems without ifunc) it is empty and the baseline build is the only one.

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define TONVALE_SIMD_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define TONVALE_SIMD_CLONES
#endif
