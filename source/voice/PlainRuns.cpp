// The loop that adds two voices' plain runs in one pass over their buses.
// Like the drum voice's loops it never reassociates: each output sample gets
// the same operations in the same order as two single-voice passes give it,
// whatever the width of the vectors it runs on.
#include <cstdint>

#include "Common/VectorSupport.h"
#include "voice/Voice.h"

namespace {

[[gnu::always_inline]] inline void
addRunsToTwoBuses(float* __restrict left, float* __restrict right, const float* __restrict first,
                  const float* __restrict second, float firstL, float firstR, float secondL,
                  float secondR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f) {
        left[f] = left[f] + first[f] * firstL + second[f] * secondL;
        right[f] = right[f] + first[f] * firstR + second[f] * secondR;
    }
}

// A mono bus takes each voice's left share, then its right one.
[[gnu::always_inline]] inline void addRunsToOneBus(float* __restrict bus,
                                                   const float* __restrict first,
                                                   const float* __restrict second, float firstL,
                                                   float firstR, float secondL, float secondR,
                                                   int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f)
        bus[f] = bus[f] + first[f] * firstL + first[f] * firstR + second[f] * secondL +
                 second[f] * secondR;
}

[[gnu::always_inline]] inline void
addRunsBody(const Voice::PlainRun& first, const Voice::PlainRun& second, int32_t frames) noexcept {
    if (first.left == first.right)
        addRunsToOneBus(first.left, first.samples, second.samples, first.gainLeft, first.gainRight,
                        second.gainLeft, second.gainRight, frames);
    else
        addRunsToTwoBuses(first.left, first.right, first.samples, second.samples, first.gainLeft,
                          first.gainRight, second.gainLeft, second.gainRight, frames);
}

#ifdef TAMO_WIDE_VECTORS
[[gnu::target("avx2,bmi2")]] void
addRunsWide(const Voice::PlainRun& first, const Voice::PlainRun& second, int32_t frames) noexcept {
    addRunsBody(first, second, frames);
}

[[gnu::target(TAMO_WIDEST_TARGET ",prefer-vector-width=512")]] void
addRunsWidest(const Voice::PlainRun& first, const Voice::PlainRun& second,
              int32_t frames) noexcept {
    addRunsBody(first, second, frames);
}
#endif

} // namespace

void addPlainRuns(const Voice::PlainRun& first, const Voice::PlainRun& second,
                  int32_t frames) noexcept {
#ifdef TAMO_WIDE_VECTORS
    // 512-bit stores that straddle two cache lines cost more than the
    // 256-bit ones save: the widest loop takes only buses on whole lines.
    const auto busAddresses =
        reinterpret_cast<uintptr_t>(first.left) | reinterpret_cast<uintptr_t>(first.right);
    if (busAddresses % 64 == 0 && vectorsupport::widest())
        return addRunsWidest(first, second, frames);
    if (vectorsupport::wide())
        return addRunsWide(first, second, frames);
#endif
    addRunsBody(first, second, frames);
}
