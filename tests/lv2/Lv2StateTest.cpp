// The kit saved with a host's project: lilv writes the plug-in's state
// (program, program names, the map path through the map-path feature) and the
// port values into real folders, and a fresh instance restored from them
// renders the same bits as the one that was saved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Lv2TestHost.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

using lv2test::Instance;
using lv2test::WorkerMode;

constexpr double kRate = 48000;
constexpr uint32_t kBlock = 128;

// A few bars on every pad's key, after the instance has fallen silent.
std::vector<float> groove(Instance& plugin) {
    for (int block = 0, quiet = 0; block < 40000 && quiet < 8; ++block) {
        plugin.run(kBlock);
        bool silent = true;
        for (int bus = 0; bus < 6; ++bus)
            for (uint32_t i = 0; i < kBlock; ++i)
                silent = silent && plugin.bus(bus)[i] == 0.0f;
        quiet = silent ? quiet + 1 : 0;
    }
    std::vector<float> out;
    for (int block = 0; block < 600; ++block) {
        if (block % 6 == 0)
            plugin.midi(block % 5, 0x99, uint8_t(35 + (block / 6) % 24), uint8_t(40 + block % 80));
        plugin.run(kBlock);
        for (int bus = 0; bus < 6; ++bus)
            out.insert(out.end(), plugin.bus(bus), plugin.bus(bus) + kBlock);
    }
    return out;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A map of our own with its samples in a folder beside it.
std::string writeCustomMap(const testfiles::ScratchFolder& folder) {
    std::vector<testfiles::ZoneLine> zones;
    for (int pad = 1; pad <= 4; ++pad) {
        std::vector<int16_t> tone;
        for (int i = 0; i < 6000; ++i)
            tone.push_back(int16_t(((i * (pad + 2)) % 200 - 100) * 90));
        const std::string file = "tone" + std::to_string(pad) + ".wav";
        folder.write("Own sounds/" + file, testfiles::wave16(tone, 1, 44100));
        testfiles::ZoneLine zone;
        zone.pad = pad;
        zone.rootKey = zone.keyLow = 35 + pad;
        zone.keyHigh = 58;
        zone.name = "Tone" + std::to_string(pad);
        zone.file = file;
        zones.push_back(zone);
    }
    folder.write("My kit.txt", testfiles::sampleMap("Own sounds", zones));
    return folder.file("My kit.txt");
}

struct Saved {
    const char* name;
    int kit;
    bool customMap;
};
const Saved kCases[] = {{"KitPort", 5, false}, {"OwnMap", 3, true}};

class Lv2State : public ::testing::TestWithParam<Saved> {};

TEST_P(Lv2State, AFreshInstanceRestoredFromTheProjectRendersTheSame) {
    const Saved saved = GetParam();
    testfiles::ScratchFolder maps("lv2-state-map");
    testfiles::ScratchFolder project("lv2-state");
    const std::string mapPath = writeCustomMap(maps);

    Instance original(kRate, kBlock, WorkerMode::Threaded);
    original.activate();
    original.setKit(float(saved.kit));
    original.setParameter(0, 0.6f);
    original.setParameter(22, 0.3f);  // a pad's tune
    original.setParameter(58, 0.4f);  // a pad on output 3
    original.setParameter(41, 0.85f); // a pan
    if (saved.customMap) {
        original.run(kBlock); // the Kit port first, then the map over it
        ASSERT_TRUE(original.settle(kBlock));
        original.setSampleMap(mapPath);
    }
    ASSERT_TRUE(original.settle(kBlock));
    ASSERT_TRUE(original.saveState(project.path().string()));
    const std::vector<float> expected = groove(original);

    // The map path is stored in the project's own terms.
    const std::string state = readText(project.file("state.ttl"));
    EXPECT_NE(state.find("sampleMap"), std::string::npos) << state;
    EXPECT_NE(state.find("programNames"), std::string::npos) << state;
    // The map lilv was given real folders for stays where it was.
    EXPECT_TRUE(std::filesystem::exists(mapPath));
    EXPECT_TRUE(std::filesystem::exists(lv2test::kitFolder() + "GM Jazz Drumset.txt"));

    Instance restored(kRate, kBlock, WorkerMode::Threaded);
    ASSERT_TRUE(restored.restoreState(project.path().string()));
    restored.activate();
    EXPECT_FLOAT_EQ(restored.parameter(22), 0.3f);
    const std::vector<float> actual = groove(restored);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the restored instance sounds different";
    ASSERT_TRUE(restored.workerIdle()) << "restoring needed no second load";

    // Restored into an instance that is already running, the same again.
    Instance running(kRate, kBlock, WorkerMode::Threaded);
    running.activate();
    groove(running);
    ASSERT_TRUE(running.restoreState(project.path().string()));
    EXPECT_TRUE(groove(running) == expected) << "restored while active";
}

INSTANTIATE_TEST_SUITE_P(Saved, Lv2State, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Renamed programs come back with the project, and choosing a renamed
// program plays the map of its new name, as in the module.
TEST(Lv2StateNames, ARenamedProgramPlaysTheMapOfItsName) {
    testfiles::ScratchFolder project("lv2-state-names");
    Instance original(kRate, kBlock, WorkerMode::Threaded);
    original.activate();
    ASSERT_TRUE(original.saveState(project.path().string()));

    // The project as another session left it: program 8 renamed.
    std::string state = readText(project.file("state.ttl"));
    const size_t name = state.find("\"GM Soul Drumset\"");
    ASSERT_NE(name, std::string::npos) << state;
    state.replace(name, 17, "\"GM Jazz Drumset\"");
    std::ofstream(project.file("state.ttl"), std::ios::binary) << state;

    Instance restored(kRate, kBlock, WorkerMode::Threaded);
    ASSERT_TRUE(restored.restoreState(project.path().string()));
    restored.activate();
    restored.setKit(7.0f);
    restored.run(kBlock);
    ASSERT_TRUE(restored.settle(kBlock));
    Instance jazz(kRate, kBlock, WorkerMode::Threaded);
    jazz.setKit(5.0f);
    jazz.activate();
    EXPECT_TRUE(groove(restored) == groove(jazz));

    // Saved again, the project keeps the new name and the map it chose.
    testfiles::ScratchFolder again("lv2-state-names-again");
    ASSERT_TRUE(restored.saveState(again.path().string()));
    const std::string resaved = readText(again.file("state.ttl"));
    EXPECT_EQ(resaved.find("\"GM Soul Drumset\""), std::string::npos) << resaved;
    EXPECT_NE(resaved.find("GM%20Jazz%20Drumset.txt"), std::string::npos) << resaved;
}

} // namespace
