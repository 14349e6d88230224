// The sound path end to end: the module file loaded by our host library from
// a folder that holds test maps, driven through its descriptor as a host does.
#include <gtest/gtest.h>

#include <filesystem>

#include "ModuleHost.h"
#include "SoundFormulas.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

// Plays notes through the real module file and compares single frames with gains worked out by
// separate formulas. Each test starts from a fresh copy of the module in a scratch folder with its
// own map, sets parameters by index, sends notes and processes a block. The samples are constant,
// so a frame's expected value is the sample value times the gain, wherever in the sample it falls.
// Comparisons are exact, which means the formulas must round just as the module does.
constexpr int16_t kHalf = 16383; // reads as exactly 0.5

class ModuleSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path original = hostlib::defaultModulePath();
        modulePath_ = folder_.file(original.filename().string());
        // The module finds its maps in its own folder, so it is copied next to the test's maps and
        // cannot pick up the bundled kits.
        std::filesystem::copy_file(original, modulePath_);
        std::vector<int16_t> stereo;
        for (int i = 0; i < 4000; ++i) {
            // Frames are interleaved, left then right. The right value reads as just under 0.25,
            // so swapped channels would show.
            stereo.push_back(kHalf);
            stereo.push_back(8191);
        }
        folder_.write("Samples/half.wav",
                      testfiles::wave16(std::vector<int16_t>(4000, kHalf), 1, 44100));
        folder_.write("Samples/stereo.wav", testfiles::wave16(stereo, 2, 44100));
        folder_.write(
            "GM Real Drumset.txt",
            testfiles::sampleMap(
                "Samples", {{1, 36, "Mono", "half.wav", 1, 127, 36, 36, "1.0", "1.0"},
                            {2, 38, "Gains", "half.wav", 1, 127, 38, 38, "0.5", "2.0"},
                            {3, 40, "Stereo", "stereo.wav", 1, 127, 40, 40},
                            {4, 42, "Closed", "half.wav", 1, 127, 42, 42, "1.0", "1.0", 3, 1},
                            {5, 46, "Open", "half.wav", 1, 127, 46, 46, "1.0", "1.0", 3, 1}}));
        std::string error;
        // The map and samples are already written at this point, since the kit is loaded from them
        // once the instance runs.
        ASSERT_TRUE(module_.load(modulePath_, &error)) << error;
        instance_ = hostlib::PluginInstance::create(module_.entry());
        ASSERT_NE(instance_, nullptr);
        instance_->start(44100.0f, 512);
    }
    // The instance runs code from the module, so it has to go before module_ is unloaded.
    void TearDown() override { instance_.reset(); }

    void note(uint8_t key, uint8_t velocity, int32_t delta = 0) {
        instance_->sendMidi({{0x90, key, velocity, delta}});
    }
    const std::vector<float>& bus(int index) const { return instance_->bus(index); }

    // Members are destroyed in reverse order, so the module goes before the folder that holds its
    // file.
    testfiles::ScratchFolder folder_{"module"};
    std::string modulePath_;
    hostlib::LoadedModule module_;
    std::unique_ptr<hostlib::PluginInstance> instance_;
};

