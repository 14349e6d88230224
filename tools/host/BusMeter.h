// Peak and RMS of one audio channel over a whole render. Both loops are
// written so that the compiler can run them on vectors: the peak as the
// largest magnitude bit pattern (a NaN's pattern lies above infinity's), the
// sum of squares in eight running partial sums. The peak pass runs over every
// sample of every bus, so on x86-64 Linux it also comes in a 256-bit form.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tamohost {

class BusMeter {
  public:
    // Peak only: what the summary line and the clipping warning need. True
    // when every sample is +0.0 (all bytes zero), found in the same pass.
    bool addPeak(const float* samples, size_t count);
    // Peak and RMS; answers as addPeak does.
    bool add(const float* samples, size_t count) {
        const bool allZeroBytes = addPeak(samples, count);
        constexpr size_t kLanes = 8;
        double partial[kLanes] = {};
        size_t i = 0;
        for (; i + kLanes <= count; i += kLanes)
            for (size_t lane = 0; lane < kLanes; ++lane) {
                const double value = samples[i + lane];
                partial[lane] += value * value;
            }
        for (; i < count; ++i) {
            const double value = samples[i];
            partial[0] += value * value;
        }
        for (double sum : partial)
            sumOfSquares_ += sum;
        frames_ += count;
        return allZeroBytes;
    }
    // Takes in what `other` measured.
    void merge(const BusMeter& other) {
        peakBits_ = other.peakBits_ > peakBits_ ? other.peakBits_ : peakBits_;
        sumOfSquares_ += other.sumOfSquares_;
        frames_ += other.frames_;
    }
    // Infinite when a NaN was seen.
    double peak() const {
        if (peakBits_ > kInfinityBits)
            return INFINITY;
        float magnitude;
        std::memcpy(&magnitude, &peakBits_, sizeof magnitude);
        return magnitude;
    }
    double rms() const { return frames_ == 0 ? 0.0 : std::sqrt(sumOfSquares_ / double(frames_)); }

    // Level in dB relative to full scale; silence shows as -inf.
    static double decibels(double level) {
        return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
    }

  private:
    static constexpr int32_t kInfinityBits = 0x7F800000;
    int32_t peakBits_ = 0;
    double sumOfSquares_ = 0.0;
    uint64_t frames_ = 0;
};

} // namespace tamohost
