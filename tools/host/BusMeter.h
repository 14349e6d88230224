// Peak and RMS of one audio channel over a whole render.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tamohost {

class BusMeter {
  public:
    void add(const float* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const double value = samples[i];
            const double magnitude = std::fabs(value);
            if (magnitude > peak_ || std::isnan(value))
                peak_ = std::isnan(value) ? INFINITY : magnitude;
            sumOfSquares_ += value * value;
        }
        frames_ += count;
    }
    double peak() const { return peak_; }
    double rms() const { return frames_ == 0 ? 0.0 : std::sqrt(sumOfSquares_ / double(frames_)); }

    // Level in dB relative to full scale; silence shows as -inf.
    static double decibels(double level) {
        return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
    }

  private:
    double peak_ = 0.0;
    double sumOfSquares_ = 0.0;
    uint64_t frames_ = 0;
};

} // namespace tamohost
