// Alternatives in the map: how a map declares them, how its zones form sets,
// and that maps without the declaration read as they always did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Common/Limits.h"
#include "SampleMapWriter.h"
#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

namespace {

// The fourth header field of a classic map. It lacks the word that declares alternatives, so
// records under it have 14 fields.
constexpr char kClassicFields[] =
    "pad start length root name file velocities keys gains group limit";

// Each accepted zone by its record, while the load runs.
struct ZoneIndex : SampleMapObserver {
    void fieldRead(const MapField&) override {}
    void sampleOpened(int32_t, const char*, const AudioFile&) override {}
    // Addresses are kept for accepted zones only, and without ownership. The role is copied for
    // rejected ones too, so a test can still ask why a record was left out after the load.
    void zoneRead(int32_t index, const SampleZone& zone, bool accepted) override {
        if (accepted)
            byRecord[index] = &zone;
        roles[index] = zone.setRole;
    }
    void mapEnded(const MapStop&, int32_t) override {}
    std::map<int32_t, const SampleZone*> byRecord;
    std::map<int32_t, SetRole> roles;
};

// Loads map texts against a scratch folder with a single four-frame sample that all records share.
// The results can be looked at in two ways: through the key table, which shows what would play,
// and through the index, which shows what became of each record.
class ZoneSetTest : public testing::Test {
  protected:
    ZoneSetTest() : table(kKeyMapCells, nullptr) {
        folder.write("Samples/a.wav", testfiles::waveFile(1, 16, 44100, {100, 200, 300, 400}));
    }
    // The table's pointers own nothing by themselves, so the zones loaded into it have to be
    // released explicitly.
    ~ZoneSetTest() override { releaseZones(table.data()); }

    int32_t load(const std::string& text) {
        // A test may load several maps; without a fresh index, records of an earlier and longer
        // map would remain in it.
        index = ZoneIndex();
        return loadSampleMapFromText(text.data(), text.size(), folder.modulePath().c_str(),
                                     table.data(), 44100.0, &index);
    }
    // Cells are laid out by key, with 128 velocities each: key 38 at velocity 64 is cell 4928.
    // Null means that nothing plays there.
    const SampleZone* cell(int key, int velocity) const { return table[key * 128 + velocity]; }

    // The zone covers a single key, which is also its root, and set 0 means that it stands alone.
    static mapfile::MapRecord zone(int pad, int key, const char* name, int set = 0,
                                   mapfile::AlternativeMode mode = {}) {
        mapfile::MapRecord r;
        r.pad = pad;
        r.rootKey = r.keyLow = r.keyHigh = key;
        r.name = name;
        r.file = "a.wav";
        r.set = set;
        r.mode = mode;
        return r;
    }

