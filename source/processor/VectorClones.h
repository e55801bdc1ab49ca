#pragma once

// Marks a hot loop's function to be compiled twice, for the x86-64 baseline
// and for AVX2, with the processor's own choice made once when the plug-in
// loads. Both copies perform the same IEEE operations in the same order (no
// fused multiply-adds), so they give identical results. Only where the
// toolchain resolves such choices at load time (GCC on x86-64 ELF; clang does
// not clone templates) and no sanitizer runtime has to be up before the choice
// is made; elsewhere the baseline copy alone is built.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) &&         \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QUORVEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUORVEL_VECTOR_CLONES
#endif
