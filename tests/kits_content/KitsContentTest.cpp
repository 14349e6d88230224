// Checks the kits that the build generates into the bundle: maps the
// module's reader accepts, every pad sounding, sample files in the shapes
// the readers support, and a generator that repeats itself byte for byte.

#include "Kits.h"
#include "instrument/BundledKits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every bundled kit's map and the fallback map.
std::vector<std::string> bundledMaps() {
    std::vector<std::string> maps;
    for (const char* name : kBundledKitNames)
        maps.push_back(std::string(name) + ".txt");
    // The fallback map's name is used as it stands, while the kit names above need their extension
    // added.
    maps.push_back(kFallbackMapName);
    return maps;
}

// An unset variable gives an empty string, which SetUp turns into a fatal failure before a test
// body builds a path from it.
std::string bundleDir() {
    const char* dir = std::getenv("TAMO_BUNDLE");
    return dir ? dir : "";
}

// Fails only when the file cannot be opened, and then leaves bytes untouched. An empty file
// succeeds with no bytes.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One record of a map. parseMap fills it by position, so the order of the members must match the
// braces there. Key and velocity ranges include both ends.
struct Zone {
    int pad, rootKey, velLow, velHigh, keyLow, keyHigh, group, limit;
    std::string name, file;
    int set = 0;  // 0: a zone of its own
    int mode = 0; // of a set: 1 round robin, 2 random
};

// A parsed map. The folder keeps its backslashes until samplePath turns them, and wellFormed stays
// false unless the field count fits whole records.
struct Map {
    std::string header, folder;
    std::vector<Zone> zones;
    bool wellFormed = false;
};

// Splits on commas and drops line breaks, as the module's field readers do
// for the characters these maps contain.
Map parseMap(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> fields;
    std::string field;
    for (uint8_t b : bytes) {
        // A field is stored only when its comma arrives, so text after the last comma is dropped.
        // Line breaks vanish without ending a field: "a,\r\nb," gives a and b.
        if (b == ',') {
            fields.push_back(field);
            field.clear();
        } else if (b != '\r' && b != '\n') {
            field += static_cast<char>(b);
        }
    }
    Map map;
    // Maps with zone sets say so in their fourth field and carry a set and
    // a mode after each zone.
    const std::size_t per =
        fields.size() >= 4 && fields[3].find("alternatives") != std::string::npos ? 16 : 14;
    // Four leading fields come first, then whole records: two plain zones make 4 + 2 * 14 = 32
    // fields, two with sets 4 + 2 * 16 = 36. Four fields alone pass as a map without zones.
    if (fields.size() < 4 || (fields.size() - 4) % per != 0) {
        return map;
    }
    map.header = fields[0];
    map.folder = fields[2];
    for (std::size_t i = 4; i < fields.size(); i += per) {
        auto num = [&](std::size_t k) { return std::atoi(fields[i + k].c_str()); };
        // Offsets 14 and 15 exist only in the longer record. In the shorter one they would reach
        // into the next zone or past the end, so set and mode become 0.
        map.zones.push_back(Zone{num(0), num(3), num(6), num(7), num(8), num(9), num(12), num(13),
                                 fields[i + 4], fields[i + 5], per == 16 ? num(14) : 0,
                                 per == 16 ? num(15) : 0});
    }
    map.wellFormed = true;
    return map;
}

// Accepts ASCII letters, digits, dot, colon, space and backslash. Commas, hyphens, underscores and
// forward slashes fail, as do an empty text and one that starts with a space.
bool keptByTextReader(const std::string& s) {
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == ':' || c == ' ' || c == '\\';
        if (!ok) {
            return false;
        }
    }
    return !s.empty() && s[0] != ' ';
}

std::string samplePath(const Map& map, const Zone& z) {
    std::string folder = map.folder;
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    return bundleDir() + "/" + folder + "/" + z.file;
}

// What shapeOf could read from a header. A file that is too short or of neither kind keeps these
// defaults, so its consistent flag stays false.
struct Shape {
    bool aiff = false;
    int channels = 0;
    int bits = 0;
    double rate = 0.0;
    uint32_t frames = 0;
    bool consistent = false; // the data chunk fits the file
};

