#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "RenderOutput.h"
#include "support/AudioFileImages.h"

using tamohost::RenderOutput;
using tamohost::RenderOutputSettings;

namespace {

constexpr int kBuses = 6;
constexpr int32_t kBlock = 100;
// The pieces hold whole blocks. Three of them, the last one short.
constexpr int32_t kPiece = tamohost::kPieceFrames / kBlock * kBlock;
constexpr int32_t kFrames = 2 * kPiece + 3000;

// Bus 2 is silent throughout, as negative zeros; bus 3 is silent in the
// second piece; bus 0 starts with negative zeros; bus 5 carries a NaN. With
// only the stereo pair sounding, buses 2..5 are zeros of either sign and
// bus 1 is silent in the second piece.
bool pairOnly = false;

float busSample(int bus, int32_t frame) {
    const bool secondPiece = frame >= kPiece && frame < 2 * kPiece;
    if (pairOnly && (bus >= 2 || (bus == 1 && secondPiece)))
        return bus == 3 ? 0.0f : -0.0f;
    if (bus == 2 || (bus == 3 && secondPiece) || (bus == 0 && frame < 50))
        return -0.0f;
    if (bus == 5 && frame == 777)
        return NAN;
    return float((frame * 7 + bus * 13) % 101 - 50) / 37.0f;
}

std::vector<uint8_t> dataOf(const std::string& path) {
    const std::vector<uint8_t> bytes = testfiles::readFileBytes(path);
    const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
    if (!data.found)
        return {};
    return std::vector<uint8_t>(bytes.begin() + long(data.offset),
                                bytes.begin() + long(data.offset + data.size));
}

class RenderOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::remove_all(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Renders kFrames in blocks the way the host does; answers the meters.
    std::vector<tamohost::BusMeter> render(bool mix, bool stats = true) {
        RenderOutputSettings settings;
        settings.folder = folder_;
        settings.buses = kBuses;
        settings.blockSize = kBlock;
        settings.mix = mix;
        settings.stats = stats;
        RenderOutput output(settings);
        std::string error;
        EXPECT_TRUE(output.open(&error)) << error;
        for (int32_t start = 0; start < kFrames; start += kBlock) {
            const int32_t frames = std::min(kBlock, kFrames - start);
            float** buses = output.nextBlock(frames, &error);
            EXPECT_NE(buses, nullptr) << error;
            if (buses == nullptr)
                break;
            // Every block comes cleared, after pieces of sound as well, and
            // a piece starts every bus on a cache line.
            for (int bus = 0; bus < hostlib::kBusCount; ++bus) {
                if (start % kPiece == 0) {
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(buses[bus]) % 64, 0u) << bus;
                }
                for (int32_t i = 0; i < frames; ++i)
                    if (std::signbit(buses[bus][i]) || buses[bus][i] != 0.0f)
                        ADD_FAILURE() << "bus " << bus << " frame " << start + i;
            }
            for (int bus = 0; bus < kBuses; ++bus)
                for (int32_t i = 0; i < frames; ++i)
                    buses[bus][i] = busSample(bus, start + i);
            output.blockDone(frames);
        }
        EXPECT_TRUE(output.finish(&error)) << error;
        return output.meters();
    }

    const std::string folder_ = "render-output-scratch";
};

} // namespace

// The mix made piece by piece, with silent buses left out, has the bits of a
// frame-by-frame sum over every bus; every bus file holds its samples as they
// were rendered, and the peaks see a NaN as infinite. With and without RMS,
// and with all buses sounding or only the stereo pair.
TEST_F(RenderOutputTest, PiecesGiveTheFrameByFrameMixAndPeaks) {
    for (const bool stats : {true, false}) {
        for (const bool pair : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stats " << stats << " pair only " << pair);
            pairOnly = pair;
            const std::vector<tamohost::BusMeter> meters = render(true, stats);
            std::vector<float> expectedMix(size_t(kFrames) * 2);
            for (int32_t frame = 0; frame < kFrames; ++frame) {
                float left = 0.0f, right = 0.0f;
                for (int bus = 0; bus < kBuses; ++bus) {
                    const float sample = busSample(bus, frame);
                    if (bus == 0) {
                        left += sample;
                    } else if (bus == 1) {
                        right += sample;
                    } else {
                        left += sample * tamohost::kMonoBusMixGain;
                        right += sample * tamohost::kMonoBusMixGain;
                    }
                }
                expectedMix[size_t(frame) * 2] = left;
                expectedMix[size_t(frame) * 2 + 1] = right;
            }
            const std::vector<uint8_t> mix = dataOf(folder_ + "/mix.wav");
            ASSERT_EQ(mix.size(), expectedMix.size() * 4);
            EXPECT_EQ(std::memcmp(mix.data(), expectedMix.data(), mix.size()), 0);
            ASSERT_EQ(meters.size(), size_t(kBuses) + 2);
            for (int side = 0; side < 2; ++side) {
                double peak = 0.0;
                for (int32_t frame = 0; frame < kFrames; ++frame)
                    peak = std::max(
                        peak, double(std::fabs(expectedMix[size_t(frame) * 2 + size_t(side)])));
                EXPECT_EQ(meters[size_t(kBuses + side)].peak(), pair ? peak : INFINITY) << side;
            }

            for (int bus = 0; bus < kBuses; ++bus) {
                SCOPED_TRACE(bus);
                std::vector<float> expected(static_cast<size_t>(kFrames));
                double peak = 0.0;
                for (int32_t frame = 0; frame < kFrames; ++frame) {
                    expected[size_t(frame)] = busSample(bus, frame);
                    peak = std::max(peak, double(std::fabs(expected[size_t(frame)])));
                }
                const std::vector<uint8_t> samples =
                    dataOf(folder_ + "/out" + std::to_string(bus + 1) + ".wav");
                ASSERT_EQ(samples.size(), expected.size() * 4);
                EXPECT_EQ(std::memcmp(samples.data(), expected.data(), samples.size()), 0);
                EXPECT_EQ(meters[size_t(bus)].peak(), bus == 5 && !pair ? INFINITY : peak);
            }
            EXPECT_EQ(meters[2].rms(), 0.0);
            EXPECT_EQ(meters[0].rms() > 0.0, stats);
        }
    }
    pairOnly = false;
}

TEST_F(RenderOutputTest, WithoutTheMixThereIsNoMixFile) {
    EXPECT_EQ(render(false).size(), size_t(kBuses));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/out6.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/mix.wav"));
}

// Output files that are links to /dev/null, as a user makes them to throw a
// render away: the render goes through and the links stay links.
TEST_F(RenderOutputTest, LinksToTheNullDeviceTakeTheRender) {
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/null";
#else
    std::filesystem::create_directories(folder_);
    std::vector<std::string> names = {"mix.wav"};
    for (int bus = 1; bus <= kBuses; ++bus)
        names.push_back("out" + std::to_string(bus) + ".wav");
    for (const std::string& name : names)
        std::filesystem::create_symlink("/dev/null", folder_ + "/" + name);
    EXPECT_EQ(render(true).size(), size_t(kBuses + 2));
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "/" + name)) << name;
#endif
}
