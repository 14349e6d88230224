// Kits as LV2 presets, through lilv as hosts' preset menus use them: the
// bundle's 20 programs, and the preset an import writes into a fresh home's
// ~/.lv2, which plays the imported kit from the user's kit folder exactly as
// `tamo-host render --kit NAME` does; a kit chosen by name is found there too. Then `kits` lists
// the kit and `remove-kit` removes what the import wrote and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <lv2/patch/patch.h>

#include "BlockScheduler.h"
#include "GrooveTestSupport.h"
#include "HostProgram.h"
#include "Lv2TestHost.h"
#include "MidiFile.h"
#include "TempoMap.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 44100;
constexpr int32_t kBlock = 512;
const char* const kHydrogenKit = "/usr/share/hydrogen/data/drumkits/TR808EmulationKit";
const char* const kKitName = "Eight Oh Eight";

using Buses = std::vector<std::vector<float>>;

// A home of the test's own: HOME names it and XDG_DATA_HOME is unset, as on
// a fresh account; both are put back afterwards.
class FreshHomeTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const Saved& saved : saved_)
            if (saved.set)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
    }

    int run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        const tamohost::HostConsole console{out, err, false};
        return tamohost::runHostProgram(args, console);
    }
    fs::path kitFolder() const { return home.path() / ".local/share/tamo-drums/kits"; }
    fs::path presetBundle() const {
        return home.path() / ".lv2" / "tamo-drums-Eight-Oh-Eight.preset.lv2";
    }

    testfiles::ScratchFolder home{"home"};
    std::ostringstream out;
    std::ostringstream err;

  private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// The groove through an instance, in blocks as tamo-host renders it.
Buses renderGroove(lv2test::Instance& plugin, int64_t totalFrames) {
    tamohost::BlockScheduler scheduler(lv2test::grooveEvents(kRate));
    Buses buses(6);
    std::vector<hostlib::PluginInstance::Midi> events;
    for (int64_t start = 0; start < totalFrames; start += kBlock) {
        const auto frames = uint32_t(std::min<int64_t>(kBlock, totalFrames - start));
        events.clear();
        scheduler.take(start, int32_t(frames), &events);
        for (const auto& event : events)
            plugin.midi(event.delta, event.status, event.data1, event.data2);
        plugin.run(frames);
        for (int bus = 0; bus < 6; ++bus)
            buses[size_t(bus)].insert(buses[size_t(bus)].end(), plugin.bus(bus),
                                      plugin.bus(bus) + frames);
    }
    return buses;
}

// The sample map the plug-in reports after its latest load.
std::string loadedMap(lv2test::Instance& plugin) {
    plugin.get();
    plugin.run(64);
    std::string path;
    for (const lv2test::Notice& notice : plugin.takeNotices())
        if (!notice.path.empty())
            path = notice.path;
    return fs::path(path).filename().string();
}

