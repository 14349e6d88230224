#include "BusMeter.h"

namespace tamohost {

namespace {

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define TAMO_HOST_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAMO_HOST_VECTOR_CLONES
#endif

// The largest magnitude bit pattern, from `most` on; `any` collects every bit.
TAMO_HOST_VECTOR_CLONES
int32_t largestMagnitudeBits(const float* samples, size_t count, int32_t most, uint32_t* any) {
    uint32_t seen = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        seen |= bits;
        const auto magnitude = int32_t(bits & 0x7FFFFFFF);
        most = magnitude > most ? magnitude : most;
    }
    *any = seen;
    return most;
}

} // namespace

bool BusMeter::addPeak(const float* samples, size_t count) {
    uint32_t any = 0;
    peakBits_ = largestMagnitudeBits(samples, count, peakBits_, &any);
    return any == 0;
}

} // namespace tamohost
