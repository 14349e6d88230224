// The plug-in under a host that lies or hurries: sizes in the control
// sequence that claim more than their container holds, damaged state items,
// port values that are no numbers or far outside their range, and a restore
// or a save while a kit is still loading.
//
// Whatever lies outside what the host handed over is never read: each lying
// buffer is given once cut exactly at its end (a read beyond shows under
// AddressSanitizer) and once followed by bytes that would play a note, load
// a map or rename a kit if they were read. The outputs stay finite, and the
// kit a restore chose is the one that plays, that save() stores and that
// patch:Get reports.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Lv2TestHost.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

using lv2test::Instance;
using lv2test::WorkerMode;

constexpr double kRate = 48000;
constexpr uint32_t kBlock = 256;
constexpr int kSnare = 38;

LV2_URID uri(const char* text) {
    return lv2test::World::get().map(text);
}

// Little-endian atom bytes, written field by field.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& atom(uint32_t size, const char* type) { return u32(size).u32(uri(type)); }
    Bytes& text(const std::string& s, size_t length) {
        for (size_t i = 0; i < length; ++i)
            data.push_back(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    Bytes& pad() {
        while (data.size() % 8 != 0)
            data.push_back(0);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// Exactly `bytes`, in an allocation of that size (its end is where a checker
// sees a read beyond), aligned as the allocator aligns.
std::unique_ptr<uint8_t[]> exactCopy(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() == 0 ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// Atom strings, each padded, as a tuple's body holds them.
Bytes strings(const std::vector<std::string>& texts) {
    Bytes bytes;
    for (const std::string& text : texts)
        bytes.atom(uint32_t(text.size() + 1), LV2_ATOM__String).text(text, text.size() + 1).pad();
    return bytes;
}

bool silent(const Instance& plugin) {
    for (int bus = 0; bus < 6; ++bus)
        for (uint32_t i = 0; i < kBlock; ++i)
            if (plugin.bus(bus)[i] != 0.0f)
                return false;
    return true;
}

bool finite(const Instance& plugin) {
    for (int bus = 0; bus < 6; ++bus)
        for (uint32_t i = 0; i < kBlock; ++i)
            if (!std::isfinite(plugin.bus(bus)[i]))
                return false;
    return true;
}

// Runs until every voice has rung out and the worker is idle.
void quieten(Instance& plugin) {
    for (int block = 0, quiet = 0; block < 4000 && quiet < 8; ++block) {
        plugin.run(kBlock);
        quiet = silent(plugin) && plugin.workerIdle() ? quiet + 1 : 0;
    }
}

// The map paths the plug-in reported since the last call.
std::vector<std::string> reportedMaps(Instance& plugin) {
    std::vector<std::string> paths;
    for (const lv2test::Notice& notice : plugin.takeNotices())
        if (notice.type == uri(LV2_PATCH__Set) && !notice.path.empty())
            paths.push_back(notice.path);
    return paths;
}

// A map of one zone, on `key`: a loud square wave.
std::string writeSquareMap(const testfiles::ScratchFolder& folder, const std::string& name, int key,
                           int frames = 8000) {
    std::vector<int16_t> square;
    for (int i = 0; i < frames; ++i)
        square.push_back(int16_t((i / 40) % 2 == 0 ? 12000 : -12000));
    folder.write("Sounds/" + name + ".wav", testfiles::wave16(square, 1, 44100));
    testfiles::ZoneLine zone;
    zone.pad = 2;
    zone.rootKey = zone.keyLow = zone.keyHigh = key;
    zone.name = name;
    zone.file = name + ".wav";
    folder.write(name + ".txt", testfiles::sampleMap("Sounds", {zone}));
    return folder.file(name + ".txt");
}

// --- state through the plug-in's own state interface ----------------------------------

struct Item {
    std::vector<uint8_t> bytes; // exactly what retrieve() hands over
    std::string type;
};
using Items = std::map<std::string, Item>;

const LV2_State_Interface* stateInterface(Instance& plugin) {
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(plugin.lilv(), LV2_STATE__interface));
}

// Restores `items` (keys are URIs), each handed over in a buffer of exactly
// its size.
void restore(Instance& plugin, const Items& items) {
    struct Handle {
        std::map<LV2_URID, std::pair<std::unique_ptr<uint8_t[]>, const Item*>> items;
    } handle;
    for (const auto& [key, item] : items) {
        auto& entry = handle.items[uri(key.c_str())];
        entry.first = exactCopy(item.bytes);
        entry.second = &item;
    }
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size,
                                                    uint32_t* type,
                                                    uint32_t* flags) -> const void* {
        auto& found = static_cast<Handle*>(h)->items;
        auto it = found.find(key);
        if (it == found.end())
            return nullptr;
        *size = it->second.second->bytes.size();
        *type = uri(it->second.second->type.c_str());
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.first.get();
    };
    const LV2_Feature* none[] = {nullptr};
    stateInterface(plugin)->restore(plugin.lilv()->lv2_handle, retrieve, &handle, 0, none);
}

// What save() stores, by key URI.
Items save(Instance& plugin, double* seconds = nullptr) {
    Items items;
    const LV2_State_Store_Function store = [](LV2_State_Handle h, uint32_t key, const void* value,
                                              size_t size, uint32_t type, uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        (*static_cast<Items*>(h))[lv2test::World::get().unmap(key)] = {
            std::vector<uint8_t>(bytes, bytes + size), lv2test::World::get().unmap(type)};
        return LV2_STATE_SUCCESS;
    };
    const LV2_Feature* none[] = {nullptr};
    const auto start = std::chrono::steady_clock::now();
    stateInterface(plugin)->save(plugin.lilv()->lv2_handle, store, &items, 0, none);
    if (seconds != nullptr)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return items;
}

std::string savedText(const Items& items, const char* key) {
    auto it = items.find(key);
    if (it == items.end() || it->second.bytes.empty())
        return "";
    return std::string(reinterpret_cast<const char*>(it->second.bytes.data()));
}

std::vector<std::string> savedNames(const Items& items) {
    std::vector<std::string> names;
    auto it = items.find(tamo_lv2::kStateProgramNames);
    if (it == items.end())
        return names;
    const std::vector<uint8_t>& body = it->second.bytes;
    for (size_t at = 0; at + 8 <= body.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &body[at], 4);
        names.emplace_back(reinterpret_cast<const char*>(&body[at + 8]));
        at += (8 + size + 7) / 8 * 8;
    }
    return names;
}

Item pathItem(const std::string& path) {
    Item item{{}, LV2_ATOM__Path};
    item.bytes.assign(path.begin(), path.end());
    item.bytes.push_back(0);
    return item;
}

Item programItem(int32_t program) {
    Item item{std::vector<uint8_t>(4), LV2_ATOM__Int};
    std::memcpy(item.bytes.data(), &program, 4);
    return item;
}

// --- the tests ------------------------------------------------------------------------

// Each lie is the part of a sequence its header counts (`inside`) and the
// bytes that follow it in the host's buffer (`beyond`), which would play a
// note, click a pad or load a map if the plug-in read them.
struct Lie {
    const char* what;
    Bytes inside;
    Bytes beyond;
};

std::vector<Lie> lies(const std::string& otherMap) {
    std::vector<Lie> all;
    const auto event = [] { return Bytes().u64(0); };
    const Bytes note = Bytes().atom(3, LV2_MIDI__MidiEvent).text("\x99\x26\x7f", 3).pad();
    {
        Lie lie{"an event header cut short", event(), note};
        all.push_back(lie);
    }
    {
        Lie lie{"MIDI bytes beyond the sequence", event().atom(3, LV2_MIDI__MidiEvent),
                Bytes().text("\x99\x26\x7f", 3).pad()};
        all.push_back(lie);
    }
    const Bytes audition = Bytes()
                               .u32(0)
                               .u32(uri(tamo_lv2::kAudition))
                               .u32(uri(tamo_lv2::kPad))
                               .u32(0)
                               .atom(4, LV2_ATOM__Int)
                               .u32(1)
                               .pad();
    {
        Lie lie{"an object of size 0", event().atom(0, LV2_ATOM__Object), audition};
        all.push_back(lie);
    }
    {
        Bytes inside = event().atom(8 + 16, LV2_ATOM__Object);
        inside.data.insert(inside.data.end(), audition.data.begin(), audition.data.begin() + 24);
        Lie lie{"a property value beyond its object", inside, Bytes().u32(1).pad()};
        all.push_back(lie);
    }
    {
        // patch:Set of the sample map whose Path claims 900 bytes; 8 are there.
        Bytes inside = event().atom(8 + 24 + 24, LV2_ATOM__Object);
        inside.u32(0)
            .u32(uri(LV2_PATCH__Set))
            .u32(uri(LV2_PATCH__property))
            .u32(0)
            .atom(4, LV2_ATOM__URID)
            .u32(uri(tamo_lv2::kSampleMap))
            .pad()
            .u32(uri(LV2_PATCH__value))
            .u32(0)
            .atom(900, LV2_ATOM__Path)
            .text(otherMap, 8);
        Lie lie{"a path that claims more than its object", inside,
                Bytes().text(otherMap.substr(8), 892)};
        all.push_back(lie);
    }
    return all;
}

TEST(Lv2HostileHost, SizesThatLieAreNeverReadPast) {
    testfiles::ScratchFolder folder("lv2-hostile-atoms");
    const std::string otherMap = writeSquareMap(folder, "Other", kSnare);
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    quieten(plugin);
    reportedMaps(plugin);

    for (const Lie& lie : lies(otherMap)) {
        SCOPED_TRACE(lie.what);
        // The sequence header tells the truth: it counts `inside`.
        Bytes header =
            Bytes().atom(uint32_t(8 + lie.inside.data.size()), LV2_ATOM__Sequence).u32(0).u32(0);
        for (const bool followed : {false, true}) {
            SCOPED_TRACE(followed ? "followed by more bytes" : "cut at its end");
            Bytes buffer = header;
            buffer.append(lie.inside);
            if (followed)
                buffer.append(lie.beyond);
            const std::unique_ptr<uint8_t[]> exact = exactCopy(buffer.data);
            plugin.connectControl(exact.get());
            plugin.run(kBlock);
            plugin.connectControl(nullptr);
            // A pad click sounds in the block after it.
            bool quiet = silent(plugin);
            for (int block = 0; block < 8; ++block) {
                plugin.run(kBlock);
                quiet = quiet && silent(plugin);
            }
            EXPECT_TRUE(quiet);
            quieten(plugin);
            EXPECT_TRUE(reportedMaps(plugin).empty()) << "no map was asked for";
        }
    }
    // The plug-in still plays what a truthful host sends.
    plugin.midi(0, 0x99, kSnare, 127);
    plugin.run(kBlock);
    EXPECT_FALSE(silent(plugin));
}

TEST(Lv2HostileHost, DamagedStateIsReadOnlyWhereItIsWhole) {
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    const std::vector<std::string> defaults = savedNames(save(plugin));
    ASSERT_EQ(defaults.size(), 20u);
    // Kit 1's map, as the plug-in stores it when the Kit port chooses it.
    plugin.setKit(1.0f);
    plugin.run(kBlock);
    ASSERT_TRUE(plugin.settle(kBlock));
    const std::string kitOne = savedText(save(plugin), tamo_lv2::kStateSampleMap);
    ASSERT_NE(kitOne.find(defaults[1]), std::string::npos) << kitOne;
    plugin.setKit(0.0f);
    plugin.run(kBlock);
    ASSERT_TRUE(plugin.settle(kBlock));
    const Item defaultNames{strings(defaults).data, LV2_ATOM__Tuple};

    // Program 0 renamed by a whole item, then `tail`.
    const auto renamed = [](const Bytes& tail) {
        return Item{strings({"Renamed"}).append(tail).data, LV2_ATOM__Tuple};
    };
    // What would rename program 1 if read.
    const Bytes hidden = strings({"Hidden"});
    struct Case {
        const char* what;
        Item names;
        Item program;
        Item path;
        bool renamed; // program 0 becomes "Renamed"
    } cases[] = {
        // Sizes not a multiple of 8: the header of a second item is cut short.
        {"names end inside an item header", renamed(Bytes().u32(7)), programItem(1), pathItem(""),
         true},
        {"an item claims more than the tuple holds",
         renamed(Bytes().atom(200, LV2_ATOM__String).text("Hidden", 8)), programItem(1),
         pathItem(""), true},
        {"a name not terminated within its size",
         {Bytes().atom(4, LV2_ATOM__String).text("ABCD", 4).append(hidden).data, LV2_ATOM__Tuple},
         programItem(1),
         pathItem(""),
         false},
        {"names of another type",
         {hidden.data, LV2_ATOM__String},
         programItem(1),
         pathItem(""),
         false},
        {"a program of two bytes", renamed(Bytes()), {{1, 0}, LV2_ATOM__Int}, pathItem(""), true},
        {"a program out of range", renamed(Bytes()), programItem(20), pathItem(""), true},
        {"a path not terminated",
         renamed(Bytes()),
         programItem(1),
         {Bytes().text("/tmp/x.txt", 10).data, LV2_ATOM__Path},
         true},
        {"a path of no bytes", renamed(Bytes()), programItem(1), {{}, LV2_ATOM__Path}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore(plugin, {{tamo_lv2::kStateProgram, programItem(0)},
                         {tamo_lv2::kStateProgramNames, defaultNames}});
        restore(plugin, {{tamo_lv2::kStateProgram, c.program},
                         {tamo_lv2::kStateProgramNames, c.names},
                         {tamo_lv2::kStateSampleMap, c.path}});
        const Items saved = save(plugin);
        const std::vector<std::string> now = savedNames(saved);
        ASSERT_EQ(now.size(), 20u);
        EXPECT_EQ(now[0], c.renamed ? "Renamed" : defaults[0]);
        for (size_t i = 1; i < now.size(); ++i)
            EXPECT_EQ(now[i], defaults[i]) << i;
        // A refused program keeps the kit chosen before; kit 1 plays its own map.
        const int32_t program = c.program.bytes.size() == 4 && c.program.bytes[0] == 1 ? 1 : 0;
        const auto stored = saved.find(tamo_lv2::kStateProgram);
        ASSERT_NE(stored, saved.end());
        EXPECT_EQ(stored->second.bytes, programItem(program).bytes);
        if (program == 1) {
            EXPECT_EQ(savedText(saved, tamo_lv2::kStateSampleMap), kitOne);
        }
        plugin.midi(0, 0x99, kSnare, 100);
        plugin.run(kBlock);
        EXPECT_TRUE(finite(plugin));
        quieten(plugin);
    }
}

// Every port at once, and each value its own case: a value that is not
// finite keeps what the port held before; one outside the range plays as
// the nearest end of it (the Kit port too: 1e30 is the last kit).
TEST(Lv2HostileHost, PortValuesOutsideTheirRangePlayAsTheNearestInside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    constexpr float before = 0.6f; // Kit port: kit 1
    const struct Case {
        float hostile;
        float kit;       // what the Kit port plays it as
        float parameter; // what a parameter port plays it as
    } cases[] = {
        {nan, before, before}, {infinity, before, before}, {-infinity, before, before},
        {1e30f, 19.0f, 1.0f},  {-1e30f, 0.0f, 0.0f},       {25.0f, 19.0f, 1.0f},
        {-3.0f, 0.0f, 0.0f},
    };
    // The same groove on every pad for both instances.
    const auto render = [](float kit, float parameter) {
        Instance plugin(kRate, kBlock, WorkerMode::Threaded);
        plugin.setKit(before);
        for (int p = 0; p < int(tamo_lv2::kParameterPortCount); ++p)
            plugin.setParameter(p, before);
        plugin.activate();
        plugin.run(kBlock);
        plugin.setKit(kit);
        for (int p = 0; p < int(tamo_lv2::kParameterPortCount); ++p)
            plugin.setParameter(p, parameter);
        plugin.run(kBlock);
        EXPECT_TRUE(plugin.settle(kBlock));
        std::vector<float> out;
        for (int block = 0; block < 120; ++block) {
            if (block % 4 == 0)
                plugin.midi(0, 0x99, uint8_t(35 + block / 4 % 24), 127);
            plugin.run(kBlock);
            for (int bus = 0; bus < 6; ++bus)
                out.insert(out.end(), plugin.bus(bus), plugin.bus(bus) + kBlock);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostile);
        const std::vector<float> hostile = render(c.hostile, c.hostile);
        bool allFinite = true;
        for (float s : hostile)
            allFinite = allFinite && std::isfinite(s);
        EXPECT_TRUE(allFinite);
        EXPECT_TRUE(hostile == render(c.kit, c.parameter));
    }
}

// A port the host writes once, after many blocks that held the same value,
// is heard from that block on; then a value that is no number keeps it.
TEST(Lv2HostileHost, APortWrittenAfterQuietBlocksIsHeardFromThatBlock) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    ASSERT_TRUE(plugin.settle(kBlock));
    // The master volume (parameter 0) written in the block of a strike.
    const auto heard = [&](float volume) {
        quieten(plugin);
        plugin.setParameter(0, volume);
        plugin.midi(0, 0x99, kSnare, 127);
        plugin.run(kBlock);
        return !silent(plugin);
    };
    EXPECT_TRUE(heard(0.6f));
    EXPECT_FALSE(heard(0.0f));
    EXPECT_FALSE(heard(nan));
    EXPECT_TRUE(heard(0.6f));
    EXPECT_TRUE(heard(nan));
    EXPECT_FALSE(heard(-1.0f));
}

// A load that takes a good while: every pad plays a long stereo sample the
// load converts to the host's rate.
std::string writeSlowMap(const testfiles::ScratchFolder& folder) {
    std::vector<int16_t> noise;
    uint32_t state = 1;
    for (int i = 0; i < 2 * 44100 * 8; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.push_back(int16_t(state >> 18));
    }
    folder.write("Slow/long.wav", testfiles::wave16(noise, 2, 44100));
    std::vector<testfiles::ZoneLine> zones;
    for (int key = 40; key < 58; ++key) {
        testfiles::ZoneLine zone;
        zone.pad = key - 39;
        zone.rootKey = zone.keyLow = zone.keyHigh = key;
        zone.name = "Long" + std::to_string(key);
        zone.file = "long.wav";
        zones.push_back(zone);
    }
    folder.write("Slow.txt", testfiles::sampleMap("Slow", zones));
    return folder.file("Slow.txt");
}

// A sample map is refused by its size before it is read: a map of a
// mebibyte loads, one byte more and the kit stays as it was.
TEST(Lv2HostileHost, AMapLargerThanAMebibyteIsRefusedUnread) {
    testfiles::ScratchFolder folder("lv2-hostile-large");
    const std::string map = writeSquareMap(folder, "Square", kSnare);
    std::string text;
    {
        std::ifstream in(map, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    quieten(plugin);
    reportedMaps(plugin);
    for (const int64_t size : {int64_t{1} << 20, (int64_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        // The same map, its last line followed by blank lines up to `size`.
        const std::string name = "Padded" + std::to_string(size) + ".txt";
        std::ofstream(folder.file(name), std::ios::binary)
            << text << std::string(size_t(size) - text.size(), '\n');
        ASSERT_EQ(std::filesystem::file_size(folder.file(name)), uint64_t(size));
        plugin.setSampleMap(folder.file(name));
        plugin.run(kBlock);
        ASSERT_TRUE(plugin.settle(kBlock));
        plugin.run(kBlock); // the answer's report
        const std::vector<std::string> reported = reportedMaps(plugin);
        ASSERT_EQ(reported.size(), 1u);
        const bool loaded = reported[0] == folder.file(name);
        EXPECT_EQ(loaded, size <= (int64_t{1} << 20)) << reported[0];
    }
}

TEST(Lv2HostileHost, SaveDuringALoadReturnsAtOnceWithTheKitChosenLast) {
    testfiles::ScratchFolder folder("lv2-hostile-save");
    const std::string slowMap = writeSlowMap(folder);
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    quieten(plugin);

    plugin.setSampleMap(slowMap);
    plugin.run(kBlock);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double seconds = 1.0;
    const Items saved = save(plugin, &seconds);
    const bool stillLoading = !plugin.workerIdle();
    EXPECT_TRUE(stillLoading) << "the load ended before save(): make it longer";
    EXPECT_LT(seconds, 0.001);
    std::printf("save() during a load: %.3f ms\n", seconds * 1000.0);
    EXPECT_EQ(savedText(saved, tamo_lv2::kStateSampleMap), slowMap);
    ASSERT_TRUE(plugin.settle(kBlock, 20000));
}

// A restore while a load asked for earlier is on the worker, or already
// loading: the restored kit wins every time.
TEST(Lv2HostileHost, RestoreDuringALoadKeepsTheRestoredKit) {
    testfiles::ScratchFolder folder("lv2-hostile-restore");
    const std::string slowMap = writeSlowMap(folder);
    const std::string restoredMap = writeSquareMap(folder, "Restored", kSnare);
    Instance plugin(kRate, kBlock, WorkerMode::Threaded);
    plugin.activate();
    quieten(plugin);
    constexpr int kTrials = 12;
    int kept = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        plugin.setSampleMap(slowMap);
        plugin.run(kBlock);
        // Before the worker starts, and at points inside its load.
        std::this_thread::sleep_for(std::chrono::milliseconds(trial % 4 * 15));
        restore(plugin, {{tamo_lv2::kStateProgram, programItem(2)},
                         {tamo_lv2::kStateSampleMap, pathItem(restoredMap)}});
        plugin.setKit(2.0f); // as a host restores the port with the state
        ASSERT_TRUE(plugin.settle(kBlock, 20000));
        plugin.takeNotices();
        plugin.get();
        plugin.run(kBlock);
        const std::vector<std::string> reported = reportedMaps(plugin);
        const Items saved = save(plugin);
        quieten(plugin);
        plugin.midi(0, 0x99, kSnare, 127);
        plugin.run(kBlock);
        const bool sounds = !silent(plugin);
        const bool keptHere = reported == std::vector<std::string>{restoredMap} &&
                              savedText(saved, tamo_lv2::kStateSampleMap) == restoredMap && sounds;
        EXPECT_TRUE(keptHere) << (reported.empty() ? "" : reported.back()) << " / "
                              << savedText(saved, tamo_lv2::kStateSampleMap);
        kept += keptHere ? 1 : 0;
    }
    std::printf("restores kept during a load: %d of %d\n", kept, kTrials);
}

} // namespace
