// Marks a hot loop over pixels to be compiled twice, once for AVX2 and once for any x86-64, the one to run
// chosen when the program loads: byte shuffles such as 32 to 24 bits run as vector instructions where the
// processor has them, while the program still runs on every x86-64.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PVX_SANITIZED_BUILD
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PVX_SANITIZED_BUILD
#endif

// Sanitized builds take the plain loop: their run-time starts after the loader picks a version.
#if defined(__x86_64__) && !defined(PVX_SANITIZED_BUILD)
#define PVX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PVX_VECTOR_CLONES
#endif
