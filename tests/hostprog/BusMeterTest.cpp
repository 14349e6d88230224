#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BusMeter.h"

using tamohost::BusMeter;

// The peak pass takes the samples in groups of vectors and ends with single
// samples: a lone sample at any place of any length, across the groups and
// the end, must decide the peak and whether all bytes are zero.
TEST(BusMeterTest, LoneSampleAnywhereSetsPeakAndZeroBytes) {
    struct Case {
        float sample;
        double peak;
        bool allZeroBytes;
    };
    const Case cases[] = {{0.0f, 0.0, true},
                          {-0.0f, 0.0, false},
                          {-0.75f, 0.75, false},
                          {1e-40f, double(1e-40f), false},
                          {NAN, INFINITY, false}};
    for (size_t count = 1; count <= 80; ++count) {
        for (size_t at = 0; at < count; ++at) {
            for (const Case& c : cases) {
                std::vector<float> samples(count, 0.0f);
                samples[at] = c.sample;
                BusMeter meter;
                EXPECT_EQ(meter.addPeak(samples.data(), count), c.allZeroBytes)
                    << count << " " << at << " " << c.sample;
                EXPECT_EQ(meter.peak(), c.peak) << count << " " << at << " " << c.sample;
            }
        }
    }
}