// Starts at the highest byte, which comes last: 44 AC 00 00 in hex reads as 44100. The caller must
// have checked that n bytes, at most four, exist at this offset.
uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// The same for values with the highest byte first, so hex AC 44 reads as 44100.
uint32_t be(const std::vector<uint8_t>& b, std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// Reads the layout the generator writes: the format chunk first, then the
// data chunk.
Shape shapeOf(const std::vector<uint8_t>& b) {
    Shape s;
    // The fixed offsets need 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
    // header, 44 in all. A file with another chunk in between fails the check for "data" at offset
    // 36.
    if (b.size() >= 44 && std::string(b.begin(), b.begin() + 4) == "RIFF") {
        s.channels = static_cast<int>(le(b, 22, 2));
        s.rate = le(b, 24, 4);
        s.bits = static_cast<int>(le(b, 34, 2));
        const uint32_t data = le(b, 40, 4);
        const uint32_t frameBytes = static_cast<uint32_t>(s.channels * (s.bits / 8));
        // Data bytes divided by the bytes of one frame, 4 for 16 bit stereo. A header with no
        // channels or fewer than 8 bits would divide by zero without the guard.
        s.frames = frameBytes ? data / frameBytes : 0;
        // The RIFF size leaves out its own 8 byte header, so adding 8 must give the file's exact
        // length. Stray bytes at the end therefore fail too.
        s.consistent = std::string(b.begin() + 36, b.begin() + 40) == "data" &&
                       44 + static_cast<std::size_t>(data) <= b.size() &&
                       le(b, 4, 4) + 8 == b.size();
    } else if (b.size() >= 54 && std::string(b.begin(), b.begin() + 4) == "FORM") {
        s.aiff = true;
        s.channels = static_cast<int>(be(b, 20, 2));
        s.frames = be(b, 22, 4);
        s.bits = static_cast<int>(be(b, 26, 2));
        // AIFF stores the rate as an 80 bit extended float with a biased exponent. For 44100 the
        // exponent is 15, and the mantissa divided by 2 to the power of 48 gives the rate back.
        const int exponent = static_cast<int>(be(b, 28, 2)) - 16383;
        const uint64_t mantissa = (static_cast<uint64_t>(be(b, 30, 4)) << 32) | be(b, 34, 4);
        s.rate =
            static_cast<double>(mantissa) / static_cast<double>(uint64_t{1} << (63 - exponent));
        // The size of the SSND chunk also counts its two 4 byte words for offset and block size,
        // hence the 8 added to the sample bytes below.
        const uint32_t ssnd = be(b, 42, 4);
        s.consistent = std::string(b.begin() + 38, b.begin() + 42) == "SSND" &&
                       46 + static_cast<std::size_t>(ssnd) <= b.size() &&
                       ssnd == 8 + s.frames * static_cast<uint32_t>(s.channels * (s.bits / 8)) &&
                       be(b, 4, 4) + 8 == b.size();
    }
    return s;
}

class KitsContentTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bundleDir().empty()) << "TAMO_BUNDLE is not set"; }

    // Returns a value, so it can't use ASSERT. A missing file is recorded as a failure and comes
    // back as a map that is not well formed and has no zones.
    Map loadMap(const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(readFile(bundleDir() + "/" + name, bytes)) << name << " is missing";
        return parseMap(bytes);
    }
};

