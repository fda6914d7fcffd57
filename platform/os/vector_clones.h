// Marks a hot loop over pixels to be compiled twice, once for AVX2 and once for any x86-64, the one to run
// chosen when the program loads: byte shuffles such as 32 to 24 bits run as vector instructions where the
// processor has them, while the program still runs on every x86-64.
#pragma once

// GCC only (clang does not yet clone function templates), and not in sanitized builds: their run-time
// starts after the loader has picked a version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define PVX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PVX_VECTOR_CLONES
#endif
