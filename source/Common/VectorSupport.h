// Which vector widths the processor running us offers, for the loops that
// come in more than one width. Read from what the runtime found at load: no
// lock, no system call.
#pragma once

#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define TAMO_WIDE_VECTORS 1
// What the 512-bit loops are compiled for.
#define TAMO_WIDEST_TARGET "avx2,bmi2,avx512f,avx512dq,avx512vl"

#include <cstdint>

namespace vectorsupport {

inline bool wide() noexcept {
    return __builtin_cpu_supports("avx2");
}

// AVX-512 only from the generations that also have VBMI2: the earlier ones
// lower the clock of the whole core for a while after 512-bit arithmetic,
// which would slow whatever else runs there.
inline bool widest() noexcept {
    return wide() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2");
}

// 512-bit stores that straddle two cache lines cost more than the 256-bit
// ones save, so the widest loops that store into buses take only buses that
// start on a line.
inline bool onWholeCacheLines(const float* left, const float* right) noexcept {
    return ((reinterpret_cast<uintptr_t>(left) | reinterpret_cast<uintptr_t>(right)) % 64) == 0;
}

} // namespace vectorsupport
#endif
