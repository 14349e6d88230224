// The arithmetic behind the voice's pitched loops, apart so that tests can
// hold it against plain one-by-one addition.
//
// Pitched playback adds the rate to the position once per frame. Within one
// binade [2^e, 2^(e+1)) of the position every sum is rounded to a multiple
// of the same unit 2^(e-52), so each addition adds the same amount, the rate
// rounded to that unit: the positions are `position + j * step`, exactly,
// until one would reach the binade's top. In units they are integers, and
// the integer part of a position is a shift of its count of units. No run is
// promised below 4, where the rate is not small beside the position, nor
// when the rate lies half-way between two multiples of the unit (the rounding
// then depends on the position): those frames step one at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace pitched {

struct ExactRun {
    int32_t steps = 0;        // positions position + j * step, j <= steps, are exact
    double step = 0.0;        // the rate rounded to the unit
    int32_t unitShift = 0;    // 52 - e: the integer part of a position of n units is n >> unitShift
    double unitsPerOne = 0.0; // 2^unitShift
    uint64_t units = 0;       // the position, in units
    uint64_t unitsPerStep = 0; // the step, in units
};

inline ExactRun exactRun(double position, double rate, int32_t limit) noexcept {
    ExactRun run;
    if (!(position >= 4.0) || !(rate > 0.0) || limit <= 1)
        return run;
    uint64_t bits;
    std::memcpy(&bits, &position, sizeof bits);
    const uint64_t exponentBits = bits & 0x7FF0000000000000ull;
    const uint64_t unitBits = exponentBits - (52ull << 52);
    double low;  // 2^e
    double unit; // 2^(e-52)
    std::memcpy(&low, &exponentBits, sizeof low);
    std::memcpy(&unit, &unitBits, sizeof unit);
    if (!(rate < low))
        return run;
    const double step = (low + rate) - low;
    const double rest = rate - step;
    if (rest == 0.5 * unit || rest == -0.5 * unit)
        return run;
    const double ceiling = (low + low) - unit; // the highest position a step may reach
    int64_t steps = static_cast<int64_t>((ceiling - position) / step);
    if (steps > limit)
        steps = limit;
    while (steps > 0 && position + static_cast<double>(steps) * step > ceiling)
        --steps;
    run.steps = static_cast<int32_t>(steps);
    run.step = step;
    run.unitShift = 52 - static_cast<int32_t>((exponentBits >> 52) - 1023);
    const uint64_t scaleBits = static_cast<uint64_t>(1023 + run.unitShift) << 52;
    std::memcpy(&run.unitsPerOne, &scaleBits, sizeof run.unitsPerOne);
    run.units = static_cast<uint64_t>(position * run.unitsPerOne);
    run.unitsPerStep = static_cast<uint64_t>(step * run.unitsPerOne);
    return run;
}

// Of the positions position + j * step, j < count, how many lie before the
// end of the sample.
inline int32_t framesBeforeEnd(double position, double step, int32_t count, int32_t end) noexcept {
    const double last = static_cast<double>(end);
    if (position + static_cast<double>(count - 1) * step < last)
        return count;
    auto before = static_cast<int32_t>((last - position) / step);
    if (before > count)
        before = count;
    while (before > 0 && position + static_cast<double>(before - 1) * step >= last)
        --before;
    while (before < count && position + static_cast<double>(before) * step < last)
        ++before;
    return before;
}

} // namespace pitched
