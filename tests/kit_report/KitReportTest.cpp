// The kit report on the bundled kits: the acoustic kits measure inside the
// ranges of recorded drums, every drum and cymbal has its velocity layers,
// no sample starts with a step, the pads are balanced and the machines keep
// their character.

#include "KitReport.h"
#include "HostProgram.h"
#include "ModuleHost.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kitreport::ReportRow;

struct Kit {
    const char* map;
    bool acoustic;
};

const Kit kDrumKits[] = {
    {"GM Real Drumset.txt", true},
    {"GM Eighties Drumset.txt", true},
    {"GM Heavy Drumset.txt", true},
    {"GM Jazz Drumset.txt", true},
    {"GM Power Drumset.txt", true},
    {"GM Soul Drumset.txt", true},
    {"Drums.smps", true},
    {"GM Electro1 Drumset.txt", false},
    {"GM Electro2 Drumset.txt", false},
};
const char* const kSoundSets[] = {"PostPro Soundset.txt", "FX Soundset.txt"};

std::string bundleDir() {
    const char* dir = std::getenv("TAMO_BUNDLE");
    return dir ? dir : "";
}

// The report of every map, read once for all tests.
const std::vector<ReportRow>& reportOf(const std::string& map) {
    static std::map<std::string, std::vector<ReportRow>> reports;
    auto it = reports.find(map);
    if (it == reports.end()) {
        std::vector<ReportRow> rows;
        std::string error;
        EXPECT_TRUE(kitreport::reportMap(bundleDir() + "/" + map, rows, error)) << error;
        it = reports.emplace(map, rows).first;
    }
    return it->second;
}

// The layers of one key, softest first: the zones of their own and the
// leaders of sets, not the further takes.
std::vector<const ReportRow*> layersOf(const std::vector<ReportRow>& rows, int key) {
    std::vector<const ReportRow*> layers;
    std::set<int> sets;
    for (const ReportRow& r : rows) {
        if (r.rootKey == key && (r.set == 0 || sets.insert(r.set).second)) {
            layers.push_back(&r);
        }
    }
    std::sort(layers.begin(), layers.end(), [](const ReportRow* a, const ReportRow* b) {
        return a->velocityLow < b->velocityLow;
    });
    return layers;
}

const kitgen::SoundMeasures& hardest(const std::vector<ReportRow>& rows, int key) {
    static const kitgen::SoundMeasures none;
    const std::vector<const ReportRow*> layers = layersOf(rows, key);
    EXPECT_FALSE(layers.empty()) << "no zone on key " << key;
    return layers.empty() ? none : layers.back()->measures;
}

class KitReportTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bundleDir().empty()) << "TAMO_BUNDLE is not set"; }
};

TEST_F(KitReportTest, AcousticKitsMeasureLikeRecordedDrums) {
    for (const Kit& kit : kDrumKits) {
        if (!kit.acoustic) {
            continue;
        }
        SCOPED_TRACE(kit.map);
        const std::vector<ReportRow>& rows = reportOf(kit.map);
        const kitgen::SoundMeasures& kick = hardest(rows, 36);
        EXPECT_GE(kick.above1kDb, -45.0) << "kick without a beater";
        EXPECT_LE(kick.above1kDb, -25.0);
        EXPECT_GE(kick.attack, 0.003);
        EXPECT_LE(kick.attack, 0.015);

        const kitgen::SoundMeasures& snare = hardest(rows, 38);
        EXPECT_GE(snare.centroidHz, 650.0);
        EXPECT_LE(snare.centroidHz, 1400.0);
        EXPECT_GE(snare.body150to500Db, -3.0) << "snare without a body";
        if (std::string(kit.map) != "GM Eighties Drumset.txt") { // gated
            EXPECT_GE(snare.decay60, 0.6);
            EXPECT_LE(snare.decay60, 1.2);
        }

        const kitgen::SoundMeasures& closed = hardest(rows, 42);
        EXPECT_GE(closed.decay20, 0.09);
        EXPECT_LE(closed.decay20, 0.35);
        EXPECT_GE(closed.mid500to2kDb, -16.0);
        EXPECT_LE(closed.mid500to2kDb, -6.0);
        EXPECT_GE(hardest(rows, 44).below150Db, -16.0) << "pedal hat without its chick";

        const kitgen::SoundMeasures& crash = hardest(rows, 49);
        EXPECT_GE(crash.body150to500Db, -26.0);
        EXPECT_LE(crash.body150to500Db, -6.0);
        EXPECT_GE(crash.decay60, 2.5);

        const kitgen::SoundMeasures& bell = hardest(rows, 53);
        EXPECT_GE(bell.centroidHz, 1500.0);
        EXPECT_LE(bell.centroidHz, 4500.0);
        EXPECT_GE(bell.flatness, 0.008) << "ride bell as a pure tone";

        const kitgen::SoundMeasures& stick = hardest(rows, 37);
        EXPECT_GE(stick.rolloff90Hz, 3000.0);
        EXPECT_LE(stick.rolloff90Hz, 4500.0);
    }
}

