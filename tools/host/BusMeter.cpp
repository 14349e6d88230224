#include "BusMeter.h"

#include "Common/VectorSupport.h"

namespace tamohost {

namespace {

// The largest magnitude bit pattern, from `most` on; `any` collects every bit.
// Maximum and or give the same result in any order, so four vectors of
// samples are taken at a time, each into a maximum of its own: one chain of
// maxima through every sample would hold the loop to one vector per cycle.
template <typename Words>
[[gnu::always_inline]] inline int32_t largestMagnitudeBitsOf(const float* samples, size_t count,
                                                             int32_t most, uint32_t* any) {
    constexpr size_t kWords = sizeof(Words) / sizeof(int32_t);
    // Clearing the sign bit leaves patterns that compare as integers in the order of the
    // magnitudes: -0.5 becomes 0x3F000000, below 1.0 at 0x3F800000.
    const Words mask = Words{} + 0x7FFFFFFF;
    Words most0 = Words{} + most, most1 = most0, most2 = most0, most3 = most0;
    Words seen0 = {}, seen1 = {}, seen2 = {}, seen3 = {};
    size_t i = 0;
    // With 8 words to a vector a round takes 32 samples: of 70, two rounds take 64 and the scalar
    // loop the last 6.
    for (; i + 4 * kWords <= count; i += 4 * kWords) {
        Words bits0, bits1, bits2, bits3;
        std::memcpy(&bits0, &samples[i], sizeof bits0);
        std::memcpy(&bits1, &samples[i + kWords], sizeof bits1);
        std::memcpy(&bits2, &samples[i + 2 * kWords], sizeof bits2);
        std::memcpy(&bits3, &samples[i + 3 * kWords], sizeof bits3);
        // Taken before the sign is masked off, so -0.0 leaves the peak alone but still counts as a
        // set bit.
        seen0 |= bits0;
        seen1 |= bits1;
        seen2 |= bits2;
        seen3 |= bits3;
        const Words magnitude0 = bits0 & mask, magnitude1 = bits1 & mask;
        const Words magnitude2 = bits2 & mask, magnitude3 = bits3 & mask;
        most0 = magnitude0 > most0 ? magnitude0 : most0;
        most1 = magnitude1 > most1 ? magnitude1 : most1;
        most2 = magnitude2 > most2 ? magnitude2 : most2;
        most3 = magnitude3 > most3 ? magnitude3 : most3;
    }
    most0 = most1 > most0 ? most1 : most0;
    most2 = most3 > most2 ? most3 : most2;
    most0 = most2 > most0 ? most2 : most0;
    seen0 |= seen1 | seen2 | seen3;
    auto seen = uint32_t(0);
    for (size_t j = 0; j < kWords; ++j) {
        seen |= uint32_t(seen0[j]);
        most = most0[j] > most ? most0[j] : most;
    }
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        seen |= bits;
        const auto magnitude = int32_t(bits & 0x7FFFFFFF);
        most = magnitude > most ? magnitude : most;
    }
    *any = seen;
    return most;
}

TAMO_VECTOR_CLONES
int32_t largestMagnitudeBits(const float* samples, size_t count, int32_t most, uint32_t* any) {
    using Words = int32_t __attribute__((vector_size(32)));
    return largestMagnitudeBitsOf<Words>(samples, count, most, any);
}

} // namespace

bool BusMeter::addPeak(const float* samples, size_t count) {
    uint32_t any = 0;
    peakBits_ = largestMagnitudeBits(samples, count, peakBits_, &any);
    return any == 0;
}

} // namespace tamohost
