// The demo groove through the LV2 plug-in, as MIDI atoms at their frames,
// must give the same output buses, bit for bit, as tamo-host rendering it
// through the module with the same kit, parameters and block size; and as the
// module again when the host cuts the blocks differently, 1 frame included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BlockScheduler.h"
#include "GrooveTestSupport.h"
#include "HostProgram.h"
#include "Lv2TestHost.h"
#include "MidiFile.h"
#include "ModuleHost.h"
#include "TempoMap.h"
#include "support/TestFiles.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int32_t kBlock = 512;
constexpr uint32_t kMaxBlock = 4096;
constexpr double kTailSeconds = 1.0;
// A few pads on other outputs, so every bus carries sound; the master lower.
const std::vector<std::pair<int, float>> kParameters = {
    {0, 0.55f}, {58, 0.4f}, {59, 0.6f}, {62, 0.8f}, {63, 1.0f}, {60, 0.2f}, {22, 0.7f}, {40, 0.3f}};

using Buses = std::vector<std::vector<float>>;

Buses renderModule() {
    testfiles::ScratchFolder folder("lv2-module");
    std::vector<std::string> args = {"render",
                                     TAMO_GROOVE_FILE,
                                     "-o",
                                     folder.path().string(),
                                     "--no-progress",
                                     "--format",
                                     "float",
                                     "--program",
                                     "0",
                                     "--block",
                                     std::to_string(kBlock),
                                     "--tail",
                                     "1"};
    for (const auto& [index, value] : kParameters) {
        std::ostringstream setting;
        setting << index << "=" << value;
        args.insert(args.end(), {"--param", setting.str()});
    }
    std::ostringstream out, err;
    tamohost::HostConsole console{out, err, false};
    EXPECT_EQ(tamohost::runHostProgram(args, console), tamohost::kExitOk) << err.str();
    Buses buses;
    for (int bus = 1; bus <= 6; ++bus)
        buses.push_back(lv2test::waveFloats(folder.file("out" + std::to_string(bus) + ".wav")));
    return buses;
}

// Cuts the render of `events` into blocks with lengths taken in turn from
// `blocks` and hands each block's events and length to `render`, which
// appends the audio.
template <typename Render>
Buses renderInBlocks(const std::vector<tamohost::ScheduledEvent>& events,
                     const std::vector<uint32_t>& blocks, int64_t totalFrames, Render render) {
    tamohost::BlockScheduler scheduler(events);
    Buses buses(6);
    size_t turn = 0;
    std::vector<hostlib::PluginInstance::Midi> blockEvents;
    for (int64_t start = 0; start < totalFrames;) {
        const auto frames =
            uint32_t(std::min<int64_t>(blocks[turn++ % blocks.size()], totalFrames - start));
        blockEvents.clear();
        scheduler.take(start, int32_t(frames), &blockEvents);
        render(blockEvents, frames, &buses);
        start += frames;
    }
    return buses;
}

// The module through our own host library, for block lengths tamo-host
// does not offer.
Buses renderModuleInBlocks(
    const std::vector<uint32_t>& blocks, int64_t totalFrames,
    const std::vector<tamohost::ScheduledEvent>& events = lv2test::grooveEvents(kRate)) {
    hostlib::LoadedModule module;
    std::string error;
    EXPECT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    auto plugin = hostlib::PluginInstance::create(module.entry());
    EXPECT_TRUE(plugin != nullptr);
    if (plugin == nullptr)
        return {};
    plugin->dispatch(kOpSetProgram, 0, 0);
    for (const auto& [index, value] : kParameters)
        plugin->setParameter(index, value);
    plugin->start(float(kRate), kMaxBlock);
    Buses buses = renderInBlocks(
        events, blocks, totalFrames, [&](const auto& block, uint32_t frames, Buses* out) {
            if (!block.empty())
                plugin->sendMidi(block);
            plugin->process(int32_t(frames));
            for (int bus = 0; bus < 6; ++bus)
                (*out)[size_t(bus)].insert((*out)[size_t(bus)].end(), plugin->bus(bus).begin(),
                                           plugin->bus(bus).begin() + frames);
        });
    plugin->dispatch(kOpSetActive, 0, 0);
    return buses;
}