// Kicks, snares, toms, hats and cymbals: four layers or more over the whole
// velocity range; the softest at least 6 LU under the hardest; on the kicks
// and toms at least 15 % darker, on the hats and cymbals no darker (a soft
// stroke with the tip excites a plate's low modes less, not its highs).
TEST_F(KitReportTest, DrumsAndCymbalsHaveSofterDarkerLayers) {
    const int layered[] = {35, 36, 38, 42, 44, 46, 41, 43, 45, 47, 48, 50, 49, 51, 53};
    for (const Kit& kit : kDrumKits) {
        SCOPED_TRACE(kit.map);
        const std::vector<ReportRow>& rows = reportOf(kit.map);
        for (int key : layered) {
            SCOPED_TRACE(key);
            const std::vector<const ReportRow*> layers = layersOf(rows, key);
            ASSERT_GE(layers.size(), 4u);
            EXPECT_EQ(layers.front()->velocityLow, 1);
            EXPECT_EQ(layers.back()->velocityHigh, 127);
            for (std::size_t l = 1; l < layers.size(); ++l) {
                EXPECT_EQ(layers[l]->velocityLow, layers[l - 1]->velocityHigh + 1);
            }
            const kitgen::SoundMeasures& soft = layers.front()->measures;
            const kitgen::SoundMeasures& hard = layers.back()->measures;
            EXPECT_LE(soft.loudness, hard.loudness - 6.0);
            const int pad = layers.front()->pad;
            if (pad == 1 || (pad >= 8 && pad <= 13)) {
                EXPECT_LE(soft.centroidHz, hard.centroidHz * 0.85)
                    << soft.centroidHz << " Hz against " << hard.centroidHz << " Hz";
            }
            const bool metal = (pad >= 5 && pad <= 7) || (pad >= 14 && pad <= 16);
            if (metal && std::string(kit.map) == "GM Real Drumset.txt") {
                EXPECT_GE(soft.centroidHz, hard.centroidHz * 0.97)
                    << soft.centroidHz << " Hz against " << hard.centroidHz << " Hz";
            }
        }
    }
}