TEST_F(KitsContentTest, EveryMapPlaysAllPadsWithinTheReaderRules) {
    for (const std::string& name : bundledMaps()) {
        SCOPED_TRACE(name);
        const Map map = loadMap(name);
        ASSERT_TRUE(map.wellFormed);
        EXPECT_EQ(map.header, "mox samples");
        EXPECT_TRUE(keptByTextReader(map.folder)) << map.folder;

        // Later zones win, as in the module's key map; the later members of
        // a set enter no cells of their own.
        std::map<int, const Zone*> cells;
        std::set<int> hatGroups;
        // The first zone of each set, by set number. These pointers and those in cells lead into
        // map.zones, which must not change while they are in use.
        std::map<int, const Zone*> leaders;
        for (const Zone& z : map.zones) {
            SCOPED_TRACE(z.name);
            EXPECT_TRUE(z.pad >= 1 && z.pad <= 18);
            EXPECT_LE(z.name.size(), 7u);
            EXPECT_TRUE(keptByTextReader(z.name));
            EXPECT_TRUE(keptByTextReader(z.file));
            EXPECT_TRUE(z.keyLow <= z.rootKey && z.rootKey <= z.keyHigh);
            EXPECT_TRUE(1 <= z.velLow && z.velLow <= z.velHigh && z.velHigh <= 127);
            EXPECT_TRUE(z.group >= 0 && z.group < 32);
            std::vector<uint8_t> sample;
            EXPECT_TRUE(readFile(samplePath(map, z), sample)) << z.file;
            // The count is checked before leaders is indexed, because indexing an unknown set
            // would insert a null pointer.
            if (z.set != 0 && leaders.count(z.set) != 0) {
                const Zone& leader = *leaders[z.set];
                EXPECT_TRUE(z.pad == leader.pad && z.rootKey == leader.rootKey &&
                            z.velLow == leader.velLow && z.velHigh == leader.velHigh &&
                            z.mode == leader.mode)
                    << "a take unlike its leader " << leader.file;
                // Skips the cells and the group checks below, so only the leader stands for its
                // set there.
                continue;
            }
            if (z.set != 0) {
                leaders[z.set] = &z;
                EXPECT_TRUE(z.mode == 1 || z.mode == 2);
            }
            for (int k = z.keyLow; k <= z.keyHigh; ++k) {
                for (int v = z.velLow; v <= z.velHigh; ++v) {
                    // Velocities stay below 128, so each pair of key and velocity has its own
                    // number: key 38 at velocity 100 is 4964. Writing again replaces an earlier
                    // zone.
                    cells[k * 128 + v] = &z;
                }
            }
            if (z.limit != 0) {
                EXPECT_TRUE(z.pad >= 5 && z.pad <= 7) << "only the hi-hats are grouped";
                EXPECT_EQ(z.limit, 1);
                hatGroups.insert(z.group);
            }
        }
        // Every pad's preview key answers at every velocity with that pad.
        for (int pad = 1; pad <= 18; ++pad) {
            SCOPED_TRACE(pad);
            int root = -1;
            // Takes the root key from the pad's lowest remaining cell. A pad whose zones were all
            // covered by later ones has no cell left and fails below.
            for (const auto& cell : cells) {
                if (cell.second->pad == pad) {
                    root = cell.second->rootKey;
                    break;
                }
            }
            ASSERT_NE(root, -1) << "pad without a sound";
            for (int v = 1; v <= 127; ++v) {
                // Layers of 1 to 60 and 62 to 127 would fail here at velocity 61, as would a cell
                // taken over by another pad.
                const auto it = cells.find(root * 128 + v);
                ASSERT_TRUE(it != cells.end() && it->second->pad == pad) << "velocity " << v;
            }
        }
        EXPECT_LE(hatGroups.size(), 1u) << "the three hi-hats share one group";
    }
}

// Every layer of the kick, the snare, the hats, the toms and the ride of an
// acoustic kit has four takes or more.
TEST_F(KitsContentTest, AcousticKitsHaveTakesOnEveryLayer) {
    const char* const acoustic[] = {
        "GM Real Drumset.txt", "GM Eighties Drumset.txt", "GM Heavy Drumset.txt",
        "GM Jazz Drumset.txt", "GM Power Drumset.txt",    "GM Soul Drumset.txt",
        "Drums.smps"};
    for (const char* name : acoustic) {
        SCOPED_TRACE(name);
        const Map map = loadMap(name);
        ASSERT_TRUE(map.wellFormed);
        std::map<int, int> members;
        std::map<int, int> keyOfSet;
        for (const Zone& z : map.zones) {
            if (z.set != 0) {
                ++members[z.set];
                // Each member overwrites the key, which is harmless while a set shares one root
                // key, as the test above demands.
                keyOfSet[z.set] = z.rootKey;
            }
        }
        std::map<int, int> layersWithTakes;
        for (const auto& [set, count] : members) {
            EXPECT_GE(count, 4) << "set " << set;
            EXPECT_LE(count, 16) << "set " << set;
            // Each set counts as one velocity layer of its key, however many takes it holds.
            ++layersWithTakes[keyOfSet[set]];
        }
        for (int key : {36, 38, 42, 44, 46, 41, 43, 45, 47, 48, 50, 51}) {
            // Indexing a key without sets yields 0, so a drum that lost its takes fails instead of
            // being passed over.
            EXPECT_EQ(layersWithTakes[key], 4) << "key " << key;
        }
    }
}

