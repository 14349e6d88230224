// hydrogen-data's GMRockKit imported and played against Hydrogen itself: the
// same hits rendered by h2cli (Debian package hydrogen) from a song made
// here and by the module from a MIDI file, at the Velocity setting the
// import names. Per hit: the level within 1.5 dB of Hydrogen's after the
// kit's common offset, no one-sided note where Hydrogen's is centred, the
// same onset and a spectral centroid within 10 %.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "ModuleHost.h"
#include "OracleMeasures.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr char kKitFolder[] = "/usr/share/hydrogen/data/drumkits/GMRockKit";
constexpr char kH2cli[] = "/usr/bin/h2cli";
constexpr int kRate = 44100;
// One hit every two seconds at 60 beats a minute: Hydrogen's 48 ticks a beat
// and the MIDI file's 480 both fall on whole frames.
constexpr int kHitFrames = 2 * kRate;
// Soft, and just above three of the kit's layer boundaries (0.369565 x 127 =
// 46.9, 0.731884 x 127 = 92.9): where a layer is picked shows.
const int kVelocities[] = {30, 47, 93, 127};

struct Hit {
    int instrument; // index in the kit's list
    int key;
    int velocity;
};

// The song: the kit's instruments as they are in drumkit.xml, one pattern
// of two hits (beats 1 and 3) per instrument and velocity, played once in
// order; nothing humanised.
std::string hydrogenSong(const pugi::xml_document& kit, const std::vector<Hit>& hits) {
    pugi::xml_document song;
    pugi::xml_node root = song.append_child("song");
    auto text = [](pugi::xml_node parent, const char* name, const std::string& value) {
        parent.append_child(name).text().set(value.c_str());
    };
    text(root, "version", "1.2.0");
    text(root, "bpm", "60");
    text(root, "volume", "0.5");
    text(root, "metronomeVolume", "0");
    text(root, "name", "oracle");
    text(root, "loopEnabled", "false");
    text(root, "patternModeMode", "false");
    text(root, "playbackTrackEnabled", "false");
    text(root, "mode", "song");
    text(root, "pan_law_type", "RATIO_STRAIGHT_POLYGONAL");
    text(root, "pan_law_k_norm", "1.33333");
    text(root, "humanize_time", "0");
    text(root, "humanize_velocity", "0");
    text(root, "swing_factor", "0");
    const pugi::xml_node source = kit.child("drumkit_info");
    root.append_copy(source.child("componentList"));
    pugi::xml_node list = root.append_child("instrumentList");
    for (pugi::xml_node instrument : source.child("instrumentList").children("instrument")) {
        pugi::xml_node copy = list.append_copy(instrument);
        pugi::xml_node name = copy.child("name");
        copy.insert_child_after("drumkitLookup", name).text().set("2");
        copy.insert_child_after("drumkit", name).text().set("GMRockKit");
    }
    pugi::xml_node patterns = root.append_child("patternList");
    pugi::xml_node sequence = root.append_child("patternSequence");
    for (size_t p = 0; p * 2 < hits.size(); ++p) {
        pugi::xml_node pattern = patterns.append_child("pattern");
        const std::string name = "p" + std::to_string(p);
        text(pattern, "name", name);
        text(pattern, "size", "192");
        text(pattern, "denominator", "4");
        pugi::xml_node notes = pattern.append_child("noteList");
        for (size_t h = p * 2; h < std::min(hits.size(), p * 2 + 2); ++h) {
            pugi::xml_node note = notes.append_child("note");
            text(note, "position", std::to_string((h - p * 2) * 96));
            text(note, "leadlag", "0");
            char velocity[32];
            std::snprintf(velocity, sizeof velocity, "%.9g", hits[h].velocity / 127.0);
            text(note, "velocity", velocity);
            text(note, "pan", "0");
            text(note, "pitch", "0");
            text(note, "probability", "1");
            text(note, "key", "C0");
            text(note, "length", "-1");
            text(note, "instrument", std::to_string(hits[h].instrument));
            text(note, "note_off", "false");
        }
        text(sequence.append_child("group"), "patternID", name);
    }
    std::ostringstream out;
    song.save(out);
    return out.str();
}