// What gave synthetic metal and drums away, against recorded kits (the
// line shares span GMRockKit's and other recorded kits' hardest layers):
// hats and cymbals whose modes spread instead of ringing as a few steady
// lines, a crash that swells in, a bright ride, a snare whose wires darken
// and settle soon, toms that hardly glide, and metal in stereo.
TEST_F(KitReportTest, AcousticKitsSoundRecordedRatherThanSynthetic) {
    struct Range {
        int key;
        const char* measure;
        double low, high;
    };
    const Range ranges[] = {
        {42, "line share", 0.01, 0.31},    {42, "lines", 0, 8},
        {46, "line share", 0.27, 0.49},    {46, "lines", 5, 13},
        {49, "line share", 0.39, 0.69},    {49, "lines", 3, 24},
        {49, "attack", 0.010, 0.019},      {49, "flatness", 0.02, 0.03},
        {51, "line share", 0.20, 0.48},    {51, "centroid", 2853, 7620},
        {38, "tail/strike", 0.71, 1.31},   {38, "within 20 dB", 0.055, 0.175},
        {44, "below 150 Hz", -13.0, -7.0},
    };
    auto value = [](const ReportRow& r, const std::string& m) {
        const kitgen::CharacterMeasures& c = r.character;
        return m == "line share"     ? c.lineShare
               : m == "lines"        ? c.lines
               : m == "attack"       ? r.measures.attack
               : m == "centroid"     ? r.measures.centroidHz
               : m == "flatness"     ? r.measures.flatness
               : m == "below 150 Hz" ? r.measures.below150Db
               : m == "tail/strike"  ? c.tailToStrike
               : m == "within 20 dB" ? c.within20
                                     : -1.0;
    };
    const std::vector<ReportRow>& real = reportOf("GM Real Drumset.txt");
    for (const Range& range : ranges) {
        SCOPED_TRACE(std::to_string(range.key) + " " + range.measure);
        const std::vector<const ReportRow*> layers = layersOf(real, range.key);
        ASSERT_FALSE(layers.empty());
        const double v = value(*layers.back(), range.measure);
        EXPECT_GE(v, range.low);
        EXPECT_LE(v, range.high);
    }
    for (int tom : {41, 43, 45, 47, 48, 50}) {
        const double glide = layersOf(real, tom).back()->character.strikeGlide;
        EXPECT_GE(glide, 1.12) << tom;
        EXPECT_LE(glide, 1.42) << tom;
    }
    // Every acoustic kit: hats and cymbals without a forest of steady
    // lines, in stereo; a snare tail as bright against its strike as a
    // recorded snare's; a ride as bright as recorded rides, a bell that
    // darkens as they do; toms that glide no further than recorded ones.
    for (const Kit& kit : kDrumKits) {
        if (!kit.acoustic) {
            continue;
        }
        SCOPED_TRACE(kit.map);
        const std::vector<ReportRow>& rows = reportOf(kit.map);
        const double tailToStrike = layersOf(rows, 38).back()->character.tailToStrike;
        EXPECT_GE(tailToStrike, 0.71);
        EXPECT_LE(tailToStrike, 1.31);
        const ReportRow& ride = *layersOf(rows, 51).back();
        EXPECT_GE(ride.measures.centroidHz, 2853.0);
        EXPECT_LE(ride.measures.centroidHz, 7620.0);
        EXPECT_GE(ride.character.lineShare, 0.20);
        EXPECT_LE(ride.character.lineShare, 0.48);
        const double bellTailToStrike = layersOf(rows, 53).back()->character.tailToStrike;
        EXPECT_GE(bellTailToStrike, 0.17);
        EXPECT_LE(bellTailToStrike, 0.54);
        for (const ReportRow& r : rows) {
            if ((r.pad >= 5 && r.pad <= 7) || (r.pad >= 14 && r.pad <= 16)) {
                EXPECT_GE(r.character.width, 0.15) << r.file;
            }
            if (r.rootKey == 42) {
                EXPECT_LE(r.character.lineShare, 0.31) << r.file;
            }
            if (r.pad >= 8 && r.pad <= 13) {
                EXPECT_LE(r.character.strikeGlide, 1.42) << r.file;
            }
        }
    }
}

TEST_F(KitReportTest, EverySampleStartsFromSilence) {
    std::vector<std::string> maps(std::begin(kSoundSets), std::end(kSoundSets));
    for (const Kit& kit : kDrumKits) {
        maps.push_back(kit.map);
    }
    for (const std::string& map : maps) {
        for (const ReportRow& r : reportOf(map)) {
            EXPECT_TRUE(r.error.empty()) << r.file << ": " << r.error;
            EXPECT_LE(r.measures.firstFrameDb, -20.0) << r.file;
        }
    }
}

