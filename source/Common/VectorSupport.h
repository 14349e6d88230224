// The one way the loops that gain from wider vectors get them: on x86-64
// Linux such a loop is compiled twice, for the baseline (SSE2) and for AVX2,
// and the loader binds the one the processor can run when the library is
// loaded (no test per call). Elsewhere it is compiled once. The loops are
// plain ones that the compiler vectorises across frames, never
// reassociating and with no fused multiply-add (-ffp-contract=off), so both
// copies give every sample the same bits.
//
// Only the widths that pay are kept: 512-bit copies of these loops saved
// less than a twentieth of a whole render's CPU where the processor has them.
//
// ThreadSanitizer builds take the baseline copy alone: the loader runs the
// copies' selector before the sanitizer's runtime is set up, and an
// instrumented selector crashes there.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define TAMO_HAS_VECTOR_CLONES 1
#define TAMO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAMO_VECTOR_CLONES
#endif
