#pragma once

#include <cstdint>

namespace kitgen {

// Integer noise source: the same seed gives the same sequence everywhere.
class Random {
  public:
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0) {
            state = 0x12345678u;
        }
        for (int i = 0; i < 4; ++i) {
            next();
        }
    }

    uint32_t next() {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // 0 .. 1 (exclusive), 24 bits of resolution.
    double uniform() { return static_cast<double>(next() >> 8) * (1.0 / 16777216.0); }

    // -1 .. 1
    double bipolar() { return uniform() * 2.0 - 1.0; }

    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

  private:
    uint32_t state;
};

} // namespace kitgen
