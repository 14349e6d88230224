// Runs of exact steps: wherever exactRun promises them, the positions and
// their whole parts are those of adding the rate one frame at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "voice/PitchedSteps.h"

namespace {

TEST(PitchedStepsTest, RunsMatchOneByOneAddition) {
    const double tieAt256 = 1.0 + std::ldexp(1.0, -45); // half a unit of [256, 512)
    const struct {
        double rate;
        bool ties; // in the binade of every start below from 256 to 511
    } rates[] = {{static_cast<double>(0.2f) * 2.5 * 0.5 + 0.5, false},
                 {(static_cast<double>(0.9f) - 0.6) * 2.5 * 1.15 + 1.0, false},
                 {2.15, false},
                 {0.5, false},
                 {tieAt256, true},
                 {tieAt256 + std::ldexp(1.0, -52), false}};
    const double starts[] = {4.0, 5.5, 256.0, 300.25, 511.0, 1000.3, 131071.7, 600000.5, 1048575.0};
    for (const auto& r : rates) {
        int32_t longest = 0;
        for (double start : starts) {
            SCOPED_TRACE(testing::Message() << "rate " << r.rate << " start " << start);
            const pitched::ExactRun run = pitched::exactRun(start, r.rate, 100000);
            const bool tieBinade = r.ties && start >= 256.0 && start < 512.0;
            if (tieBinade) {
                EXPECT_EQ(run.steps, 0);
                continue;
            }
            longest = std::max(longest, run.steps);
            if (run.steps == 0)
                continue; // near a binade's top, or a tie in a low binade
            const auto units = static_cast<uint64_t>(start * run.unitsPerOne);
            const auto unitsPerStep = static_cast<uint64_t>(run.step * run.unitsPerOne);
            double position = start;
            for (int32_t j = 0; j <= run.steps; ++j) {
                ASSERT_EQ(start + static_cast<double>(j) * run.step, position) << j;
                ASSERT_EQ(
                    static_cast<int32_t>((units + uint64_t(j) * unitsPerStep) >> run.unitShift),
                    static_cast<int32_t>(position))
                    << j;
                position += r.rate;
            }
        }
        EXPECT_GT(longest, 1000) << r.rate;
    }
    // Below 4, where a step may cross binades, and with nothing to do, no run.
    EXPECT_EQ(pitched::exactRun(3.9, 1.5, 100).steps, 0);
    EXPECT_EQ(pitched::exactRun(100.0, 1.5, 1).steps, 0);
    // Never more than asked for.
    EXPECT_EQ(pitched::exactRun(1000.5, 0.75, 8).steps, 8);
}

TEST(PitchedStepsTest, FramesBeforeEndCountsPositionsBelowTheEnd) {
    for (double step : {0.5, 0.75, 1.0, 2.15})
        for (int32_t count : {1, 2, 17, 1000})
            for (int32_t end : {100, 101, 137}) {
                const double start = 90.25;
                int32_t expected = 0;
                while (expected < count && start + expected * step < end)
                    ++expected;
                EXPECT_EQ(pitched::framesBeforeEnd(start, step, count, end), expected)
                    << step << " " << count << " " << end;
            }
}

} // namespace
