// The demo groove rendered through the module with a small kit the test
// writes itself, reduced to one checksum per output bus. The checksums are
// fixed below, and every platform's build must produce exactly these: one
// source, the same sound to the bit on Linux and on Windows (under wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "HostProgram.h"
#include "ModuleHost.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

// FNV-1a over every byte of the file, headers and samples: every platform
// writes its files with the same writer.
uint64_t checksum(const testfiles::Bytes& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A decaying noise burst made with integers only, so that the fixture is the
// same file everywhere.
std::vector<int16_t> burst(uint32_t seed, int frames, int channels) {
    std::vector<int16_t> samples;
    uint32_t state = seed;
    for (int frame = 0; frame < frames; ++frame) {
        const int32_t envelope = 30000 * (frames - frame) / frames;
        for (int channel = 0; channel < channels; ++channel) {
            state = state * 1664525u + 1013904223u;
            const int32_t noise = static_cast<int32_t>(state >> 16) - 32768;
            samples.push_back(static_cast<int16_t>(noise * envelope / 32768));
        }
    }
    return samples;
}

// The module copied into a folder with the kit its start-up program loads:
// every key from 35 to 70 on one of the 18 pads, samples at three rates (so
// the rate converter is part of the sound), a stereo pad, velocity layers and
// a choke group.
class FixtureKit {
  public:
    FixtureKit() {
        const std::filesystem::path original = hostlib::defaultModulePath();
        modulePath_ = folder_.file(original.filename().string());
        std::filesystem::copy_file(original, modulePath_);
        const uint32_t rates[] = {44100, 22050, 48000};
        std::vector<testfiles::ZoneLine> zones;
        for (int pad = 1; pad <= 18; ++pad) {
            const std::string file = "pad" + std::to_string(pad) + ".wav";
            const int channels = pad == 3 ? 2 : 1;
            folder_.write("Samples/" + file, testfiles::wave16(burst(static_cast<uint32_t>(pad),
                                                                     2000 + 400 * pad, channels),
                                                               channels, rates[pad % 3]));
            folder_.write(
                "Samples/soft" + file,
                testfiles::wave16(burst(static_cast<uint32_t>(100 + pad), 3000, 1), 1, 44100));
        }
        for (int key = 35; key <= 70; ++key) {
            const int pad = 1 + (key - 35) % 18;
            const std::string file = "pad" + std::to_string(pad) + ".wav";
            testfiles::ZoneLine zone;
            zone.pad = pad;
            zone.rootKey = key - (key % 5 == 0 ? 2 : 0); // some keys play retuned
            zone.name = "Key" + std::to_string(key);
            zone.keyLow = zone.keyHigh = key;
            zone.gainLeft = pad % 4 == 0 ? "0.5" : "1.0";
            zone.group = pad >= 5 && pad <= 7 ? 1 : 0;
            zone.groupLimit = zone.group != 0 ? 1 : 0;
            if (pad <= 2) {
                zone.file = "soft" + file;
                zone.velocityHigh = 79;
                zones.push_back(zone);
                zone.velocityLow = 80;
                zone.velocityHigh = 127;
            }
            zone.file = file;
            zones.push_back(zone);
        }
        folder_.write("GM Real Drumset.txt", testfiles::sampleMap("Samples", zones));
    }

    const std::string& modulePath() const { return modulePath_; }

  private:
    testfiles::ScratchFolder folder_{"render-kit"};
    std::string modulePath_;
};

std::map<std::string, uint64_t> renderGroove(const FixtureKit& kit) {
    testfiles::ScratchFolder folder("groove");
    std::ostringstream out, err;
    tamohost::HostConsole console{out, err, false};
    // A few pads on other outputs, so every bus carries sound.
    const std::vector<std::string> args = {"render",
                                           TAMO_GROOVE_FILE,
                                           "-o",
                                           folder.path().string(),
                                           "--module",
                                           kit.modulePath(),
                                           "--no-progress",
                                           "--format",
                                           "float",
                                           "--param",
                                           "58=0.4",
                                           "--param",
                                           "59=0.6",
                                           "--param",
                                           "62=0.8",
                                           "--param",
                                           "63=1.0",
                                           "--param",
                                           "60=0.2"};
    EXPECT_EQ(tamohost::runHostProgram(args, console), tamohost::kExitOk) << err.str();
    std::map<std::string, uint64_t> sums;
    for (const char* name : {"out1", "out2", "out3", "out4", "out5", "out6", "mix"}) {
        const testfiles::Bytes bytes =
            testfiles::readFileBytes(folder.file(std::string(name) + ".wav"));
        const testfiles::Bytes data = testfiles::waveChunkBody(bytes, "data");
        EXPECT_NE(std::count(data.begin(), data.end(), 0), static_cast<std::ptrdiff_t>(data.size()))
            << name << " is silent";
        sums[name] = checksum(bytes);
    }
    return sums;
}

std::string describe(const std::map<std::string, uint64_t>& sums) {
    std::ostringstream text;
    for (const auto& [name, sum] : sums)
        text << name << " " << std::hex << sum << "\n";
    return text.str();
}

TEST(GrooveRenderTest, SameSoundOnEveryPlatform) {
    const FixtureKit kit;
    const std::string sums = describe(renderGroove(kit));
    // Found by the first render; a change in the sound path, the fixture or
    // the groove changes them on purpose only.
    const std::string expected = "mix ac9a7328699d452c\n"
                                 "out1 e0699ea29a2237a\n"
                                 "out2 139b66a7000af5f8\n"
                                 "out3 375b79330858f7df\n"
                                 "out4 1241d9f84488e293\n"
                                 "out5 73b6aa8fe2a7bd8f\n"
                                 "out6 3b1bc8c9f25febe2\n";
    EXPECT_EQ(sums, expected);
    // Rendering again gives the same bits.
    EXPECT_EQ(describe(renderGroove(kit)), sums);
}

} // namespace