TEST_F(KitsContentTest, SampleFilesCoverTheSupportedShapes) {
    std::map<std::string, int> seen;
    for (const std::string& name : bundledMaps()) {
        const Map map = loadMap(name);
        for (const Zone& z : map.zones) {
            SCOPED_TRACE(std::string(name) + ": " + z.file);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(readFile(samplePath(map, z), bytes));
            const Shape s = shapeOf(bytes);
            EXPECT_TRUE(s.consistent);
            EXPECT_TRUE(s.bits == 16 || s.bits == 24);
            EXPECT_TRUE(s.channels == 1 || s.channels == 2);
            EXPECT_TRUE(s.rate == 44100.0 || s.rate == 48000.0);
            // One-shots stay short; crashes and rides ring on.
            const double seconds = s.frames / (s.rate > 0 ? s.rate : 1.0);
            const double longest = z.pad >= 14 && z.pad <= 16 ? 8.0 : 2.5;
            EXPECT_TRUE(seconds > 0.03 && seconds <= longest) << seconds << " s";
            // Every zone adds one to four of the tallies, so a file that several zones share is
            // counted once for each.
            ++seen[s.aiff ? "AIFF" : "WAVE"];
            ++seen[std::to_string(s.bits) + " bit"];
            ++seen[s.channels == 2 ? "stereo" : "mono"];
            ++seen[std::to_string(static_cast<int>(s.rate)) + " Hz"];
        }
    }
    for (const char* shape :
         {"AIFF", "WAVE", "16 bit", "24 bit", "mono", "stereo", "44100 Hz", "48000 Hz"}) {
        EXPECT_GE(seen[shape], 10) << shape;
    }
}

// Samples renamed or dropped by a later generator run must not linger.
TEST_F(KitsContentTest, EverySampleInTheBundleBelongsToAZone) {
    // A set, because zones may share a file and the final comparison counts files, not zones.
    // Paths are normalized on both sides since they are compared as text.
    std::set<std::string> referenced;
    for (const std::string& name : bundledMaps()) {
        const Map map = loadMap(name);
        for (const Zone& z : map.zones) {
            referenced.insert(
                std::filesystem::path(samplePath(map, z)).lexically_normal().string());
        }
    }
    std::error_code ec;
    std::size_t files = 0;
    // With the error code, a missing folder ends the loop instead of throwing, and the check after
    // it reports the failure.
    for (auto it = std::filesystem::recursive_directory_iterator(bundleDir() + "/Kits", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) {
            ++files;
            EXPECT_EQ(referenced.count(it->path().lexically_normal().string()), 1u) << it->path();
        }
    }
    EXPECT_FALSE(ec) << ec.message();
    // Since each file found is referenced, equal counts also mean that no referenced sample is
    // absent from the folder.
    EXPECT_EQ(files, referenced.size());
}

// The kits are installed once for every face; with their takes they stay
// within what an install may cost a user's disk.
TEST_F(KitsContentTest, KitsStayWithinTheirSizeBudget) {
    constexpr std::uintmax_t kBudgetBytes = 200000000;
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(bundleDir() + "/Kits", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Adds up file lengths, not the disk blocks they occupy, and skips directories.
        if (it->is_regular_file())
            bytes += it->file_size();
    }
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_LE(bytes, kBudgetBytes);
}

TEST_F(KitsContentTest, GeneratorRepeatsTheBundleByteForByte) {
    std::size_t files = 0;
    std::vector<std::string> differing;
    // Receives each generated file with its path relative to the bundle. A file the bundle lacks
    // counts as differing, and the run goes on so that the total can be reported.
    auto compare = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
        ++files;
        std::vector<uint8_t> shipped;
        if (!readFile(bundleDir() + "/" + path, shipped) || shipped != bytes) {
            differing.push_back(path);
        }
    };
    std::vector<std::string> errors;
    EXPECT_TRUE(kitgen::generateAllKits(compare, errors));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Without this, a generator that produced nothing would pass with no differences.
    EXPECT_GT(files, 200u);
    EXPECT_TRUE(differing.empty())
        << differing.size() << " files differ, first " << differing.front();
}

} // namespace