    testfiles::ScratchFolder folder{"zonesets"};
    std::vector<SampleZone*> table;
    ZoneIndex index;
};

// The header's fourth field, with the records written in the form it calls for.
std::string mapWithFourthField(const std::string& fourth, bool alternatives) {
    std::string text = "mox samples,\r\nkit,\r\nSamples,\r\n" + fourth + ",\r\n";
    // With alternatives the record grows from 14 to 16 fields: the Kick is in set 1 with mode 2,
    // and the Snare below has set 0.
    text += "1,0,0,36,Kick,a.wav,1,127,36,36,1.0,1.0,0,0," +
            std::string(alternatives ? "1,2," : "") + "\r\n";
    text += "2,0,0,38,Snare,a.wav,1,127,38,38,1.0,1.0,0,0," +
            std::string(alternatives ? "0,1," : "") + "\r\n";
    return text;
}

TEST_F(ZoneSetTest, OnlyTheLowercaseWholeWordDeclaresAlternatives) {
    const struct {
        const char* fourth;
        bool declares;
    } cases[] = {
        {"pad start length root name file velocities keys gains group limit alternatives set mode",
         true},
        {"alternatives", true},
        {"  alternatives.", true},
        {"free text", false},
        {kClassicFields, false},
        {"Alternatives", false},
        {"ALTERNATIVES", false},
        {"alternative", false},
        {"noalternatives", false},
        {"alternatives2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourth);
        ASSERT_EQ(load(mapWithFourthField(c.fourth, c.declares)), 2);
        // A wrong guess about the record length shows up here. If the word were missed, the Kick's
        // two extra fields would be taken for the start of the next record and the Snare would not
        // arrive on key 38 with pad 2's neighbour data intact.
        EXPECT_EQ(cell(38, 64)->pad, 1) << "the second record read in its place";
        // The Kick is the only zone of its set and still becomes a leader with a set of its own.
        EXPECT_EQ(cell(36, 64)->setRole, c.declares ? SetRole::Leader : SetRole::Alone);
        EXPECT_EQ(cell(36, 64)->set != nullptr, c.declares);
    }
}

TEST_F(ZoneSetTest, LaterZonesOfASetJoinTheLeaderUpToTheBound) {
    using mapfile::AlternativeMode;
    std::vector<mapfile::MapRecord> records;
    records.push_back(zone(2, 38, "Lead", 1));
    // An upper velocity below 127 gives the lead an edge to probe: cell 100 must hold it and cell
    // 101 must be empty.
    records.back().velocityHigh = 100;
    records.back().group = 3;
    records.back().groupLimit = 1;
    records.push_back(zone(5, 42, "Hat", 0)); // stands alone between the members
    // The count includes the lead, so the loop adds declared - 1 further members, two more than
    // fit.
    const int declared = kMaxAlternatives + 2;
    for (int m = 1; m < declared; ++m) {
        // Own pads, keys and modes: none of them counts for an alternative.
        records.push_back(zone(9, 40, ("M" + std::to_string(m)).c_str(), 1,
                               m % 2 ? AlternativeMode::Random : AlternativeMode::RoundRobin));
        // A different gain for each member shows that its own value is kept. Multiples of 0.25
        // need two decimals at most, so they pass through the map text unchanged.
        records.back().gainLeft = 0.25 * m;
    }
    records.push_back(zone(7, 50, "Ride", 2, AlternativeMode::Random));
    const std::string text = mapfile::sampleMapText("kit", "Samples", records);

    EXPECT_EQ(load(text), 2 + kMaxAlternatives); // the lead's 16, the hat, the ride
    const SampleZone* lead = cell(38, 1);
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(lead->set, nullptr);
    EXPECT_EQ(cell(38, 100), lead);
    EXPECT_EQ(cell(38, 101), nullptr);
    EXPECT_EQ(cell(40, 64), nullptr) << "alternatives enter no cells";
    EXPECT_EQ(cell(42, 64)->name, std::string("Hat"));

    // Members stand in the order of the map with the leader first. count is what was kept, while
    // declared also includes the members beyond the bound.
    const ZoneSet& set = *lead->set;
    // The leading colons are needed: the using declaration above makes the bare name mean the
    // writer's enum, not the loader's.
    EXPECT_EQ(set.mode, ::AlternativeMode::RoundRobin);
    EXPECT_EQ(set.count, kMaxAlternatives);
    EXPECT_EQ(set.declared, declared);
    EXPECT_EQ(set.members[0], lead);
    for (int m = 1; m < set.count; ++m) {
        EXPECT_EQ(set.members[m]->name, "M" + std::to_string(m));
        EXPECT_EQ(set.members[m]->leader, lead);
        EXPECT_EQ(set.members[m]->setRole, SetRole::Alternative);
        EXPECT_DOUBLE_EQ(set.members[m]->gainLeft, 0.25 * m);
    }
    // The two beyond the bound were read, told and left out.
    EXPECT_EQ(index.roles[kMaxAlternatives], SetRole::Alternative);
    // Record numbers run one ahead of member numbers because the Hat is record 1. With a bound of
    // 16, M15 is record 16 and the last to fit, and M16 and M17 are records 17 and 18.
    EXPECT_EQ(index.roles[kMaxAlternatives + 1], SetRole::LeftOut);
    EXPECT_EQ(index.roles[kMaxAlternatives + 2], SetRole::LeftOut);

    const SampleZone* ride = cell(50, 64);
    ASSERT_NE(ride->set, nullptr);
    // The mode comes from the set's own leader, so the modes given in set 1 have no effect here.
    EXPECT_EQ(ride->set->mode, ::AlternativeMode::Random);
    EXPECT_EQ(ride->set->count, 1);
}

TEST_F(ZoneSetTest, AHiddenLeaderGoesWithItsAlternatives) {
    // The set's leader is covered by a later zone; a member read after that
    // still joins it, and all of them are released (the sanitizer build
    // reports what is not).
    const std::string text = mapfile::sampleMapText("kit", "Samples",
                                                    {zone(1, 36, "Lead", 4), zone(1, 36, "Alt", 4),
                                                     zone(2, 36, "Over"), zone(1, 36, "Late", 4)});
    // The result counts accepted zones, not visible ones: all four records claim key 36, yet only
    // Over can be found in the table.
    EXPECT_EQ(load(text), 4);
    EXPECT_EQ(cell(36, 64)->name, std::string("Over"));
    EXPECT_EQ(cell(36, 64)->set, nullptr);
    // Record 3 is Late. It has a role in the set although its leader no longer holds a cell.
    EXPECT_EQ(index.roles[3], SetRole::Alternative);
}

// The records of a classic map as the text writes them: record index and
// the rectangle it claims.
struct Rectangle {
    // Both ends of each range are included.
    int keyLow, keyHigh, velocityLow, velocityHigh;
};
// A second, much simpler reader of the classic form, so that the loader is not checked against
// itself. Line breaks are dropped and commas alone end a field; text after the last comma is
// ignored.
std::vector<Rectangle> rectanglesOf(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    std::vector<Rectangle> records;
    // The first 4 fields are the header and each record has 14. Velocities are at offsets 6 and 7
    // and keys at 8 and 9, so "1,0,0,36,Kick,a.wav,1,127,30,40" gives keys 30 to 40 and velocities
    // 1 to 127. An incomplete record at the end is not read.
    for (size_t i = 4; i + 14 <= fields.size(); i += 14)
        records.push_back({std::atoi(fields[i + 8].c_str()), std::atoi(fields[i + 9].c_str()),
                           std::atoi(fields[i + 6].c_str()), std::atoi(fields[i + 7].c_str())});
    return records;
}

// Every cell holds the zone of the last record that claims it, and no zone
// is in a set.
void expectClassicCells(const std::string& text, const std::vector<SampleZone*>& table,
                        const ZoneIndex& index) {
    const std::vector<Rectangle> records = rectanglesOf(text);
    // Every record must have been accepted, since the record numbers computed below are looked up
    // in the index. A failure returns from this helper only, and the calling test goes on.
    ASSERT_EQ(index.byRecord.size(), records.size());
    // Starts with -1 for cells that nobody claims. Records are painted in the order of the map, so
    // a later one overwrites an earlier one.
    std::vector<int> owner(kKeyMapCells, -1);
    for (size_t r = 0; r < records.size(); ++r)
        for (int key = records[r].keyLow; key <= records[r].keyHigh; ++key)
            for (int velocity = records[r].velocityLow; velocity <= records[r].velocityHigh;
                 ++velocity)
                owner[key * 128 + velocity] = static_cast<int>(r);
    int mismatches = 0;
    for (int c = 0; c < kKeyMapCells; ++c) {
        const SampleZone* expected =
            owner[c] < 0 ? nullptr : index.byRecord.at(static_cast<int32_t>(owner[c]));
        // All mismatches are counted, but a message is printed only while the count is at most
        // five, so one shifted record does not flood the log with thousands of lines.
        if (table[c] != expected && ++mismatches <= 5)
            ADD_FAILURE() << "cell " << c / 128 << "x" << c % 128 << ": expected record "
                          << owner[c];
        if (table[c] != nullptr &&
            (table[c]->set != nullptr || table[c]->setRole != SetRole::Alone))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ZoneSetTest, MapsWithoutTheWordReadCellForCellAsBefore) {
    // Overlapping zones, later ones winning, and field values that read as
    // set and mode in a map that declares alternatives (it does not).
    const std::string handWritten = "mox samples,\r\nold kit,\r\nSamples,\r\n"
                                    "pad start length root name file velocities keys gains "
                                    "group limit,\r\n"
                                    "1,0,0,36,Kick,a.wav,1,127,30,40,1.0,1.0,1,1,\r\n"
                                    "2,0,0,38,Snare,a.wav,50,127,36,38,0.5,1.0,1,1,\r\n"
                                    "3,0,0,37,Rim,a.wav,1,60,37,37,1.0,1.0,0,0,\r\n"
                                    "4,0,0,36,Low,a.wav,1,10,36,36,1.0,1.0,0,0,\r\n";
    EXPECT_EQ(load(handWritten), 4);
    expectClassicCells(handWritten, table, index);
    // These cells sit on the edges of the overlaps. On key 37, Rim ends at velocity 60 and Snare
    // shows from 61; on key 36, Low ends at 10 and Kick shows from 11, because Snare starts at 50
    // there.
    EXPECT_EQ(cell(38, 127)->name, std::string("Snare"));
    EXPECT_EQ(cell(37, 60)->name, std::string("Rim"));
    EXPECT_EQ(cell(37, 61)->name, std::string("Snare"));
    EXPECT_EQ(cell(36, 11)->name, std::string("Kick"));
    EXPECT_EQ(cell(36, 10)->name, std::string("Low"));

    const char* bundle = std::getenv("TAMO_BUNDLE");
    // An unset variable fails the test instead of skipping the bundled maps.
    ASSERT_NE(bundle, nullptr);
    int maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(bundle)) {
        const std::string name = entry.path().filename().string();
        // The length check comes first because substr needs at least four characters; five means a
        // name with something before the ending.
        if (name.size() < 5 || (name.substr(name.size() - 4) != ".txt" && name != "Drums.smps"))
            continue;
        SCOPED_TRACE(name);
        // Binary mode keeps the bytes as they are on disk, with no translation of line ends.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // Coarser than the loader's whole-word rule: the word anywhere in the file, even inside a
        // sample name, leaves the map out.
        if (text.find("alternatives") != std::string::npos)
            continue; // a kit with sets: not a map of the old form
        // This goes past load(), which would otherwise reset the index. Records left from the
        // previous map could make the count differ.
        index = ZoneIndex();
        loadSampleMapFile(testfiles::backslashForm(entry.path()).c_str(),
                          testfiles::backslashForm(bundle).c_str(), table.data(), 44100.0, &index);
        expectClassicCells(text, table, index);
        ++maps;
    }
    // Without this, a folder with no matching maps would pass without having compared anything.
    EXPECT_GE(maps, 1);
}

} // namespace
