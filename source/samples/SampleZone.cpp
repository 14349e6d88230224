#include "samples/SampleZone.h"

SampleZone::~SampleZone() {
    delete[] samples;
    delete set;
}

ZoneSet::~ZoneSet() {
    for (int32_t i = 1; i < count; ++i)
        delete members[i];
}

const SampleZone* ZoneSet::pick(uint32_t* random) noexcept {
    int32_t member = 0;
    if (mode == AlternativeMode::Random) {
        // xorshift32: full period over the non-zero states, the same on every
        // platform; the high bits scale to the member count without a division.
        uint32_t state = *random != 0 ? *random : kAlternativeSeed;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        *random = state;
        member = static_cast<int32_t>((uint64_t{state} * static_cast<uint32_t>(count)) >> 32);
    } else {
        member = nextMember < count ? nextMember : 0;
        nextMember = member + 1 < count ? member + 1 : 0;
    }
    return members[member];
}
