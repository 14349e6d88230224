#pragma once

#include "SynthMath.h"

namespace kitgen {

// Two-pole state-variable filter (trapezoidal integration). Its cutoff may
// change every sample, which the sweeps of risers and whooshes rely on.
class Svf {
  public:
    struct Output {
        double low;
        double band;
        double high;
    };

    void setup(double cutoffHz, double q, double rate) {
        const double f = clampTo(cutoffHz / rate, 0.00001, 0.49);
        const double g = sinTurns(f * 0.5) / cosTurns(f * 0.5); // tan(pi f / rate)
        k = 1.0 / (q < 0.1 ? 0.1 : q);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    Output process(double v0) {
        const double v3 = v0 - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return Output{v2, v1, v0 - k * v1 - v2};
    }

    double low(double x) { return process(x).low; }
    double band(double x) { return process(x).band; }
    double high(double x) { return process(x).high; }

  private:
    double k = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double ic1 = 0.0;
    double ic2 = 0.0;
};

// One-pole low-pass, used for gentle tone shaping.
class OnePole {
  public:
    void setup(double cutoffHz, double rate) {
        const double x = expOf(-kTwoPi * clampTo(cutoffHz / rate, 0.0, 0.49));
        a = 1.0 - x;
    }
    double low(double in) {
        z += a * (in - z);
        return z;
    }
    double high(double in) { return in - low(in); }

  private:
    double a = 1.0;
    double z = 0.0;
};

} // namespace kitgen
