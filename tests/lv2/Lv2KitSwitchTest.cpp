// Kit changes while the host keeps calling run(): through the Kit port and
// through the sample-map property. run() must never wait for the load (its
// longest call during a switch stays within twice its longest without one),
// must not allocate, and the new kit must sound once the worker has answered.
// A host that runs the worker inside run() must not deadlock.
//
// This binary replaces the C allocation functions, so allocations made by the
// plug-in's own code (its C++ runtime is linked in statically) are seen too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <lv2/patch/patch.h>

#include "Lv2TestHost.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {
std::atomic<int64_t> pluginRunAllocations{0};
__attribute__((noinline)) void countAllocation() {
    ++pluginRunAllocations;
}
void noteAllocation() {
    if (lv2test::inPluginRun)
        countAllocation();
}
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size) {
    noteAllocation();
    return __libc_realloc(memory, size);
}
void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, size_t alignment, size_t size) {
    noteAllocation();
    *memory = __libc_memalign(alignment, size);
    return *memory != nullptr ? 0 : ENOMEM;
}
void free(void* memory) {
    __libc_free(memory);
}
}

namespace {

using lv2test::Instance;
using lv2test::WorkerMode;

constexpr double kRate = 44100;
constexpr uint32_t kBlock = 256;
constexpr int kSnare = 38;
constexpr int kJazzKit = 5;

// A busy groove: a note on one of a few keys every 64 frames.
void grooveBlock(Instance& plugin, int64_t block) {
    static const int keys[] = {36, 38, 42, 46, 45, 49, 51};
    for (uint32_t frame = 0; frame < kBlock; frame += 64) {
        const int64_t step = block * (kBlock / 64) + frame / 64;
        plugin.midi(frame, 0x99, uint8_t(keys[step % 7]), uint8_t(60 + step % 60));
    }
}

bool blockSilent(const Instance& plugin) {
    for (int bus = 0; bus < 6; ++bus)
        for (uint32_t i = 0; i < kBlock; ++i)
            if (plugin.bus(bus)[i] != 0.0f)
                return false;
    return true;
}

// out1 for a while after one note at the start of a block, once every
// earlier note has rung out.
std::vector<float> noteResponse(Instance& plugin, int key) {
    for (int block = 0, quiet = 0; block < 20000 && quiet < 8; ++block) {
        plugin.run(kBlock);
        quiet = blockSilent(plugin) ? quiet + 1 : 0;
    }
    std::vector<float> out;
    plugin.midi(0, 0x99, uint8_t(key), 100);
    for (int block = 0; block < 16; ++block) {
        plugin.run(kBlock);
        out.insert(out.end(), plugin.bus(0), plugin.bus(0) + kBlock);
    }
    return out;
}

std::vector<float> freshKitResponse(int kit, int key) {
    Instance reference(kRate, kBlock, WorkerMode::Threaded);
    reference.setKit(float(kit));
    reference.activate();
    return noteResponse(reference, key);
}

bool silent(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// A map of our own beside its samples: one loud square wave on the snare key.
struct CustomMap {
    testfiles::ScratchFolder folder{"lv2-map"};
    std::string path;
    CustomMap() {
        std::vector<int16_t> square;
        for (int i = 0; i < 8000; ++i)
            square.push_back(int16_t((i / 50) % 2 == 0 ? 12000 : -12000));
        folder.write("Sounds/square.wav", testfiles::wave16(square, 1, 44100));
        testfiles::ZoneLine zone;
        zone.pad = 2;
        zone.rootKey = zone.keyLow = zone.keyHigh = kSnare;
        zone.name = "Square";
        zone.file = "square.wav";
        folder.write("Custom kit.txt", testfiles::sampleMap("Sounds", {zone}));
        path = folder.file("Custom kit.txt");
    }
};

struct Switch {
    const char* name;
    bool byPort; // else the sample-map property
};
const Switch kSwitches[] = {{"Kit port", true}, {"sample-map property", false}};

class Lv2KitSwitch : public ::testing::TestWithParam<Switch> {};

TEST_P(Lv2KitSwitch, RunNeverWaitsNorAllocatesAndTheNewKitSounds) {
    const Switch kind = GetParam();
    CustomMap custom;
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    ASSERT_TRUE(plugin.valid());
    // The counter sees what the plug-in's own code allocates: its first load.
    lv2test::inPluginRun = true;
    pluginRunAllocations = 0;
    plugin.activate();
    lv2test::inPluginRun = false;
    ASSERT_GT(pluginRunAllocations.load(), 0) << "allocation counting does not reach the plug-in";
    pluginRunAllocations = 0;

    // A machine busy elsewhere may preempt any one call, in either window; a
    // run() that waited for the load would be slow in every attempt.
    const std::string jazzMap = lv2test::kitFolder() + "GM Jazz Drumset.txt";
    const std::string realMap = lv2test::kitFolder() + "GM Real Drumset.txt";
    double longestWithout = 0.0;
    double longestDuring = 0.0;
    double loadSeconds = 0.0;
    int64_t block = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        longestWithout = 0.0;
        for (int i = 0; i < 1500; ++i, ++block) {
            grooveBlock(plugin, block);
            longestWithout = std::max(longestWithout, plugin.run(kBlock));
        }
        const int64_t answers = plugin.workerAnswers();
        const bool there = attempt % 2 == 0;
        if (kind.byPort)
            plugin.setKit(there ? float(kJazzKit) : 0.0f);
        else
            plugin.setSampleMap(there ? jazzMap : realMap);
        longestDuring = 0.0;
        const auto start = std::chrono::steady_clock::now();
        int64_t after = -1;
        for (int guard = 0; guard < 200000 && (after < 0 || block < after); ++guard, ++block) {
            grooveBlock(plugin, block);
            longestDuring = std::max(longestDuring, plugin.run(kBlock));
            if (after < 0 && plugin.workerAnswers() > answers) {
                loadSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                after = block + 200; // and the new kit's first blocks
            }
        }
        ASSERT_GE(after, 0) << "the worker never answered";
        if (longestDuring <= 2.0 * longestWithout && loadSeconds > 2.0 * longestWithout)
            break;
    }
    std::printf("%s: longest run() %.1f us without a switch, %.1f us during it; load %.1f ms\n",
                kind.name, longestWithout * 1e6, longestDuring * 1e6, loadSeconds * 1e3);
    EXPECT_LE(longestDuring, 2.0 * longestWithout);
    // The load itself lasts far longer than the bound: a waiting run() shows.
    EXPECT_GT(loadSeconds, 2.0 * longestWithout);

    // Back to the switched-to kit, then a note in it once the worker is done.
    if (kind.byPort) {
        plugin.setKit(0.0f);
        ASSERT_TRUE(plugin.settle(kBlock));
        plugin.setKit(float(kJazzKit));
    } else {
        plugin.setSampleMap(custom.path);
    }
    ASSERT_TRUE(plugin.settle(kBlock));
    const std::vector<float> response = noteResponse(plugin, kSnare);
    EXPECT_EQ(pluginRunAllocations.load(), 0) << "run() allocated";

    const std::vector<float> oldKit = freshKitResponse(0, kSnare);
    ASSERT_FALSE(silent(response));
    EXPECT_NE(response, oldKit);
    if (kind.byPort) {
        EXPECT_EQ(response, freshKitResponse(kJazzKit, kSnare));
    }

    // The panel hears of the load: the map now loaded and its pad labels.
    plugin.get();
    plugin.run(kBlock);
    const auto notices = plugin.takeNotices();
    auto& world = lv2test::World::get();
    std::string mapPath;
    std::vector<std::string> labels;
    for (const auto& notice : notices) {
        if (notice.type == world.map(LV2_PATCH__Set))
            mapPath = notice.path;
        if (notice.type == world.map(tamo_lv2::kPadLabels))
            labels = notice.labels;
    }
    ASSERT_EQ(labels.size(), 18u);
    if (kind.byPort) {
        EXPECT_EQ(mapPath, lv2test::kitFolder() + "GM Jazz Drumset.txt");
    } else {
        EXPECT_EQ(mapPath, custom.path);
        EXPECT_EQ(labels[1], "Square");
        EXPECT_EQ(labels[0], "");
    }
}

// A kit switch under sounding notes: until the new kit takes over, the
// plug-in sounds exactly as it does without the switch (no step, no silent
// block, the notes sent during the load heard), and the old kit's notes ring
// on to their end after it, untouched.
TEST_P(Lv2KitSwitch, SoundingNotesPlayOnAndNotesDuringTheLoadSound) {
    const Switch kind = GetParam();
    struct Note {
        uint32_t frame;
        uint8_t key, velocity;
    };
    std::vector<std::vector<Note>> schedule;
    const auto notesOf = [](int64_t block) {
        static const uint8_t keys[] = {49, 46, 38, 57, 36, 51, 42};
        std::vector<Note> notes;
        for (uint32_t frame = 17; frame < kBlock; frame += 96) {
            const int64_t step = block * 3 + frame / 96;
            notes.push_back({frame, keys[step % 7], uint8_t(70 + step % 50)});
        }
        return notes;
    };
    const auto play = [&](Instance& plugin, int64_t block, std::vector<float>* out) {
        for (const Note& note : schedule[size_t(block)])
            plugin.midi(note.frame, 0x99, note.key, note.velocity);
        plugin.run(kBlock);
        for (int bus = 0; bus < 6; ++bus)
            out[bus].insert(out[bus].end(), plugin.bus(bus), plugin.bus(bus) + kBlock);
    };

    constexpr int64_t kSwitchBlock = 20;
    std::vector<float> switched[6];
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    ASSERT_TRUE(plugin.valid());
    plugin.activate();
    int64_t block = 0;
    for (; block < kSwitchBlock; ++block) {
        schedule.push_back(notesOf(block));
        play(plugin, block, switched);
    }
    if (kind.byPort)
        plugin.setKit(float(kJazzKit));
    else
        plugin.setSampleMap(lv2test::kitFolder() + "GM Jazz Drumset.txt");
    // Notes go on until the worker's answer has been taken in after a block.
    const int64_t answers = plugin.workerAnswers();
    for (int guard = 0; guard < 200000 && plugin.workerAnswers() == answers; ++guard, ++block) {
        schedule.push_back(notesOf(block));
        play(plugin, block, switched);
    }
    const int64_t swapBlock = block;
    ASSERT_GT(swapBlock, kSwitchBlock + 1) << "no block played during the load";
    // Then no more notes, until the old ones have rung out.
    int quiet = 0;
    for (int guard = 0; guard < 8000 && quiet < 8; ++guard, ++block) {
        schedule.push_back({});
        play(plugin, block, switched);
        quiet = blockSilent(plugin) ? quiet + 1 : 0;
    }
    ASSERT_EQ(quiet, 8) << "the old kit's notes never ended";

    std::vector<float> reference[6];
    Instance unswitched(kRate, kBlock, WorkerMode::Threaded);
    unswitched.activate();
    for (int64_t b = 0; b < block; ++b)
        play(unswitched, b, reference);
    for (int bus = 0; bus < 6; ++bus)
        ASSERT_TRUE(switched[bus] == reference[bus]) << "out" << bus + 1;
    // And the new kit plays from there on.
    EXPECT_NE(noteResponse(plugin, kSnare), noteResponse(unswitched, kSnare));
    const auto loadStart = switched[0].begin() + kSwitchBlock * kBlock;
    EXPECT_FALSE(std::all_of(loadStart, switched[0].begin() + swapBlock * kBlock,
                             [](float sample) { return sample == 0.0f; }));
}

INSTANTIATE_TEST_SUITE_P(Both, Lv2KitSwitch, ::testing::ValuesIn(kSwitches), [](const auto& info) {
    return info.param.byPort ? "KitPort" : "MapPath";
});

// A map that gives no sound is refused: the kit loaded before stays.
TEST(Lv2KitSwitchRefusal, AMapThatDoesNotLoadKeepsTheKit) {
    testfiles::ScratchFolder folder("lv2-bad-map");
    folder.write("Broken.txt", "not a sample map,\n");
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    // The side stick has one take per layer: every note of the same kit
    // sounds alike, where the snare's takes take turns.
    constexpr int kSideStick = 37;
    const std::vector<float> before = noteResponse(plugin, kSideStick);
    for (const std::string& path :
         {folder.file("Broken.txt"), folder.file("Missing.txt"), std::string("relative.txt")}) {
        plugin.setSampleMap(path);
        ASSERT_TRUE(plugin.settle(kBlock));
        EXPECT_EQ(noteResponse(plugin, kSideStick), before) << path;
    }
}

// Offline hosts call work() from inside schedule_work, that is inside run():
// the load must not wait for the audio call that requested it.
TEST(Lv2KitSwitchSynchronous, WorkInsideRunLoadsWithoutDeadlock) {
    CustomMap custom;
    auto result = std::async(std::launch::async, [&] {
        Instance plugin(kRate, kBlock, WorkerMode::Synchronous);
        plugin.activate();
        plugin.setKit(float(kJazzKit));
        plugin.run(kBlock); // loads inside
        plugin.run(kBlock);
        const std::vector<float> jazz = noteResponse(plugin, kSnare);
        plugin.setSampleMap(custom.path);
        plugin.run(kBlock);
        for (int i = 0; i < 20; ++i)
            plugin.run(kBlock);
        const bool idle = plugin.workerIdle();
        return std::make_pair(jazz, idle && !silent(noteResponse(plugin, kSnare)));
    });
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "run() with a synchronous worker did not return";
        std::fflush(stdout);
        std::_Exit(1); // the deadlocked thread cannot be joined
    }
    const auto [jazz, customSounds] = result.get();
    EXPECT_EQ(jazz, freshKitResponse(kJazzKit, kSnare));
    EXPECT_TRUE(customSounds);
}

} // namespace