// The snare sets the level: the closed hat lies -6..+4 LU from it and no pad
// but the kick and the crash is more than 3 LU louder.
TEST_F(KitReportTest, PadsAreBalancedAgainstTheSnare) {
    for (const Kit& kit : kDrumKits) {
        SCOPED_TRACE(kit.map);
        const std::vector<ReportRow>& rows = reportOf(kit.map);
        const double snare = hardest(rows, 38).loudness;
        const double hat = hardest(rows, 42).loudness;
        EXPECT_GE(hat, snare - 6.0);
        EXPECT_LE(hat, snare + 4.0);
        for (const ReportRow& r : rows) {
            if (r.pad != 1 && r.pad != 14) {
                EXPECT_LE(r.measures.loudness, snare + 3.0) << r.name << " " << r.file;
            }
        }
    }
}

// The machines stay machines, on the far side of the acoustic ranges: a
// pure sine kick and a snare led by its oscillators on the first (brighter
// than a snare drum, darker than a noise burst), a quick hard click on the
// second.
TEST_F(KitReportTest, MachineKitsKeepTheirCharacter) {
    const std::vector<ReportRow>& electro1 = reportOf("GM Electro1 Drumset.txt");
    EXPECT_LT(hardest(electro1, 36).above1kDb, -45.0) << "the sine kick keeps its purity";
    EXPECT_GE(hardest(electro1, 38).centroidHz, 1400.0);
    EXPECT_LE(hardest(electro1, 38).centroidHz, 2500.0);

    const std::vector<ReportRow>& electro2 = reportOf("GM Electro2 Drumset.txt");
    EXPECT_LT(hardest(electro2, 36).attack, 0.003);
    EXPECT_GT(hardest(electro2, 36).above1kDb, -25.0) << "the clicky kick clicks";
}

TEST_F(KitReportTest, ReadsAMapAsTheModuleDoes) {
    // "1.0" is velocity 10 to the module (the period is dropped); the set
    // fields count only where the header declares them; a sample that
    // cannot be read ends the map there.
    const testfiles::ScratchFolder kit("report-map");
    kit.write("S/a.wav", testfiles::wave16(std::vector<int16_t>(2000, 3000), 1, 44100));
    kit.write("Kit.txt", "mox samples,k,S,alternatives,\n"
                         "2,0,0,38,Snare,a.wav,1.0,127,38,38,1.0,1.0,0,0,3,2,\n"
                         "2,0,0,38,Snare,a.wav,1,127,38,38,0.5,1.0,0,0,3,2,\n"
                         "5,0,0,42,Hat,none.wav,1,127,42,42,1.0,1.0,1,1,0,1,\n"
                         "6,0,0,44,Pedal,a.wav,1,127,44,44,1.0,1.0,1,1,0,1,\n");
    std::vector<ReportRow> rows;
    std::string error;
    ASSERT_TRUE(kitreport::reportMap(kit.file("Kit.txt"), rows, error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].velocityLow, 10);
    EXPECT_EQ(rows[0].pad, 2);
    EXPECT_EQ(rows[0].set, 3);
    EXPECT_EQ(rows[1].set, 3);
    EXPECT_TRUE(rows[0].error.empty()) << rows[0].error;
    EXPECT_NE(rows[0].measures.peakDb, 0.0);
    EXPECT_EQ(rows[2].name, "Hat");
    EXPECT_NE(rows[2].error.find("the map stops here"), std::string::npos) << rows[2].error;

    kit.write("Other.txt", "mox sample,k,S,x,\n");
    EXPECT_FALSE(kitreport::reportMap(kit.file("Other.txt"), rows, error));
    EXPECT_NE(error.find("mox samples"), std::string::npos) << error;
}

