// What a control port holds, as the plug-in and its panel use it. A host
// may write anything into a port (automation gone wrong, a hostile or broken
// host): a value is held to the port's declared range before use, and one
// that is no number at all (NaN, an infinity) keeps the last value that was.
#pragma once

#include <cmath>
#include <cstdint>

#include "lv2/Lv2Protocol.h"

namespace tamo_lv2 {

// `value` held to [low, high]; `last` when it is not finite.
inline float heldPortValue(float value, float last, float low, float high) noexcept {
    if (!std::isfinite(value))
        return last;
    return value < low ? low : value > high ? high : value;
}

// A parameter port's value, held to its range.
inline float heldParameterValue(float value, float last) noexcept {
    return heldPortValue(value, last, kParameterPortMinimum, kParameterPortMaximum);
}

// The program a Kit port value stands for: held to 0..count-1 first, then
// rounded to the nearest (so 1e30 is the last program, not whatever an
// overflowing conversion gives); `last` when the value is not finite.
inline int32_t heldKitProgram(float value, int32_t last, int32_t count) noexcept {
    if (!std::isfinite(value))
        return last;
    const float held = heldPortValue(value, 0.0f, 0.0f, static_cast<float>(count - 1));
    return static_cast<int32_t>(std::lround(held));
}

} // namespace tamo_lv2
