/*
 * Checks a linear-interpolation rate converter for output counts, values, capacity limits and
 * continuity between calls. A converter carries its position and the preceding frame from one call
 * to the next, so the tests of split signals set the rates once and then feed the pieces in order.
 * Single-pass tests go through a helper that starts afresh each time. Random signals use fixed
 * seeds, and sentinel values behind the outputs reveal writes past the capacity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Common/RateConverter.h"

namespace {

// Converts the input in one call on a new converter. The steepest accepted upsampling is 1:4, so
// four times the input plus a margin never cuts the output short. Refused rates give an empty
// vector.
std::vector<float> convert(double inputRate, double outputRate, const std::vector<float>& input) {
    RateConverter converter;
    converter.setRates(inputRate, outputRate);
    std::vector<float> output(input.size() * 4 + 8);
    const int32_t count =
        converter.process(input.data(), output.data(), static_cast<int32_t>(input.size()),
                          static_cast<int32_t>(output.size()));
    output.resize(static_cast<size_t>(count));
    return output;
}

TEST(RateConverterTest, RatioRangeAndLengths) {
    // Rates that are zero, negative, NaN or infinite must give no output. The pair of negative
    // rates has a ratio of 1, so a check of the ratio alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected count is the distance from the start position to the last input frame, divided
    // by the step and rounded up. Upsampling starts at -1, the rest at 0. For 48000 to 44100 the
    // step is about 1.0884, and 999 / 1.0884 is about 917.8, giving 918. For 22050 to 44100 with 4
    // frames it is (3 + 1) / 0.5 = 8.
    struct Case {
        double inputRate;
        double outputRate;
        int32_t frames;
        int32_t expected;
    } cases[] = {
        {22050, 44100, 4, 8},
        {48000, 44100, 1000, 918},
        {44100, 44100, 1000, 999}, // the last input position is never produced
        {11025, 44100, 100, 400},  // step 0.25 exactly: converted
        {10000, 44100, 100, 0},    // below 1:4
        {44100, 11025, 101, 25},   // step 4.0 exactly
        {44100, 11000, 100, 0},    // above 4:1
        {96000, 44100, 1, 0},
        {22050, 44100, 1, 2},
        {0, 44100, 100, 0},
        {44100, 0, 100, 0},
        {-44100, -44100, 100, 0},
        {nan, 44100, 100, 0},
        {std::numeric_limits<double>::infinity(), 44100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputRate << " -> " << c.outputRate);
        const std::vector<float> input(static_cast<size_t>(c.frames), 0.25f);
        const std::vector<float> output = convert(c.inputRate, c.outputRate, input);
        EXPECT_EQ(static_cast<int32_t>(output.size()), c.expected);
        // The helper's converter is gone by now, so a second one with the same rates supplies the
        // bound. It must never be below the real count, since buffers are sized by it.
        RateConverter converter;
        converter.setRates(c.inputRate, c.outputRate);
        EXPECT_LE(static_cast<int64_t>(output.size()), converter.maxOutput(c.frames));
    }
}

// With a step of 0.5 the positions run -1, -0.5, 0 and so on up to 2.5, and the frame before the
// first counts as 0. The input's 4.0 lies at position 3 and is left for a following call. All the
// values are exact in binary, so plain equality works.
TEST(RateConverterTest, UpsamplingStartsWithARampFromSilence) {
    const std::vector<float> output = convert(22050, 44100, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(output, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}));
}

// Every ratio against the definition: output k at p0 + k * step.
TEST(RateConverterTest, MatchesLinearInterpolationAtEveryRatio) {
    std::mt19937 random(42); // fixed seed: the same signal on every run
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> input(3001);
    for (float& x : input)
        x = sample(random);
    // Includes both limits of the accepted range, 176400 to 44100 (step 4) and 11025 to 44100
    // (step 0.25), as well as equal rates.
    const double ratios[][2] = {{48000, 44100},  {44100, 48000}, {22050, 44100}, {96000, 44100},
                                {176400, 44100}, {11025, 44100}, {44100, 44100}, {32000, 48000}};
    for (const auto& rates : ratios) {
        SCOPED_TRACE(testing::Message() << rates[0] << " -> " << rates[1]);
        const double step = rates[0] / rates[1];
        const std::vector<float> output = convert(rates[0], rates[1], input);
        const double p0 = step < 1.0 ? -1.0 : 0.0;
        const double last = static_cast<double>(input.size()) - 1.0;
        const auto expectedCount = static_cast<size_t>(std::ceil((last - p0) / step));
        // One output of slack, because rounding in the step can put the last position on either
        // side of the final input frame.
        ASSERT_NEAR(static_cast<double>(output.size()), static_cast<double>(expectedCount), 1.0);
        for (size_t k = 0; k < output.size(); ++k) {
            const double p = p0 + static_cast<double>(k) * step;
            const double i = std::floor(p);
            const double f = p - i;
            const auto index = static_cast<long>(i);
            // Index -1 is the silence before the signal, reached only when upsampling.
            const double left = index < 0 ? 0.0 : input[static_cast<size_t>(index)];
            // Output stops before the last input position, so index + 1 still lies inside the
            // input.
            const double right = input[static_cast<size_t>(index + 1)];
            ASSERT_NEAR(output[k], (1.0 - f) * left + f * right, 1e-5) << k;
        }
        // Without upsampling the first output sits exactly on input frame 0, so nothing is
        // interpolated and it must match exactly.
        if (step >= 1.0) {
            EXPECT_EQ(output[0], input[0]);
        }
    }
}

TEST(RateConverterTest, SameRatesKeepThePositionNewRatesResetIt) {
    RateConverter converter;
    converter.setRates(22050, 44100);
    const float first[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float second[] = {5.0f, 6.0f};
    float out[16];
    // The eighth output is at position 2.5, so the next is due at 3, which is the 4.0 that ends
    // this block.
    ASSERT_EQ(converter.process(first, out, 4, 16), 8);

    converter.setRates(22050, 44100); // unchanged: the signal goes on from 4.0
    ASSERT_EQ(converter.process(second, out, 2, 16), 4);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{4.0f, 4.5f, 5.0f, 5.5f}));

    // Both calls change the rate, so the carried position and frame are dropped even though the
    // final rates equal the first ones. Going on would have given 6.0 as the next output; a fresh
    // start gives 0.0.
    converter.setRates(22050, 44100.5);
    converter.setRates(22050, 44100); // changed and back: a fresh start
    ASSERT_EQ(converter.process(second, out, 2, 16), 4);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(RateConverterTest, NeverWritesPastTheCapacityOrReadsNothing) {
    RateConverter converter;
    converter.setRates(11025, 44100);
    const std::vector<float> input(100, 1.0f);
    // Ten slots more than the capacity passed below. An input of ones can't produce -5, so that
    // value marks an untouched slot.
    std::vector<float> out(60, -5.0f);
    // 100 frames at a step of 0.25 would make 400 outputs, so here the capacity decides the count.
    EXPECT_EQ(converter.process(input.data(), out.data(), 100, 50), 50);
    EXPECT_EQ(out[50], -5.0f);
    EXPECT_EQ(converter.process(input.data(), out.data(), 0, 50), 0);
    EXPECT_EQ(converter.process(nullptr, out.data(), 100, 50), 0);
    EXPECT_EQ(converter.process(input.data(), nullptr, 100, 50), 0);

    // Before any rates are set the step is 0 and nothing is produced.
    RateConverter unset;
    EXPECT_EQ(unset.stepSize(), 0.0);
    EXPECT_EQ(unset.process(input.data(), out.data(), 100, 60), 0);
}

// A stereo signal converted in one pass: each channel bit for bit what a
// converter of its own makes of it, over two calls so that the carried
// position and preceding frame count too, and never past the capacity.
TEST(RateConverterTest, StereoInOnePassMatchesTwoMonoConverters) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (double inputRate : {22050.0, 44100.0, 48000.0, 96000.0, 176400.0}) {
        SCOPED_TRACE(inputRate);
        const int32_t frames = 1001;
        std::vector<float> stereo(2 * frames), left(frames), right(frames);
        for (int32_t i = 0; i < frames; ++i) {
            // The same random value goes into the interleaved signal and the mono one, so any
            // difference later comes from the conversion.
            stereo[2 * i] = left[i] = value(random);
            stereo[2 * i + 1] = right[i] = value(random);
        }
        const int32_t capacity = 4 * frames + 8;
        std::vector<float> both(2 * capacity, 9.0f), leftOut(capacity), rightOut(capacity);
        RateConverter pair, leftOnly, rightOnly;
        for (RateConverter* converter : {&pair, &leftOnly, &rightOnly})
            converter->setRates(inputRate, 44100.0);
        const int32_t split = 400; // two calls: frames [0, 400) and [400, 1001)
        int32_t written = pair.processStereo(stereo.data(), both.data(), split, capacity);
        // Frame counts and capacities are per channel, but pointers into interleaved data move two
        // floats per frame.
        written += pair.processStereo(stereo.data() + 2 * split, both.data() + 2 * written,
                                      frames - split, capacity - written);
        int32_t expected = leftOnly.process(left.data(), leftOut.data(), split, capacity);
        expected += leftOnly.process(left.data() + split, leftOut.data() + expected, frames - split,
                                     capacity - expected);
        int32_t rightCount = rightOnly.process(right.data(), rightOut.data(), split, capacity);
        rightOnly.process(right.data() + split, rightOut.data() + rightCount, frames - split,
                          capacity - rightCount);
        ASSERT_EQ(written, expected);
        for (int32_t k = 0; k < written; ++k) {
            ASSERT_EQ(both[2 * k], leftOut[k]) << k;
            ASSERT_EQ(both[2 * k + 1], rightOut[k]) << k;
        }
        // Inputs lie between -1 and 1, so 9 can't be a converted sample.
        EXPECT_EQ(both[2 * written], 9.0f); // nothing beyond what was reported
    }
    // Ten stereo frames would give 20, but room for 3 allows six floats, so the seventh must keep
    // its 9.
    RateConverter small;
    small.setRates(22050.0, 44100.0);
    std::vector<float> input(20, 0.5f), output(7, 9.0f);
    EXPECT_EQ(small.processStereo(input.data(), output.data(), 10, 3), 3);
    EXPECT_EQ(output[6], 9.0f);
}

// A signal given in pieces must convert bit for bit as it does in one call,
// mono and stereo, up and down, over long signals (where positions carry
// large whole parts), with pieces of 2 frames and more and a capacity that
// cuts the output short.
TEST(RateConverterTest, PiecesConvertAsTheWholeSignal) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> pieceSize(2, 5000);
    for (const int32_t channels : {1, 2}) {
        for (const double inputRate : {11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 176400.0}) {
            for (const bool cut : {false, true}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(inputRate) +
                             (cut ? ", cut short" : ""));
                const int32_t frames = 60001;
                std::vector<float> input(static_cast<size_t>(frames) * channels);
                for (float& sample : input)
                    sample = value(random);
                RateConverter whole, pieces;
                whole.setRates(inputRate, 44100.0);
                pieces.setRates(inputRate, 44100.0);
                // The cut capacity is 20000 frames. It shortens the output up to an input rate of
                // 96000, which would give about 27562; at 176400 the whole output is only 15000
                // and fits anyway.
                const int32_t capacity =
                    cut ? frames / 3 : static_cast<int32_t>(whole.maxOutput(frames));
                // The extra float stays at 9 in both buffers. As they start out identical, the
                // full comparison at the end also covers everything beyond the written part.
                std::vector<float> expected(static_cast<size_t>(capacity) * channels + 1, 9.0f);
                std::vector<float> output(expected);
                const int32_t count =
                    channels == 2
                        ? whole.processStereo(input.data(), expected.data(), frames, capacity)
                        : whole.process(input.data(), expected.data(), frames, capacity);
                int32_t written = 0;
                for (int32_t done = 0; done < frames;) {
                    // The last piece takes what is left, which may be a single frame.
                    const int32_t piece = std::min(pieceSize(random), frames - done);
                    // Once the output is full, the remaining pieces are still fed with a capacity
                    // of 0 and must add nothing to the count.
                    written += pieces.processPiece(
                        input.data() + static_cast<size_t>(done) * channels, piece, channels,
                        output.data() + static_cast<size_t>(written) * channels,
                        capacity - written);
                    done += piece;
                }
                ASSERT_EQ(written, count);
                // Keeps the comparison from passing merely because both conversions produced
                // nothing.
                ASSERT_TRUE(written > 0);
                EXPECT_EQ(output, expected);
            }
        }
    }
}

} // namespace
