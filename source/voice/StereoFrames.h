// Eight interleaved stereo frames apart into their eight left and eight right
// samples, for the AVX2 loops of the voices. Frames 0, 1 and 4, 5 are loaded
// into one register, 2, 3 and 6, 7 into another, 128 bits at a time, so that
// one in-lane shuffle each gives both sides in order.
#pragma once

#include "Common/VectorSupport.h"

#ifdef TAMO_WIDE_VECTORS
#include <immintrin.h>

[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
splitEightStereoFrames(const float* frames, __m256& left, __m256& right) noexcept {
    const __m256 first = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(frames)),
                                              _mm_loadu_ps(frames + 8), 1);
    const __m256 second = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(frames + 4)),
                                               _mm_loadu_ps(frames + 12), 1);
    left = _mm256_shuffle_ps(first, second, 0x88);
    right = _mm256_shuffle_ps(first, second, 0xDD);
}
#endif