TEST_F(FreshHomeTest, AnImportedKitIsAPresetThatPlaysAsRenderWithTheKitDoes) {
    ASSERT_EQ(run({"import", kHydrogenKit, "--name", kKitName}), 0) << err.str();
    EXPECT_TRUE(fs::is_regular_file(kitFolder() / "Eight Oh Eight.txt")) << out.str();

    lv2test::World& world = lv2test::World::get();
    world.loadBundle(presetBundle().string());
    std::string presetUri;
    for (const auto& [uri, label] : world.presets())
        if (label == kKitName)
            presetUri = uri;
    ASSERT_FALSE(presetUri.empty()) << "the host's preset menu lists the kit";

    testfiles::ScratchFolder rendered("preset-render");
    ASSERT_EQ(run({"render", TAMO_GROOVE_FILE, "-o", rendered.path().string(), "--kit", kKitName,
                   "--param", "1=1", "--block", std::to_string(kBlock), "--tail", "1", "--format",
                   "float", "--no-progress"}),
              0)
        << err.str();
    Buses module;
    for (int bus = 1; bus <= 6; ++bus)
        module.push_back(lv2test::waveFloats(rendered.file("out" + std::to_string(bus) + ".wav")));
    ASSERT_FALSE(module[0].empty());

    // A host that had another kit chosen applies the preset.
    lv2test::Instance plugin(kRate, 4096, lv2test::WorkerMode::Synchronous);
    ASSERT_TRUE(plugin.valid());
    plugin.setKit(3);
    plugin.activate();
    ASSERT_TRUE(plugin.applyPreset(presetUri));
    EXPECT_EQ(loadedMap(plugin), "Eight Oh Eight.txt");
    EXPECT_EQ(plugin.parameter(1), 1.0f) << "the Velocity value the importer recommends";
    const Buses lv2 = renderGroove(plugin, int64_t(module[0].size()));
    for (size_t bus = 0; bus < 6; ++bus) {
        ASSERT_EQ(lv2[bus].size(), module[bus].size());
        size_t differing = 0;
        for (size_t i = 0; i < module[bus].size(); ++i)
            differing += std::memcmp(&module[bus][i], &lv2[bus][i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u) << "out" << bus + 1;
    }

    // The bundle's presets choose their programs' kits again, whatever a
    // kit's preset renamed.
    int programPresets = 0;
    std::string jazz;
    std::string real;
    for (const auto& [uri, label] : world.presets()) {
        programPresets += uri.find("#program") != std::string::npos;
        if (label == "GM Jazz Drumset")
            jazz = uri;
        if (label == "GM Real Drumset")
            real = uri;
    }
    EXPECT_EQ(programPresets, 20);
    ASSERT_TRUE(plugin.applyPreset(jazz));
    EXPECT_EQ(loadedMap(plugin), "GM Jazz Drumset.txt");
    ASSERT_TRUE(plugin.applyPreset(presetUri));
    EXPECT_EQ(loadedMap(plugin), "Eight Oh Eight.txt");
    ASSERT_TRUE(plugin.applyPreset(real));
    EXPECT_EQ(loadedMap(plugin), "GM Real Drumset.txt");

    // A map chosen by its kit's name is looked for as a program's is; a
    // relative path is no name and is refused.
    plugin.setSampleMap(kKitName);
    plugin.run(64);
    ASSERT_TRUE(plugin.settle(64));
    EXPECT_EQ(loadedMap(plugin), "Eight Oh Eight.txt");
    plugin.setSampleMap("Kits/GM Jazz Drumset.txt");
    plugin.run(64);
    ASSERT_TRUE(plugin.settle(64));
    EXPECT_EQ(loadedMap(plugin), "Eight Oh Eight.txt");
}

TEST_F(FreshHomeTest, KitsListsTheKitAndRemoveKitTakesOnlyWhatTheImportWrote) {
    ASSERT_EQ(run({"import", kHydrogenKit, "--name", kKitName}), 0) << err.str();
    ASSERT_EQ(run({"kits"}), 0) << err.str();
    const std::string listing = out.str();
    for (const char* expected :
         {"GM Real Drumset", "installed", kKitName, "user", "imported: Hydrogen drumkit"})
        EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;

    // Kits import did not write stay.
    EXPECT_EQ(run({"remove-kit", "GM Real Drumset"}), 1);
    EXPECT_NE(err.str().find("not written by tamo-host import"), std::string::npos) << err.str();
    std::ofstream(kitFolder() / "By Hand.txt") << "mox samples,";
    EXPECT_EQ(run({"remove-kit", "By Hand"}), 1);
    EXPECT_EQ(run({"remove-kit", "No Such Kit"}), 1);

    // A file the user put beside the samples, and one a record names outside
    // the kit's folder, are not the import's to remove.
    const fs::path samples = kitFolder() / "Kits/Imported/EightOhEight";
    ASSERT_TRUE(fs::is_directory(samples));
    std::ofstream(samples / "notes.txt") << "mine";
    std::ofstream(home.path() / "outside.wav") << "mine";
    std::ofstream(kitFolder() / "Eight Oh Eight.kit-files", std::ios::app)
        << "file ../../../../outside.wav\npreset " << (home.path() / "outside.wav").string()
        << "\n";

    ASSERT_EQ(run({"remove-kit", kKitName}), 0) << err.str();
    EXPECT_FALSE(fs::exists(kitFolder() / "Eight Oh Eight.txt"));
    EXPECT_FALSE(fs::exists(kitFolder() / "Eight Oh Eight.kit-files"));
    EXPECT_FALSE(fs::exists(presetBundle()));
    EXPECT_TRUE(fs::exists(samples / "notes.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(samples), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(home.path() / "outside.wav"));
    EXPECT_TRUE(fs::exists(kitFolder() / "By Hand.txt"));
    EXPECT_EQ(run({"remove-kit", kKitName}), 1) << "gone";
}

} // namespace