// The same hits as a MIDI file: 480 ticks a beat, 60 beats a minute.
std::string midiSong(const std::vector<Hit>& hits) {
    std::vector<oracle::DrumHit> notes;
    for (const Hit& hit : hits)
        notes.push_back({hit.key, hit.velocity});
    return oracle::drumMidi(notes, 480, 1000000, 960, 100);
}

} // namespace

TEST(HydrogenOracle, GMRockKitPlaysAsHydrogenPlaysIt) {
    for (const char* needed : {kKitFolder, kH2cli})
        ASSERT_TRUE(fs::exists(needed))
            << needed << " is missing (packages hydrogen-data, hydrogen)";
    testfiles::ScratchFolder work{"hydrogen-oracle"};
    testfiles::ScratchFolder bundle{"hydrogen-oracle-bundle"};
    fs::copy_file(hostlib::defaultModulePath(), bundle.file("Tamo.so"));

    // The import, and the Velocity setting it names.
    std::ostringstream out;
    std::ostringstream err;
    const tamohost::HostConsole console{out, err, false};
    ASSERT_EQ(
        tamohost::runHostProgram({"import", kKitFolder, "--into", bundle.path().string()}, console),
        0)
        << err.str();
    const std::string velocity = oracle::namedVelocity(out.str());
    ASSERT_FALSE(velocity.empty()) << out.str();

    // Every instrument at each velocity.
    pugi::xml_document kit;
    ASSERT_TRUE(kit.load_file((std::string(kKitFolder) + "/drumkit.xml").c_str()));
    std::vector<Hit> hits;
    int index = 0;
    for (pugi::xml_node instrument :
         kit.child("drumkit_info").child("instrumentList").children("instrument")) {
        for (int v : kVelocities)
            hits.push_back({index, instrument.child("midiOutNote").text().as_int(), v});
        ++index;
    }

    work.write("song.h2song", hydrogenSong(kit, hits));
    work.write("song.mid", midiSong(hits));
    const std::string reference = work.file("hydrogen.wav");
    const std::string command = std::string(kH2cli) + " -s '" + work.file("song.h2song") +
                                "' -o '" + reference + "' -b 24 > '" + work.file("h2cli.log") +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(tamohost::runHostProgram(oracle::renderArguments(work.file("song.mid"),
                                                               bundle.file("Tamo.so"), "GMRockKit",
                                                               velocity, work.file("tamo"), "2"),
                                       console),
              0)
        << err.str();

    oracle::Stereo theirs;
    oracle::Stereo ours;
    ASSERT_TRUE(oracle::readStereo(reference, kRate, &theirs)) << reference;
    ASSERT_TRUE(oracle::readStereo(work.file("tamo/mix.wav"), kRate, &ours));

    std::vector<oracle::HitMeasure> refs;
    std::vector<oracle::HitMeasure> mine;
    std::vector<double> offsets;
    for (size_t h = 0; h < hits.size(); ++h) {
        refs.push_back(oracle::measure(theirs, h * kHitFrames, kHitFrames));
        mine.push_back(oracle::measure(ours, h * kHitFrames, kHitFrames));
        ASSERT_TRUE(refs.back().sounds && mine.back().sounds) << "hit " << h;
        offsets.push_back(mine.back().level - refs.back().level);
    }
    const double common = oracle::median(offsets);

    int withinLevel = 0;
    int withinCentroid = 0;
    for (size_t h = 0; h < hits.size(); ++h) {
        const oracle::HitMeasure& r = refs[h];
        const oracle::HitMeasure& m = mine[h];
        const std::string what = "instrument " + std::to_string(hits[h].instrument) + " key " +
                                 std::to_string(hits[h].key) + " velocity " +
                                 std::to_string(hits[h].velocity);
        const double level = offsets[h] - common;
        withinLevel += std::fabs(level) <= 1.5;
        const double centroid = m.centroid / r.centroid - 1.0;
        withinCentroid += std::fabs(centroid) <= 0.10;
        oracle::expectPlaysAlike(r, m, level, kRate, what);
    }
    std::printf("hits within 1.5 dB: %d of %zu (%.0f %%), centroid within 10 %%: %d; common "
                "offset %.2f dB\n",
                withinLevel, hits.size(), 100.0 * withinLevel / hits.size(), withinCentroid,
                common);
}