// A kit set against itself lies inside; a reference whose snares are all
// darker shows the kit's snare outside, and nothing of families the
// reference lacks. The sheet has a cell per pad.
TEST_F(KitReportTest, ComparesWithAReferenceAndDrawsASheet) {
    const std::vector<ReportRow>& real = reportOf("GM Real Drumset.txt");
    EXPECT_TRUE(kitreport::compareWithReference(real, real).empty());

    std::vector<ReportRow> reference;
    for (const ReportRow& snare : real) {
        if (snare.pad == 2) { // keys 38 and 40
            ReportRow r = snare;
            r.pad = 0;
            r.name = "Snare-Layer.wav";
            r.measures.centroidHz *= 0.5;
            reference.push_back(r);
        }
    }
    const std::vector<kitreport::Deviation> out = kitreport::compareWithReference(real, reference);
    ASSERT_EQ(out.size(), 2u);
    for (const kitreport::Deviation& d : out) {
        EXPECT_EQ(d.family, kitreport::Family::Snare);
        EXPECT_EQ(d.measure, "centroid Hz");
    }
    EXPECT_EQ(out[0].value, hardest(real, 38).centroidHz);

    const std::vector<const ReportRow*> drawn = kitreport::sheetRows(real);
    std::set<int> keys;
    for (const ReportRow* r : drawn) {
        EXPECT_TRUE(keys.insert(r->rootKey).second) << "key " << r->rootKey << " drawn twice";
        EXPECT_EQ(r->velocityHigh, 127);
    }
    EXPECT_EQ(keys.size(), 24u);
    testfiles::ScratchFolder folder("kit-sheet");
    std::string error;
    ASSERT_TRUE(kitreport::writeSheet(folder.file("real.png"), drawn, error)) << error;
    const testfiles::Bytes png = testfiles::readFileBytes(folder.file("real.png"));
    ASSERT_GT(png.size(), 24u);
    auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(png[at]) << 24 | static_cast<uint32_t>(png[at + 1]) << 16 |
               static_cast<uint32_t>(png[at + 2]) << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 6u + 4u * (320u + 6u)); // four cells to a line
    EXPECT_EQ(be32(20), 6u + 6u * (60u + 2u + 150u + 6u));
}

} // namespace

namespace {

// The loudest bus of the demo groove rendered through the module at its
// default settings, in dBFS.
double groovePeakDb(const std::string& modulePath, int program) {
    testfiles::ScratchFolder out("groove-peak");
    std::ostringstream text, errors;
    tamohost::HostConsole console{text, errors, false};
    const std::vector<std::string> args = {
        "render",   TAMO_GROOVE_FILE, "-o",        out.path().string(),
        "--module", modulePath,       "--program", std::to_string(program),
        "--stats",  "--no-progress"};
    EXPECT_EQ(tamohost::runHostProgram(args, console), tamohost::kExitOk) << errors.str();
    // Lines of the statistics: bus, peak, peak in dB, RMS, RMS in dB.
    double loudest = -200.0;
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string bus;
        double peak = 0.0;
        if ((fields >> bus >> peak) && (bus.rfind("out", 0) == 0 || bus.rfind("mix", 0) == 0)) {
            loudest = std::max(loudest, kitgen::gainToDb(peak));
        }
    }
    return loudest;
}

// The groove ends on keys 35 and 36 together with a crash: it must not clip
// in any kit, nor with the fallback kit that a bundle without the maps plays.
TEST_F(KitReportTest, DemoGrooveStaysUnderFullScaleInEveryKit) {
    auto expectHeadroom = [](const std::string& module, int program, const char* what) {
        const double peak = groovePeakDb(module, program);
        EXPECT_GT(peak, -20.0) << what << " " << program << ": no statistics or no sound";
        EXPECT_LE(peak, -0.5) << what << " " << program;
    };
    const std::string module = hostlib::defaultModulePath();
    for (int program = 0; program < 10; ++program) {
        expectHeadroom(module, program, "program");
    }
    testfiles::ScratchFolder bundle("fallback-kit");
    const std::filesystem::path original = module;
    std::filesystem::copy_file(original, bundle.path() / original.filename());
    std::filesystem::copy_file(bundleDir() + "/Drums.smps", bundle.file("Drums.smps"));
    std::filesystem::create_directories(bundle.path() / "Kits");
    std::filesystem::copy(bundleDir() + "/Kits/Basic", bundle.path() / "Kits" / "Basic");
    expectHeadroom((bundle.path() / original.filename()).string(), 0, "fallback kit");
}

} // namespace