TEST_F(ModuleSoundTest, GainsAndOffsets) {
    // The offsets cover the start of the block, a frame inside it and 511, the last of its 512
    // frames.
    const struct {
        float master, sensitivity, padVolume, pan;
        uint8_t key, velocity;
        int32_t delta;
    } rows[] = {{0.75f, 0.5f, 0.75f, 0.5f, 36, 100, 0},
                {1.0f, 1.0f, 1.0f, 0.0f, 36, 64, 17},
                {0.5f, 0.25f, 0.9f, 0.8f, 38, 127, 511}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "key " << int(row.key) << " delta " << row.delta);
        const int pad = row.key == 36 ? 0 : 1;
        instance_->setParameter(0, row.master);
        instance_->setParameter(1, row.sensitivity);
        // Per-pad parameters sit in runs indexed by pad from 0: volume from 2, pan from 38 and
        // output from 56.
        instance_->setParameter(2 + pad, row.padVolume);
        instance_->setParameter(38 + pad, row.pan);
        note(row.key, row.velocity, row.delta);
        instance_->process(512);
        // Pad 2's map line gives 0.5 for the left and 2.0 for the right, so an exchange of the two
        // gains cannot pass.
        const double zoneLeft = pad == 0 ? 1.0 : 0.5;
        const double zoneRight = pad == 0 ? 1.0 : 2.0;
        const float left = 0.5f * expectedGain(row.master, row.sensitivity, row.padVolume, row.pan,
                                               false, row.velocity, 100.0 / 128, zoneLeft);
        const float right = 0.5f * expectedGain(row.master, row.sensitivity, row.padVolume, row.pan,
                                                true, row.velocity, 100.0 / 128, zoneRight);
        // The frame just before the offset must be silent, so a note that starts early is caught;
        // offset 0 has no such frame.
        if (row.delta > 0) {
            EXPECT_EQ(bus(0)[static_cast<size_t>(row.delta - 1)], 0.0f);
        }
        EXPECT_EQ(bus(0)[static_cast<size_t>(row.delta)], left);
        EXPECT_EQ(bus(1)[static_cast<size_t>(row.delta)], right);
        instance_->dispatch(kOpSetActive, 0, 0); // silence before the next row
        instance_->dispatch(kOpSetActive, 0, 1);
    }
}

TEST_F(ModuleSoundTest, RoutingOfAllSixOutputs) {
    for (int index = 0; index <= 5; ++index) {
        SCOPED_TRACE(index);
        // The output parameter runs from 0 to 1 in steps of a fifth: index 3 is 0.6 and selects
        // output 4, which is bus 3.
        instance_->setParameter(56 + 2, static_cast<float>(index) / 5.0f);
        note(40, 127);
        instance_->process(8);
        const float left = 0.5f * expectedGain(0.75, 0.5, 0.75, 0.5, false, 127, 100.0 / 128, 1.0);
        const float right = static_cast<float>(8191 * (1.0 / 32766)) *
                            expectedGain(0.75, 0.5, 0.75, 0.5, true, 127, 100.0 / 128, 1.0);
        const int leftBus = index;
        // Settings 0 and 1 spread the pad over two neighbouring buses, so index 1 puts left on bus
        // 1 and right on bus 2. From index 2 on, both channels are summed on one bus.
        const int rightBus = index < 2 ? index + 1 : index;
        for (int b = 0; b < 6; ++b) {
            float expected = 0.0f;
            if (b == leftBus)
                expected += left;
            if (b == rightBus)
                expected += right;
            EXPECT_EQ(bus(b)[3], expected) << "bus " << b;
        }
        // The sample lasts 4000 frames, so without this the old note would still sound on its
        // former bus in the next round.
        instance_->dispatch(kOpSetActive, 0, 0);
        instance_->dispatch(kOpSetActive, 0, 1);
    }
}

TEST_F(ModuleSoundTest, GroupCutsTheOlderNoteWithAFade) {
    // The closed hat keeps its default output, so bus 5 carries nothing but the fading note.
    instance_->setParameter(56 + 4, 1.0f); // the open hat alone on output 6
    note(46, 127);
    instance_->process(32);
    // Both hats are in group 3 with a limit of 1, so this note pushes out the one already
    // sounding.
    note(42, 127);
    instance_->process(512);
    const float gain = expectedGain(0.75, 0.5, 0.75, 0.5, false, 127, 100.0 / 128, 1.0);
    // The first block used 32 of the 4000 frames, which leaves 3968 for the fade to draw on.
    const std::vector<float> fade = expectedFade(0.5f, gain, 512, 4000 - 32);
    for (size_t f = 0; f < 512; ++f)
        ASSERT_EQ(bus(5)[f], fade[f]) << f;
    EXPECT_NE(bus(0)[100], 0.0f);
}

} // namespace