Buses renderPlugin(
    const std::vector<uint32_t>& blocks, int64_t totalFrames,
    const std::vector<tamohost::ScheduledEvent>& events = lv2test::grooveEvents(kRate)) {
    lv2test::Instance plugin(kRate, kMaxBlock, lv2test::WorkerMode::Threaded);
    EXPECT_TRUE(plugin.valid());
    if (!plugin.valid())
        return {};
    plugin.setKit(0);
    for (const auto& [index, value] : kParameters)
        plugin.setParameter(index, value);
    plugin.activate();
    Buses buses = renderInBlocks(
        events, blocks, totalFrames, [&](const auto& block, uint32_t frames, Buses* out) {
            for (const auto& event : block)
                plugin.midi(event.delta, event.status, event.data1, event.data2);
            plugin.run(frames);
            for (int bus = 0; bus < 6; ++bus)
                (*out)[size_t(bus)].insert((*out)[size_t(bus)].end(), plugin.bus(bus),
                                           plugin.bus(bus) + frames);
        });
    plugin.deactivate();
    return buses;
}

void expectSameBits(const Buses& expected, const Buses& actual, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t bus = 0; bus < expected.size(); ++bus) {
        ASSERT_EQ(actual[bus].size(), expected[bus].size()) << what << " out" << bus + 1;
        size_t differing = 0;
        for (size_t i = 0; i < expected[bus].size(); ++i)
            differing += std::memcmp(&expected[bus][i], &actual[bus][i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u) << what << ": out" << bus + 1 << " differs in " << differing
                                 << " of " << expected[bus].size() << " samples";
    }
}

TEST(Lv2Render, GrooveMatchesTheModuleBitForBit) {
    const Buses module = renderModule();
    ASSERT_EQ(module.size(), 6u);
    for (const auto& bus : module) {
        ASSERT_FALSE(bus.empty());
        float peak = 0.0f;
        for (float sample : bus)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.01f) << "every bus carries sound";
    }
    const auto total = int64_t(module[0].size());
    expectSameBits(module, renderPlugin({kBlock}, total), "blocks of 512");
    // Hosts cut blocks as they like: lengths that change from call to call,
    // single frames and the announced maximum.
}

// Hosts cut blocks as they like: lengths that change from call to call,
// single frames and the announced maximum. Where a block ends decides when
// finished voices are freed, so the module is driven with the same cuts.
TEST(Lv2Render, AnyBlockLengthsMatchTheModuleCutTheSameWay) {
    const int64_t total = kRate * 12;
    const std::vector<uint32_t> cuts = {1, 1, 7, kMaxBlock, 333, 64, 1, 2048, 127, 2};
    const Buses module = renderModuleInBlocks(cuts, total);
    expectSameBits(module, renderPlugin(cuts, total), "changing block lengths");
}

// Hi-hat chokes at odd frames and up to 24 notes sounding at once (so the
// voice manager asks voices to give way as well): every note, choke and
// steal falls where its frame says, so any block length gives the same bits,
// through the module and through the plug-in.
TEST(Lv2Render, ChokesAndStealsSoundAlikeAtEveryBlockLength) {
    std::vector<tamohost::ScheduledEvent> events;
    const uint8_t keys[] = {49, 57, 51, 52, 55, 59, 36, 38, 41, 43, 45, 47, 48, 50, 39, 40};
    for (int i = 0; i < 48; ++i)
        events.push_back({37 + int64_t(i) * 613, 0x90, keys[i % 16], uint8_t(60 + (i * 37) % 68)});
    for (int i = 0; i < 12; ++i) {
        const int64_t open = 1001 + int64_t(i) * 2203;
        events.push_back({open, 0x90, 46, 110});
        events.push_back({open + 577 + 2 * i, 0x90, i % 3 == 0 ? uint8_t(44) : uint8_t(42), 90});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    const int64_t total = 44100;

    const Buses reference = renderModuleInBlocks({512}, total, events);
    ASSERT_EQ(reference.size(), 6u);
    for (const uint32_t block : {1u, 7u, 64u, 256u, 512u, 4096u}) {
        const std::string what = "blocks of " + std::to_string(block);
        if (block != 512)
            expectSameBits(reference, renderModuleInBlocks({block}, total, events),
                           ("module, " + what).c_str());
        expectSameBits(reference, renderPlugin({block}, total, events),
                       ("plug-in, " + what).c_str());
    }
}

} // namespace
