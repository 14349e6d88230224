// The loop that adds two voices' plain runs in one pass over their buses.
// Like the drum voice's loops it never reassociates: each output sample gets
// the same operations in the same order as two single-voice passes give it,
// whatever the width of the vectors it runs on.
#include <cstdint>

#include "Common/VectorSupport.h"
#include "voice/StereoFrames.h"
#include "voice/Voice.h"

namespace {

// `FirstStride` and `SecondStride` step through each voice's samples: 2 for
// interleaved stereo, whose right sample follows the left one.
template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void
addRunsToTwoBuses(float* __restrict left, float* __restrict right, const float* __restrict first,
                  const float* __restrict second, float firstL, float firstR, float secondL,
                  float secondR, int32_t frames) noexcept {
    // With stride 2, frame 3 reads samples 6 and 7; with stride 1 both index expressions give 3,
    // so a mono sample feeds both sides. The sums run from left to right, bus first, because float
    // addition rounds at each step and another grouping could change the result.
    for (int32_t f = 0; f < frames; ++f) {
        left[f] = left[f] + first[FirstStride * f] * firstL + second[SecondStride * f] * secondL;
        right[f] = right[f] + first[FirstStride * f + FirstStride - 1] * firstR +
                   second[SecondStride * f + SecondStride - 1] * secondR;
    }
}

// A mono bus takes each voice's left share, then its right one.
template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void
addRunsToOneBus(float* __restrict bus, const float* __restrict first,
                const float* __restrict second, float firstL, float firstR, float secondL,
                float secondR, int32_t frames) noexcept {
    // The four shares go in one after another, the first voice's two before the second's. Summing
    // a voice's sides beforehand would round differently from rendering the voices separately.
    for (int32_t f = 0; f < frames; ++f)
        bus[f] = bus[f] + first[FirstStride * f] * firstL +
                 first[FirstStride * f + FirstStride - 1] * firstR +
                 second[SecondStride * f] * secondL +
                 second[SecondStride * f + SecondStride - 1] * secondR;
}

// Adds frames `from` to `frames - 1`. Samples advance by stride times `from`, buses by `from`
// alone: starting at frame 8, a stereo run skips 16 floats and each bus 8.
template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void addRunsOf(const Voice::PlainRun& first,
                                             const Voice::PlainRun& second, int32_t from,
                                             int32_t frames) noexcept {
    const float* firstSamples = first.samples + FirstStride * from;
    const float* secondSamples = second.samples + SecondStride * from;
    // Equal pointers mean a mono bus. They must not reach the two-bus loop, whose `__restrict`
    // parameters promise that left and right do not overlap.
    if (first.left == first.right)
        addRunsToOneBus<FirstStride, SecondStride>(first.left + from, firstSamples, secondSamples,
                                                   first.gainLeft, first.gainRight, second.gainLeft,
                                                   second.gainRight, frames - from);
    else
        addRunsToTwoBuses<FirstStride, SecondStride>(
            first.left + from, first.right + from, firstSamples, secondSamples, first.gainLeft,
            first.gainRight, second.gainLeft, second.gainRight, frames - from);
}

// The version for any processor. Choosing the strides once per block makes them compile-time
// constants in the loop, so no frame has to test for stereo.
[[gnu::always_inline]] inline void
addRunsBody(const Voice::PlainRun& first, const Voice::PlainRun& second, int32_t frames) noexcept {
    if (first.stereo && second.stereo)
        addRunsOf<2, 2>(first, second, 0, frames);
    else if (first.stereo)
        addRunsOf<2, 1>(first, second, 0, frames);
    else if (second.stereo)
        addRunsOf<1, 2>(first, second, 0, frames);
    else
        addRunsOf<1, 1>(first, second, 0, frames);
}

#ifdef TAMO_WIDE_VECTORS
// Eight frames of a voice's samples as left and right.
template <int32_t Stride>
[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
eightFrames(const float* samples, __m256& left, __m256& right) noexcept {
    // A mono run needs one load, and both sides share it; a stereo run takes sixteen floats and
    // separates them.
    if constexpr (Stride == 1) {
        left = right = _mm256_loadu_ps(samples);
    } else {
        splitEightStereoFrames(samples, left, right);
    }
}

// Does the scalar loops' arithmetic on eight frames at a time. Multiply and add stay separate
// instructions, since a fused one would round once where the scalar code rounds twice.
template <int32_t FirstStride, int32_t SecondStride>
[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
addRunsWideOf(const Voice::PlainRun& first, const Voice::PlainRun& second,
              int32_t frames) noexcept {
    const __m256 firstL = _mm256_set1_ps(first.gainLeft);
    const __m256 firstR = _mm256_set1_ps(first.gainRight);
    const __m256 secondL = _mm256_set1_ps(second.gainLeft);
    const __m256 secondR = _mm256_set1_ps(second.gainRight);
    float* left = first.left;
    float* right = first.right;
    int32_t f = 0;
    // Only full groups of eight are taken, so no load or store passes the end of the block. With
    // 19 frames this covers 0 to 15 and leaves `f` at 16.
    for (; f + 8 <= frames; f += 8) {
        __m256 a, b, c, d;
        eightFrames<FirstStride>(first.samples + FirstStride * f, a, b);
        eightFrames<SecondStride>(second.samples + SecondStride * f, c, d);
        __m256 bus = _mm256_loadu_ps(left + f);
        // A mono bus is loaded and stored once with all four shares. Handled as two buses, the
        // second store would overwrite the first and lose one side.
        if (left == right) {
            bus = _mm256_add_ps(_mm256_add_ps(bus, _mm256_mul_ps(a, firstL)),
                                _mm256_mul_ps(b, firstR));
            bus = _mm256_add_ps(_mm256_add_ps(bus, _mm256_mul_ps(c, secondL)),
                                _mm256_mul_ps(d, secondR));
        } else {
            // Left shares `a` and `c` go to this bus, right shares `b` and `d` to the other, first
            // voice before second on both.
            bus = _mm256_add_ps(_mm256_add_ps(bus, _mm256_mul_ps(a, firstL)),
                                _mm256_mul_ps(c, secondL));
            __m256 other = _mm256_loadu_ps(right + f);
            other = _mm256_add_ps(_mm256_add_ps(other, _mm256_mul_ps(b, firstR)),
                                  _mm256_mul_ps(d, secondR));
            _mm256_storeu_ps(right + f, other);
        }
        _mm256_storeu_ps(left + f, bus);
    }
    // The scalar loop finishes the remaining frames from `f`; for 19 frames those are 16, 17 and
    // 18.
    addRunsOf<FirstStride, SecondStride>(first, second, f, frames);
}

// Picks the strides as `addRunsBody` does, but inside a function compiled for AVX2, so the
// always-inline helpers for that target can be inlined here.
[[gnu::target("avx2,bmi2")]] void
addRunsWide(const Voice::PlainRun& first, const Voice::PlainRun& second, int32_t frames) noexcept {
    if (first.stereo && second.stereo)
        addRunsWideOf<2, 2>(first, second, frames);
    else if (first.stereo)
        addRunsWideOf<2, 1>(first, second, frames);
    else if (second.stereo)
        addRunsWideOf<1, 2>(first, second, frames);
    else
        addRunsWideOf<1, 1>(first, second, frames);
}

// Mono runs only: stereo ones gain nothing from 512-bit registers.
[[gnu::target(TAMO_WIDEST_TARGET ",prefer-vector-width=512")]] void
addMonoRunsWidest(const Voice::PlainRun& first, const Voice::PlainRun& second,
                  int32_t frames) noexcept {
    // The plain loop is reused: the target attribute on this function lets the compiler vectorise
    // it with wider registers.
    addRunsOf<1, 1>(first, second, 0, frames);
}
#endif

} // namespace

// `addPlainRuns` writes only through the first run's pointers, so both buses must match. A run
// with a null `left`, the default, never pairs, and neither does a mono bus with a stereo pair
// that shares its left buffer.
bool pairablePlainRuns(const Voice::PlainRun& first, const Voice::PlainRun& second) noexcept {
    return first.left != nullptr && first.left == second.left && first.right == second.right;
}

void addPlainRuns(const Voice::PlainRun& first, const Voice::PlainRun& second,
                  int32_t frames) noexcept {
#ifdef TAMO_WIDE_VECTORS
    // The choice depends on the processor and, for the widest loop, on mono runs and bus
    // alignment. It affects speed only, as each path adds the shares in the same order. Testing
    // the first run's buses is enough because a pair shares them.
    if (!first.stereo && !second.stereo &&
        vectorsupport::onWholeCacheLines(first.left, first.right) && vectorsupport::widest())
        return addMonoRunsWidest(first, second, frames);
    if (vectorsupport::wide())
        return addRunsWide(first, second, frames);
#endif
    addRunsBody(first, second, frames);
}
