#pragma once

// Elementary functions built only from +, -, *, / and floor, so that every
// compiler and C library gives the same bits: the shipped samples must not
// depend on the machine that generated them.

#include <cmath>
#include <cstdint>

namespace kitgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn10 = 2.30258509299404568402;

// Sine of a phase counted in turns (1.0 = one full cycle).
inline double sinTurns(double turns) {
    double x = turns - std::floor(turns + 0.5); // -0.5 .. 0.5
    if (x > 0.25) {
        x = 0.5 - x;
    } else if (x < -0.25) {
        x = -0.5 - x;
    }
    const double r = x * kTwoPi; // -pi/2 .. pi/2
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    p = p * r2 + 1.0;
    return r * p;
}

inline double cosTurns(double turns) {
    return sinTurns(turns + 0.25);
}

// e^x by range reduction to |r| <= ln2 / 2 and a Taylor series.
inline double expOf(double x) {
    if (x < -700.0) {
        return 0.0;
    }
    if (x > 700.0) {
        x = 700.0;
    }
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; ++i) {
        term = term * r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// Natural logarithm for positive x: octave reduction to 1..2, then the
// atanh series.
inline double lnOf(double x) {
    if (x <= 0.0) {
        return -700.0;
    }
    double result = 0.0;
    while (x > 2.0) {
        x /= 2.0;
        result += kLn2;
    }
    while (x < 1.0) {
        x *= 2.0;
        result -= kLn2;
    }
    const double z = (x - 1.0) / (x + 1.0);
    const double z2 = z * z;
    double term = z;
    double sum = 0.0;
    for (int k = 1; k < 60; k += 2) {
        sum += term / k;
        term *= z2;
    }
    return result + 2.0 * sum;
}

inline double dbToGain(double db) {
    return expOf(db * kLn10 / 20.0);
}

// Frequency ratio of a pitch interval in semitones.
inline double semitones(double st) {
    return expOf(st * kLn2 / 12.0);
}

// Per-sample factor of an exponential decay that falls by 60 dB in t60 seconds.
inline double decayFactor(double t60, double rate) {
    if (t60 <= 0.0) {
        return 0.0;
    }
    return expOf(-3.0 * kLn10 / (t60 * rate));
}

inline double tanhOf(double x) {
    if (x > 20.0) {
        return 1.0;
    }
    if (x < -20.0) {
        return -1.0;
    }
    const double e = expOf(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

// Saturation normalised so that a drive of 1 or less leaves the signal alone.
inline double saturate(double x, double drive) {
    if (drive <= 1.0) {
        return x;
    }
    return tanhOf(x * drive) / tanhOf(drive);
}

inline double clampTo(double x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace kitgen
