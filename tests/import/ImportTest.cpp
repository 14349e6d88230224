// tamo-host import end to end: fixture kits of every format written here,
// the kits Debian ships, and malformed sources. Each imported kit is loaded
// through the module and every key is played: a fixture sample is a
// constant level, so the level a note renders names the sample (and so the
// layer) it played, and its ratio to a reference note gives the zone's gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fluidsynth.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HostProgram.h"
#include "KitReaders.h"
#include "ModuleHost.h"
#include "SampleFile.h"
#include "SoundFontRenderer.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// At 44100 Hz this is about 91 ms, longer than two blocks (1024 frames). A measurement taken in
// the second block of a test therefore still falls inside a sample that is sounding.
constexpr int kSampleFrames = 4000;
constexpr int kBlock = 512;
constexpr int kMeasureFrame = 300; // inside the first block, after any start-up

// Both paths are read by the test of the installed kits alone. A path that is not there fails that
// test instead of skipping it.
const char* const kHydrogenKitsFolder = "/usr/share/hydrogen/data/drumkits";
const char* const kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// The kit parameter that weighs velocity into a note's level.
constexpr int32_t kVelocityParameter = 1;

// A mono 16-bit sample holding one level throughout.
std::string levelSample(double level, int channels = 1, double rightLevel = 0.0) {
    // Stereo values are interleaved, left then right for each frame. A level must stay within -1
    // to 1 to fit 16 bits: 0.5 becomes lround(16383.5) = 16384, and 1.0 becomes 32767.
    std::vector<int16_t> values;
    for (int f = 0; f < kSampleFrames; ++f) {
        values.push_back(static_cast<int16_t>(std::lround(level * 32767.0)));
        if (channels == 2)
            values.push_back(static_cast<int16_t>(std::lround(rightLevel * 32767.0)));
    }
    return testfiles::wave16(values, channels, 44100);
}

// Either the two output values read at kMeasureFrame or, from relative(), the quotient of two such
// readings, left by left and right by right.
struct Played {
    double left = 0.0;
    double right = 0.0;
};

// A bundle folder of its own with a copy of the module, so kits imported
// into it are played by a module that looks for maps there.
class ImportTest : public ::testing::Test {
  protected:
    // The copy is made anew for each test, so a test may overwrite its module file without
    // touching the built one. If the built module is not there, copy_file throws and the test
    // fails before its body runs.
    void SetUp() override { fs::copy_file(hostlib::defaultModulePath(), bundle.file("Tamo.so")); }

    // Runs the host's command in this process and returns its exit code. Both streams are emptied
    // first, so afterwards they hold the text of the latest command alone; a test that needs an
    // earlier report has to copy it before the next import. For example {kit, "--name", "X"} runs
    // as: import kit --name X --into followed by the bundle folder.
    int import(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), "import");
        args.push_back("--into");
        args.push_back(bundle.path().string());
        const tamohost::HostConsole console{out, err, false};
        return tamohost::runHostProgram(args, console);
    }

    // Loads map `kitName`.txt through the module.
    void load(const std::string& kitName) {
        // The ASSERT macros leave the enclosing function with a plain return, so this helper has
        // to stay void. Calling it again in the same test replaces the plugin instance with a
        // fresh one.
        std::string error;
        ASSERT_TRUE(module.load(bundle.file("Tamo.so"), &error)) << error;
        plugin = hostlib::PluginInstance::create(module.entry());
        ASSERT_NE(plugin, nullptr);
        // The name goes through a writable, zero-terminated buffer because data() of the string
        // reached by const reference gives a const pointer. The program is chosen before start(),
        // so the first block processed already belongs to the wanted kit.
        std::vector<char> name(kitName.begin(), kitName.end());
        name.push_back('\0');
        plugin->dispatch(kOpSetProgramName, 0, 0, name.data());
        plugin->start(44100.0f, kBlock);
    }

    // The level of a note relative to the reference key at the same
    // velocity (the velocity scales both alike).
    Played relative(int key, int velocity) {
        // Each call plays the key once and the reference key once. The round robin checks rely on
        // this: two calls for one key yield its first and then its second alternative. The
        // reference key must sound on both sides, or the quotients have no meaning.
        const Played played = play(key, velocity);
        const Played reference = play(referenceKey, velocity);
        return {played.left / reference.left, played.right / reference.right};
    }

    // The level a note renders a little after its start, alone.
    Played play(int key, int velocity) {
        // Switching the plugin off and on cuts what an earlier note left sounding, so the block
        // holds this note alone. It does not start alternatives over: the round robin tests expect
        // the turn to carry on from one call to the next.
        plugin->dispatch(kOpSetActive, 0, 0);
        plugin->dispatch(kOpSetActive, 0, 1);
        // 0x99 is a note-on on MIDI channel 10, the drum channel. The last field is 0, the start
        // of the block, so the reading is taken 300 frames into the note.
        plugin->sendMidi({{0x99, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity), 0}});
        plugin->process(kBlock);
        return {plugin->bus(0)[kMeasureFrame], plugin->bus(1)[kMeasureFrame]};
    }

    // Every file below the bundle folder, relative to it.
    std::vector<std::string> bundleFiles() const {
        // The walk returns folders as well as files, so an empty folder left behind also breaks a
        // comparison with an earlier list. The order of a directory walk is unspecified, hence the
        // sort before returning.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(bundle.path()))
            files.push_back(fs::relative(entry.path(), bundle.path()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Read in binary so that line ends arrive as they were written. A map that does not exist
    // gives an empty string, and zoneRecords() then returns no records.
    std::string mapText(const std::string& kitName) const {
        std::ifstream in(bundle.file(kitName + ".txt"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The zone records of a map, each as its 14 fields, or 16 (with set and
    // mode) in a map that declares alternatives.
    std::vector<std::vector<std::string>> zoneRecords(const std::string& kitName) const {
        // A field ends at a comma and line ends are dropped wherever they stand, so the way the
        // map is broken into lines has no effect. Text after the last comma is not kept, and a
        // comma inside a name would split that name into two fields.
        std::vector<std::string> fields;
        std::string field;
        for (char c : mapText(kitName)) {
            if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else if (c != '\r' && c != '\n') {
                field += c;
            }
        }
        // The first four fields are the map's head, and the fourth says whether the records are
        // the wide kind. The size check comes first, so that a short or empty map is never indexed
        // at 3.
        const size_t width =
            fields.size() > 3 && fields[3].find("alternatives") != std::string::npos ? 16 : 14;
        // Records start after the four head fields: a narrow map of 32 fields gives records at 4
        // and 18. An incomplete tail is dropped. The tests read them by index: 0 is the pad, 3 the
        // key, 4 the short name, 5 the sample file, 6 and 7 the velocity range, 12 and 13 the
        // group and its limit, 14 and 15 the set and mode.
        std::vector<std::vector<std::string>> records;
        for (size_t i = 4; i + width <= fields.size(); i += width)
            records.emplace_back(fields.begin() + static_cast<long>(i),
                                 fields.begin() + static_cast<long>(i + width));
        return records;
    }

    // What is imported and where it goes are kept in separate folders, so bundleFiles() sees what
    // the import wrote and none of the fixtures.
    testfiles::ScratchFolder bundle{"import-bundle"};
    testfiles::ScratchFolder source{"import-source"};
    std::ostringstream out;
    std::ostringstream err;
    // Members are destroyed in reverse order of declaration. The plugin must stay below the
    // module, so that the instance goes before the module whose code it runs, and both go before
    // the folder that holds the module file.
    hostlib::LoadedModule module;
    std::unique_ptr<hostlib::PluginInstance> plugin;
    // A key with a known, centred, non-zero level. A test whose kit has no such sample on 36 sets
    // another one before it calls relative().
    int referenceKey = 36;
};

// The tolerance is absolute, on a ratio. It leaves room for 16-bit rounding and still tells apart
// the products of gains used here, such as 0.16 and 0.24 for the two snare layers.
void expectLevel(const Played& relative, double left, double right, const std::string& what) {
    EXPECT_NEAR(relative.left, left, 2e-3) << what;
    EXPECT_NEAR(relative.right, right, 2e-3) << what;
}

// Since 0.9.7: layers under <instrumentComponent>, one pan value, MIDI notes.
const char kComponentKit[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info xmlns="http://www.hydrogen-music.org/drumkit">
 <name>Component Kit</name>
 <componentList><drumkitComponent><id>0</id><name>Main</name><volume>1</volume></drumkitComponent></componentList>
 <instrumentList>
  <instrument><id>0</id><name>Kick</name><volume>1</volume><pan>0</pan><gain>1</gain>
   <muteGroup>-1</muteGroup><midiOutNote>36</midiOutNote>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>kick.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
   </instrumentComponent></instrument>
  <instrument><id>1</id><name>Snare</name><volume>0.8</volume><pan>0.5</pan><gain>1</gain>
   <muteGroup>-1</muteGroup><midiOutNote>38</midiOutNote>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>snare soft.wav</filename><min>0</min><max>0.5</max><gain>1</gain><pitch>0</pitch></layer>
    <layer><filename>snare hard.wav</filename><min>0.5</min><max>1</max><gain>0.5</gain><pitch>0</pitch></layer>
   </instrumentComponent></instrument>
  <instrument><id>2</id><name>Hat Closed</name><volume>1</volume><pan>0</pan><gain>1</gain>
   <muteGroup>0</muteGroup><midiOutNote>42</midiOutNote>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>hat closed.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
   </instrumentComponent></instrument>
  <instrument><id>3</id><name>Hat Open</name><volume>1</volume><pan>0</pan><gain>1</gain>
   <muteGroup>0</muteGroup><midiOutNote>46</midiOutNote>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>hat open.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>2</pitch></layer>
   </instrumentComponent></instrument>
  <instrument><id>4</id><name>Shaker</name><volume>1</volume><pan>0</pan><gain>1</gain>
   <muteGroup>3</muteGroup><midiOutNote>82</midiOutNote>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>shaker.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
   </instrumentComponent></instrument>
 </instrumentList>
</drumkit_info>
)";

// Before 0.9.7: layers directly under the instrument, pan_L/pan_R, no MIDI
// notes (the pads come from the names).
const char kLayerKit[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info>
 <name>Old Kit</name>
 <instrumentList>
  <instrument><id>0</id><name>Floor Tom</name><volume>1</volume><pan_L>1</pan_L><pan_R>0.5</pan_R>
   <gain>1</gain><muteGroup>-1</muteGroup>
   <layer><filename>tom.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
  </instrument>
  <instrument><id>1</id><name>Bass Drum</name><volume>1</volume><pan_L>1</pan_L><pan_R>1</pan_R>
   <gain>1</gain><muteGroup>-1</muteGroup>
   <layer><filename>Kick.WAV</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
  </instrument>
  <instrument><id>2</id><name>Ride</name><volume>1</volume><pan_L>1</pan_L><pan_R>1</pan_R>
   <gain>1</gain><muteGroup>-1</muteGroup>
   <layer><filename>ride.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
  </instrument>
 </instrumentList>
</drumkit_info>
)";

} // namespace

// The sample levels are all different, so a wrong layer or a wrong file shows up as a wrong ratio.
// The report is checked first, then the rendered levels, then the map's own records, and last the
// choke as it sounds.
TEST_F(ImportTest, HydrogenKitWithComponentsPlaysLayersGainsAndChokes) {
    source.write("kit/drumkit.xml", kComponentKit);
    source.write("kit/kick.wav", levelSample(0.5));
    source.write("kit/snare soft.wav", levelSample(0.2));
    source.write("kit/snare hard.wav", levelSample(0.6));
    source.write("kit/hat closed.wav", levelSample(0.3));
    source.write("kit/hat open.wav", levelSample(0.4));
    source.write("kit/shaker.wav", levelSample(0.25));
    ASSERT_EQ(import({source.file("kit"), "--name", "Comp Kit"}), 0) << err.str();
    // Six, although the kit has five notes: the snare brings two layers.
    EXPECT_NE(out.str().find("checked: 6 keys"), std::string::npos) << out.str();
    // The layer's pitch is reported, not silently lost.
    EXPECT_NE(out.str().find("Hat Open: pitch 2 of layer hat open.wav not imported"),
              std::string::npos)
        << out.str();

    load("Comp Kit");
    // Snare: volume 0.8 and pan 0.5 under Hydrogen's pan law give left
    // 0.8 x 0.5, right 0.8 x 1; the hard layer (velocity 64 up, where
    // velocity / 127 passes its min of 0.5) has gain 0.5 on top.
    expectLevel(relative(38, 63), 0.2 / 0.5 * 0.4, 0.2 / 0.5 * 0.8, "soft snare");
    // Worked out: 0.6 over the kick's 0.5 is 1.2. The gain on the left is 0.8 x 0.5 (layer) x 0.5
    // (pan) = 0.2, giving 0.24, and on the right 0.4, giving 0.48. Velocities 63 and 64 stand on
    // either side of the split, since 63 / 127 is 0.496 and 64 / 127 is 0.504.
    expectLevel(relative(38, 64), 0.6 / 0.5 * 0.2, 0.6 / 0.5 * 0.4, "hard snare");
    expectLevel(relative(42, 100), 0.3 / 0.5, 0.3 / 0.5, "closed hat");
    expectLevel(relative(82, 100), 0.25 / 0.5, 0.25 / 0.5, "shaker");

    // Hats share group 1 with limit 1; mute group 3 became a group of its own.
    std::map<std::string, std::pair<std::string, std::string>> groupOf;
    // Both maps are keyed by the short name in the record, at most seven characters here, as in
    // "HatClos". The snare's two records share a name, so the later one overwrites the earlier.
    std::map<std::string, std::string> padOf;
    for (const auto& record : zoneRecords("Comp Kit")) {
        groupOf[record[4]] = {record[12], record[13]};
        padOf[record[4]] = record[0];
    }
    EXPECT_EQ(groupOf["HatClos"], std::make_pair(std::string("1"), std::string("1")));
    EXPECT_EQ(groupOf["HatOpen"], std::make_pair(std::string("1"), std::string("1")));
    EXPECT_EQ(groupOf["Shaker"], std::make_pair(std::string("2"), std::string("1")));
    // A limit of 0 marks a zone without a choke group; the kit's own mark for that is mute group
    // -1.
    EXPECT_EQ(groupOf["Kick"].second, "0");
    EXPECT_EQ(padOf["Kick"], "1");
    EXPECT_EQ(padOf["Snare"], "2");
    EXPECT_EQ(padOf["HatClos"], "5");
    EXPECT_EQ(padOf["HatOpen"], "7");
    EXPECT_EQ(padOf["Shaker"], "17");

    // The closed hat cuts the open one.
    plugin->dispatch(kOpSetActive, 0, 0);
    plugin->dispatch(kOpSetActive, 0, 1);
    // Both hits fall in one block, the open hat at its start and the closed one 100 frames later.
    // The level is read in the second block, 712 frames after the closed hit, when a short fade of
    // the open hat is over. Were the open hat still sounding, the sum would be (0.3 + 0.4) / 0.3 =
    // 2.33 times the closed hat alone, not 1.
    plugin->sendMidi({{0x99, 46, 100, 0}, {0x99, 42, 100, 100}});
    plugin->process(kBlock);
    plugin->process(kBlock);
    const float cut = plugin->bus(0)[kMeasureFrame];
    EXPECT_NEAR(cut / play(42, 100).left, 1.0, 1e-4);
}

TEST_F(ImportTest, HydrogenKitFileOfAnotherNameIsTheFileRead) {
    // Beside it, the folder's drumkit.xml is another (empty) kit.
    source.write("two/drumkit.xml", "<drumkit_info><name>E</name><instrumentList/></drumkit_info>");
    // The two kits differ in what they would report: the empty drumkit.xml makes an import fail,
    // so six checked keys can come from comp.xml and nothing else.
    source.write("two/comp.xml", kComponentKit);
    for (const char* sample :
         {"kick", "snare soft", "snare hard", "hat closed", "hat open", "shaker"})
        source.write(std::string("two/") + sample + ".wav", levelSample(0.5));
    ASSERT_EQ(import({source.file("two/comp.xml"), "--name", "Named"}), 0) << err.str();
    EXPECT_NE(out.str().find("checked: 6 keys"), std::string::npos) << out.str();
}

TEST_F(ImportTest, MissingSamplesAndMutedOrSilentInstrumentsAreLeftOutAndReported) {
    // Each replacement below gives the exact length of the text it looks for, 21 and 37
    // characters. When the kit text changes, the length has to change with the searched string, or
    // the XML around it is damaged.
    std::string xml = kComponentKit;
    // The open hat is muted, the shaker silent; the closed hat's only file
    // is not there, the hard snare's cannot be read, and the kick's has a
    // rate no conversion reaches.
    xml.replace(xml.find("<name>Hat Open</name>"), 21,
                "<name>Hat Open</name><isMuted>true</isMuted>");
    // The character reference 27 is the escape character, 0x1b, which is why the report is
    // expected to show \x1b in the middle of the name.
    xml.replace(xml.find("<name>Shaker</name><volume>1</volume>"), 37,
                "<name>Shaker&#27;[2J</name><volume>0</volume>");
    source.write("kit/drumkit.xml", xml);
    source.write("kit/kick.wav", testfiles::wave16(std::vector<int16_t>(100, 900), 1, 50));
    source.write("kit/snare soft.wav", levelSample(0.2));
    source.write("kit/snare hard.wav", "not a sound");
    source.write("kit/hat open.wav", levelSample(0.4));
    source.write("kit/shaker.wav", levelSample(0.25));
    // Losing instruments does not fail the import as long as one zone can still be played; here
    // that is the soft snare.
    ASSERT_EQ(import({source.file("kit"), "--name", "Gaps"}), 0) << err.str();
    const std::string report = out.str();
    for (const char* line :
         {"Snare: sample snare hard.wav cannot be read", "its layer is left out",
          "Hat Closed: sample hat closed.wav is missing from",
          "Hat Closed: no sample of it is there; the instrument is left out",
          "Hat Open: muted in the kit; left out",
          // A control character in a name is shown as an escape.
          "Shaker\\x1b[2J: silent (volume or gain 0); left out",
          "Kick: sample kick.wav cannot be read (its rate of 50 Hz cannot be converted)",
          "Kick: no sample of it can be read",
          "playing: Velocity 1 plays the kit's dynamics as Hydrogen does"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // The soft snare plays every velocity.
    const auto records = zoneRecords("Gaps");
    // Asserted, not merely expected, because the next line indexes the first record.
    ASSERT_EQ(records.size(), 1u);
    // In the kit the soft layer ends at velocity 63. With the hard layer gone it is stretched to
    // 127, so that no velocity of the key stays silent.
    EXPECT_EQ(records[0][6] + "-" + records[0][7], "1-127");
}

// Runs the same kit twice, once without MIDI notes and once with an equal note everywhere. Both
// must come out alike: keys counted up from 36 and pads found from the instrument names.
TEST_F(ImportTest, OldHydrogenKitTakesPadsFromNamesAndPansFromPairs) {
    // Without MIDI notes, and with one note for all (which says as little).
    std::string oneNote = kLayerKit;
    // The inserted text is 29 characters long and pushes the tag just found ahead of it. Searching
    // on from 40 characters further lands inside that tag, past its start, so the tag is not found
    // again and the loop ends. The layers' own gain tags match too and get the note as well.
    for (size_t at = oneNote.find("<gain>1</gain>"); at != std::string::npos;
         at = oneNote.find("<gain>1</gain>", at + 40))
        oneNote.insert(at, "<midiOutNote>60</midiOutNote>");
    for (const std::string& xml : {std::string(kLayerKit), oneNote}) {
        const std::string name = xml == oneNote ? "One Note" : "Old Kit";
        source.write(name + "/drumkit.xml", xml);
        source.write(name + "/tom.wav", levelSample(0.4));
        source.write(name + "/kick.wav", levelSample(0.5)); // named Kick.WAV in the kit
        source.write(name + "/ride.wav", levelSample(0.3));
        ASSERT_EQ(import({source.file(name + "/drumkit.xml"), "--name", name}), 0) << err.str();

        std::map<std::string, std::vector<std::string>> byName;
        for (const auto& record : zoneRecords(name))
            byName[record[4]] = record;
        // Three distinct short names. Fewer would mean that an instrument was lost or that two of
        // them ran together under one name.
        ASSERT_EQ(byName.size(), 3u) << name;
        // The notes count up from 36 in the kit's order; the names choose
        // the pads.
        EXPECT_EQ(byName["FlooTom"][0], "8") << name;
        // The floor tom comes first in the kit and so gets 36, the bass drum 37 and the ride 38.
        // The level checks after the loop use these keys.
        EXPECT_EQ(byName["FlooTom"][3], "36") << name;
        EXPECT_EQ(byName["BassDru"][0], "1") << name;
        EXPECT_EQ(byName["Ride"][0], "15") << name;
    }
    // import() clears the streams on each call, so this is the report of the second pass, the one
    // with note 60 for every instrument.
    EXPECT_NE(out.str().find("MIDI note 60 is given to several instruments"), std::string::npos)
        << out.str();

    load("Old Kit");
    // The bass drum sits on 37 in this kit. Its sample of 0.5 and equal pans make it the plain
    // reference; the tom on 36 is panned and could not serve.
    referenceKey = 37;
    // pan_L 1, pan_R 0.5: half way to the left; the left side keeps its gain.
    expectLevel(relative(36, 100), 0.4 / 0.5 * 1.0, 0.4 / 0.5 * 0.5, "floor tom");
    expectLevel(relative(38, 100), 0.3 / 0.5, 0.3 / 0.5, "ride");
}

// One file exercises the whole reader: defines, an include, both comment styles, a default path
// and opcodes inherited from global to group to region. The levels then show which of the
// inherited values won.
TEST_F(ImportTest, SfzWithInheritanceDefinesIncludesAndChokes) {
    // The byte order mark is a literal of its own because a raw string does not process escapes.
    // The compiler joins the two into one text.
    source.write("sfz/kit.sfz", "\xEF\xBB\xBF"
                                R"(// a test kit, with a byte order mark
#define $KICKKEY 36
#define $HATS 7
<control> default_path=samples/
<global> volume=-6.0206 // half the level
<region> key=$KICKKEY sample=kick.wav volume=0
#include "snare.sfz"
/* the hats cut each other */
<group> group=$HATS off_by=$HATS amplitude=50
<region> key=42 sample=hat closed.wav
<region> key=46 sample=hat open.wav pan=-100
<group>
<region> key=49 sample=crash.wav seq_length=2 seq_position=1 ampeg_release=2
<region> key=49 sample=crash2.wav seq_length=2 seq_position=2
<region> key=c#2 sample=stick.wav offset=100 end=1099
)");
    // The include comes after the default path, so its samples are looked up below samples/
    // although this file lies beside kit.sfz. Its group holds until the next group header, which
    // comes after the include in kit.sfz.
    source.write("sfz/snare.sfz", R"(<group> key=38 pan=50
<region> hivel=63 sample=snare soft.wav
<region> lovel=64 sample=snare hard.wav volume=-6.0206
)");
    source.write("sfz/samples/kick.wav", levelSample(0.5));
    source.write("sfz/samples/snare soft.wav", levelSample(0.2));
    source.write("sfz/samples/snare hard.wav", levelSample(0.6));
    source.write("sfz/samples/hat closed.wav", levelSample(0.3));
    source.write("sfz/samples/hat open.wav", levelSample(0.4));
    source.write("sfz/samples/crash.wav", levelSample(0.35));
    source.write("sfz/samples/crash2.wav", levelSample(0.45));
    source.write("sfz/samples/stick.wav", levelSample(0.15));
    // Without --name the kit is called after the file, so the map is kit.txt. The folder of its
    // samples has a capital: Kits/Imported/Kit.
    ASSERT_EQ(import({source.file("sfz/kit.sfz")}), 0) << err.str();
    const std::string report = out.str();
    EXPECT_NE(report.find("opcode ampeg_release not imported (1 region)"), std::string::npos)
        << report;

    load("kit");
    // The kick's own volume replaces the global -6 dB (0.5 in level) that
    // the others keep; snare pan 50 gives left 0.5, right 1.5; the hard
    // layer's own -6 dB replaces the global one.
    expectLevel(relative(38, 40), 0.2 / 0.5 * 0.5 * 0.5, 0.2 / 0.5 * 0.5 * 1.5, "soft");
    // Worked out: 0.6 / 0.5 = 1.2, times 0.5 for the region's -6 dB, gives 0.6; the pan makes that
    // 0.3 on the left and 0.9 on the right. Were the global and the region's volume added up, both
    // sides would come out at half of this.
    expectLevel(relative(38, 100), 0.6 / 0.5 * 0.5 * 0.5, 0.6 / 0.5 * 0.5 * 1.5, "hard");
    // amplitude 50 on the hats' group; pan -100 puts the open hat left.
    expectLevel(relative(42, 100), 0.3 / 0.5 * 0.25, 0.3 / 0.5 * 0.25, "closed hat");
    // Checked by hand because the silent side gets a tighter tolerance than expectLevel() allows.
    // The left side is 0.4 / 0.5 x 0.25 x 2 = 0.4, where 0.25 is the global half times the group's
    // amplitude of 50 percent.
    const Played openHat = relative(46, 100);
    EXPECT_NEAR(openHat.left, 0.4 / 0.5 * 0.25 * 2.0, 2e-3);
    EXPECT_NEAR(openHat.right, 0.0, 1e-3);
    // The crash is a round robin of its two regions.
    expectLevel(relative(49, 100), 0.35 / 0.5 * 0.5, 0.35 / 0.5 * 0.5, "first crash");
    // The same call as before with another result: the first one moved the turn of key 49 on by
    // one. An extra play of this key in between would swap the two expectations.
    expectLevel(relative(49, 100), 0.45 / 0.5 * 0.5, 0.45 / 0.5 * 0.5, "second crash");
    expectLevel(relative(37, 100), 0.15 / 0.5 * 0.5, 0.15 / 0.5 * 0.5, "stick");

    // Both hats must name the same group with a limit of one voice. Every other zone must have no
    // group at all, which also covers the group header that follows the hats and sets nothing.
    for (const auto& record : zoneRecords("kit")) {
        const bool hat = record[3] == "42" || record[3] == "46";
        EXPECT_EQ(record[12] + "/" + record[13], hat ? "1/1" : "0/0") << record[4];
    }
    // offset 100 to end 1099: the stick sample keeps 1000 frames.
    std::ifstream stick(bundle.file("Kits/Imported/Kit/SStick.wav"), std::ios::binary);
    // The end is inclusive, so 100 to 1099 makes 1000 frames. A plain mono 16-bit WAV has a
    // 44-byte header and 2 bytes a frame, 2044 bytes together.
    stick.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<long>(stick.tellg()), 44 + 1000 * 2);
}

namespace {

// RIFF numbers are little-endian, as are all the fields of the SoundFont records built below.
void put16(std::string& s, uint32_t v) {
    testfiles::putLittle(s, v, 2);
}
void put32(std::string& s, uint32_t v) {
    testfiles::putLittle(s, v, 4);
}
// SoundFont records hold names in fixed fields of 20 bytes. Shorter names are filled with zeros
// and longer ones cut, which keeps every record at the size a reader expects.
std::string name20(const std::string& name) {
    std::string s = name;
    s.resize(20, '\0');
    return s;
}
// A RIFF chunk: id, length, body. The length counts the body without the filler byte that brings
// an odd body to an even size. A body of 5 bytes is written with length 5 and takes 14 bytes in
// all.
std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() % 2 != 0)
        s += '\0';
    return s;
}

// One zone of an instrument, filled by position in the tables below, so the order of the fields
// matters. The sample is an index into the levels given to soundFont(), and class 0 means no
// exclusive class.
struct Sf2Zone {
    int keyLow, keyHigh, velocityLow, velocityHigh;
    int attenuation; // centibels
    int exclusiveClass;
    int sample;
};

// A SoundFont with presets "Drums" (bank 128) and "Lead" (bank 0), each on
// an instrument of its own, and samples of constant levels.
std::string soundFont(const std::vector<double>& levels, const std::vector<Sf2Zone>& drumZones) {
    // Positions in the sample headers count sample points, not bytes, so "at" moves on by frames
    // although each one adds two bytes to the data.
    std::string smpl;
    std::string shdr;
    uint32_t at = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        for (int f = 0; f < kSampleFrames; ++f)
            put16(smpl,
                  static_cast<uint16_t>(static_cast<int16_t>(std::lround(levels[i] * 32767))));
        // The SoundFont format asks for at least 46 zero points after each sample, so that
        // interpolation at its end does not read into the next one.
        for (int f = 0; f < 46; ++f)
            put16(smpl, 0);
        // A sample header is 46 bytes: the name, start, end, loop start, loop end, rate, root key,
        // pitch correction, link and type. Root key 60 matters to the pitch test, which places
        // such samples on other keys. Type 1 is a mono sample.
        shdr += name20("Level" + std::to_string(i));
        put32(shdr, at);
        put32(shdr, at + kSampleFrames);
        put32(shdr, at);
        put32(shdr, at + kSampleFrames);
        put32(shdr, 44100);
        shdr += static_cast<char>(60);
        shdr += '\0';
        put16(shdr, 0);
        put16(shdr, 1);
        at += kSampleFrames + 46;
    }
    // Each SoundFont table ends in a closing record. This one is 20 + 26 = 46 bytes, the same size
    // as a real sample header.
    shdr += name20("EOS") + std::string(26, '\0');

    std::vector<Sf2Zone> zones = drumZones;
    // Appended after the drum zones, so those keep the indices from 0 up and the lead's instrument
    // starts at index drumZones.size().
    zones.push_back({60, 60, 1, 127, 0, 0, 0}); // the lead's one zone
    std::string ibag;
    std::string igen;
    int generators = 0;
    // Each zone writes five generators and a bag record with the index of its first one. The
    // format fixes the order at both ends: key range first, velocity range next, and the sample
    // last, since it closes the zone.
    for (const Sf2Zone& z : zones) {
        put16(ibag, static_cast<uint32_t>(generators));
        put16(ibag, 0);
        put16(igen, 43);
        // A range is packed into one 16-bit amount with the low end in the low byte: keys 41 to 43
        // give 41 + 43 x 256 = 11049.
        put16(igen, static_cast<uint32_t>(z.keyLow | (z.keyHigh << 8)));
        put16(igen, 44);
        put16(igen, static_cast<uint32_t>(z.velocityLow | (z.velocityHigh << 8)));
        put16(igen, 48);
        put16(igen, static_cast<uint32_t>(z.attenuation));
        put16(igen, 57);
        put16(igen, static_cast<uint32_t>(z.exclusiveClass));
        put16(igen, 53);
        put16(igen, static_cast<uint32_t>(z.sample));
        generators += 5;
    }
    // A zone ends where the next bag begins, so the last zone needs this extra bag to mark its
    // end. The empty generator after it closes the generator table.
    put16(ibag, static_cast<uint32_t>(generators));
    put16(ibag, 0);
    put32(igen, 0);
    std::string inst = name20("DrumSet");
    // Each instrument names its first bag. With seven drum zones DrumSet begins at 0, LeadInst at
    // 7 and the closing record at 8, and a reader takes the difference as the number of zones.
    put16(inst, 0);
    inst += name20("LeadInst");
    put16(inst, static_cast<uint32_t>(drumZones.size()));
    inst += name20("EOI");
    put16(inst, static_cast<uint32_t>(zones.size()));

    std::string phdr;
    // A preset header is 38 bytes: the name, program, bank, first bag and three unused 32-bit
    // fields. The closing EOP preset gives the end of the last preset's bags.
    auto preset = [&](const std::string& name, int program, int bank, int bag) {
        phdr += name20(name);
        put16(phdr, static_cast<uint32_t>(program));
        put16(phdr, static_cast<uint32_t>(bank));
        put16(phdr, static_cast<uint32_t>(bag));
        put32(phdr, 0);
        put32(phdr, 0);
        put32(phdr, 0);
    };
    preset("Lead", 0, 0, 0);
    preset("Drums", 0, 128, 1);
    preset("EOP", 0, 0, 2);
    std::string pbag;
    std::string pgen;
    for (int i = 0; i < 3; ++i) {
        put16(pbag, static_cast<uint32_t>(i));
        put16(pbag, 0);
    }
    // Generator 41 links a preset zone to an instrument by index. The presets stand in the
    // opposite order to the instruments, so a reader that mistakes the preset's index for the
    // instrument's gets the wrong sounds.
    put16(pgen, 41);
    put16(pgen, 1); // Lead plays LeadInst
    put16(pgen, 41);
    put16(pgen, 0);
    put32(pgen, 0);
    // One closing modulator record of 10 bytes, used for both the preset and the instrument table.
    // The font defines no modulators, but the tables have to be there.
    const std::string noModulators(10, '\0');

    std::string ifil;
    put16(ifil, 2);
    put16(ifil, 1);
    // The length of 6 is given explicitly, because a string built from the literal alone would
    // stop at the first zero.
    const std::string info =
        "INFO" + chunk("ifil", ifil) + chunk("INAM", std::string("Test\0\0", 6));
    const std::string sdta = "sdta" + chunk("smpl", smpl);
    // The format prescribes these nine tables and this order. The malformed source test depends on
    // the ids being plain text that can be found in the file.
    const std::string pdta =
        "pdta" + chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", noModulators) +
        chunk("pgen", pgen) + chunk("inst", inst) + chunk("ibag", ibag) +
        chunk("imod", noModulators) + chunk("igen", igen) + chunk("shdr", shdr);
    const std::string body =
        "sfbk" + chunk("LIST", info) + chunk("LIST", sdta) + chunk("LIST", pdta);
    return chunk("RIFF", body);
}

const std::vector<double> kSf2Levels = {0.5, 0.2, 0.6, 0.3, 0.4};
// Key 38 has two zones that meet between 63 and 64, the upper one 60 centibels (6 dB) quieter.
// Samples 3 and 4 each serve two keys, in classes 3 and 5, so the groups have to come from the
// class and not from the sample.
const std::vector<Sf2Zone> kSf2Drums = {
    {36, 36, 1, 127, 0, 0, 0}, {38, 38, 1, 63, 0, 0, 1},  {38, 38, 64, 127, 60, 0, 2},
    {42, 42, 1, 127, 0, 3, 3}, {46, 46, 1, 127, 0, 3, 4}, {39, 39, 1, 127, 0, 5, 3},
    {54, 54, 1, 127, 0, 5, 4},
};

// The level FluidSynth renders for one note, a little after its start, as
// the import renders it (reverb and chorus off, gain 1).
Played fluidSynthLevel(const std::string& file, int bank, int program, int key, int velocity) {
    // A new synthesizer is built for each note, so nothing of an earlier note can reach the
    // reading. It uses the kit tests' sample rate, block size and measuring frame, which lets the
    // two results be compared.
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_settings_setnum(settings, "synth.gain", 1.0);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    const int font = fluid_synth_sfload(synth, file.c_str(), 1);
    // MIDI channel 10 counted from 0. Bank and program are chosen explicitly, so the result does
    // not hang on which preset the synthesizer would take for this channel by itself.
    fluid_synth_program_select(synth, 9, font, bank, program);
    fluid_synth_noteon(synth, 9, key, velocity);
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
    // FluidSynth wants the synthesizer deleted before the settings it was built from.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return {left[kMeasureFrame], right[kMeasureFrame]};
}

} // namespace

TEST_F(ImportTest, SoundFontDrumPresetPlaysAsFluidSynthRendersIt) {
    source.write("test.sf2", soundFont(kSf2Levels, kSf2Drums));
    ASSERT_EQ(import({source.file("test.sf2"), "--list"}), 0) << err.str();
    EXPECT_EQ(out.str(), "  0:0    Lead\n128:0    Drums\n");

    // No preset is named, yet the drums are expected although Lead stands first in the file: the
    // keys played and checked below are theirs.
    ASSERT_EQ(import({source.file("test.sf2"), "--name", "SF Drums"}), 0) << err.str();
    EXPECT_NE(out.str().find("Velocity 1 plays it with FluidSynth's velocity response"),
              std::string::npos)
        << out.str();
    load("SF Drums");
    // The comparison holds with the velocity weight at full, the setting the import's report names
    // for FluidSynth's velocity response.
    plugin->setParameter(kVelocityParameter, 1.0f);
    // Against the kick at full velocity, in FluidSynth and in the kit: the
    // velocity curve, the velocity ranges (38) and the attenuation of the
    // hard snare, each key's own sample.
    const std::string font = source.file("test.sf2");
    // Each side is compared with its own kick at velocity 127, so a constant difference in
    // loudness between kit and synthesizer drops out and the curve remains.
    const Played reference = fluidSynthLevel(font, 128, 0, 36, 127);
    const Played kitReference = play(36, 127);
    // Velocities 63 and 64 on key 38 stand on either side of its split. Velocities 9 and 1 on the
    // kick test the quiet end, where one step of velocity changes the level most. Key 54 at full
    // velocity shows a different sample by itself: 0.4 against 0.5 is -1.9 dB.
    const std::pair<int, int> hits[] = {{36, 127}, {36, 100}, {36, 64}, {36, 63}, {36, 30},
                                        {36, 9},   {36, 1},   {38, 40}, {38, 63}, {38, 64},
                                        {38, 120}, {42, 90},  {46, 50}, {54, 127}};
    for (const auto& [key, velocity] : hits) {
        const Played wanted = fluidSynthLevel(font, 128, 0, key, velocity);
        const Played got = play(key, velocity);
        const std::string what =
            "key " + std::to_string(key) + " velocity " + std::to_string(velocity);
        // Within a layer the kit follows velocity linearly, FluidSynth by its
        // curve: they part by less than half a layer step.
        EXPECT_NEAR(20.0 * std::log10(got.left / kitReference.left),
                    20.0 * std::log10(wanted.left / reference.left), 0.4)
            << what;
        EXPECT_NEAR(got.right / got.left, wanted.right / wanted.left, 1e-3) << what;
    }
    // Exclusive class 3 holds the hats (their group); class 5 a group of its own.
    for (const auto& record : zoneRecords("SF Drums")) {
        // The classes are numbered anew as groups, 3 becoming 1 and 5 becoming 2, and the zones
        // without a class get no group.
        const std::string key = record[3];
        const std::string group = record[12] + "/" + record[13];
        const bool hat = key == "42" || key == "46";
        const bool classFive = key == "39" || key == "54";
        EXPECT_EQ(group, hat ? "1/1" : classFive ? "2/1" : "0/0") << key;
    }

    // The other preset by bank and program, and by name.
    ASSERT_EQ(import({source.file("test.sf2"), "--preset", "0:0", "--name", "Lead A"}), 0)
        << err.str();
    // The preset's name is written "Lead" in the font, so this also checks that upper and lower
    // case are treated alike.
    ASSERT_EQ(import({source.file("test.sf2"), "--preset", "lead", "--name", "Lead B"}), 0)
        << err.str();
    EXPECT_EQ(zoneRecords("Lead B")[0][3], "60");
}

// Renders one font with one thread and with three and compares the results exactly, gains
// included, with no tolerance. Work split among threads must not change a layer, its order or its
// gain.
TEST_F(ImportTest, SoundFontRenderIsTheSameWithAnyNumberOfThreads) {
    source.write("test.sf2", soundFont(kSf2Levels, kSf2Drums));
    kitimport::Kit one;
    kitimport::Kit three;
    std::string error;
    ASSERT_TRUE(kitimport::renderSoundFontKit(source.file("test.sf2"), "", &one, &error, 1))
        << error;
    ASSERT_TRUE(kitimport::renderSoundFontKit(source.file("test.sf2"), "", &three, &error, 3))
        << error;
    // Six instruments from seven drum zones: the two zones of key 38 become layers of one
    // instrument.
    ASSERT_EQ(one.instruments.size(), 6u);
    ASSERT_EQ(three.instruments.size(), one.instruments.size());
    for (size_t i = 0; i < one.instruments.size(); ++i) {
        const auto& a = one.instruments[i];
        const auto& b = three.instruments[i];
        ASSERT_EQ(a.layers.size(), b.layers.size()) << a.name;
        for (size_t l = 0; l < a.layers.size(); ++l) {
            EXPECT_EQ(a.layers[l].sample.audio->frames, b.layers[l].sample.audio->frames);
            EXPECT_EQ(a.layers[l].gain, b.layers[l].gain);
            EXPECT_EQ(a.layers[l].velocityLow, b.layers[l].velocityLow);
        }
    }
}

// Checks the reader that takes the font's samples as they are instead of rendering them. A sample
// used away from its root key keeps its pitch through the rate it is given.
TEST_F(ImportTest, SoundFontZonesReadDirectlyKeepEachKeysPitch) {
    // A sample of root key 60 on keys 41-43, another on its own key 60.
    std::vector<Sf2Zone> zones = {{41, 43, 1, 127, 0, 0, 0}, {60, 60, 1, 127, 0, 0, 1}};
    source.write("toms.sf2", soundFont({0.5, 0.3}, zones));
    kitimport::Kit kit;
    std::string error;
    ASSERT_TRUE(kitimport::readSoundFontKit(source.file("toms.sf2"), "", &kit, &error)) << error;
    std::map<int, int> rateOfKey;
    // Keys 41 to 43 share a zone in the font but must arrive as one instrument per key, each with
    // its own key as root. Each then plays untransposed, and the changed rate alone carries the
    // pitch.
    for (const auto& instrument : kit.instruments) {
        ASSERT_EQ(instrument.keyLow, instrument.keyHigh) << instrument.name;
        EXPECT_EQ(instrument.rootKey, instrument.keyLow);
        kitimport::SampleAudio audio;
        ASSERT_TRUE(kitimport::readSample(instrument.layers.at(0).sample, &audio, &error)) << error;
        rateOfKey[instrument.keyLow] = audio.rate;
    }
    // Key 41 is 19 semitones below the root: 44100 x 2^(-19/12) rounds to 14717 Hz. On key 60 the
    // rate stays as it was. Comparing the whole maps also catches a missing or an extra key.
    const std::map<int, int> wanted = {
        {41, static_cast<int>(std::lround(44100 * std::pow(2.0, -19 / 12.0)))},
        {42, static_cast<int>(std::lround(44100 * std::pow(2.0, -18 / 12.0)))},
        {43, static_cast<int>(std::lround(44100 * std::pow(2.0, -17 / 12.0)))},
        {60, 44100}};
    EXPECT_EQ(rateOfKey, wanted);
    const bool reported = std::any_of(kit.dropped.begin(), kit.dropped.end(), [](auto& line) {
        return line.find("root key 60 outside keys 41-43") != std::string::npos;
    });
    EXPECT_TRUE(reported);
}

TEST(SoundFontLayers, NeighbouringLayersLieWithinAStepAndCoverEveryVelocity) {
    // One level curve and the range of layer counts it may lead to. The curves are captureless
    // lambdas, which convert to the plain function pointer.
    struct Case {
        const char* what;
        double (*level)(int velocity); // dB; -infinity: silent
        size_t leastLayers;
        size_t mostLayers;
    };
    const Case cases[] = {
        // FluidSynth's default curve: 40 log10(v / 127).
        {"square law", [](int v) { return 40.0 * std::log10(v / 127.0); }, 35, 50},
        // Linear in velocity, as the kit plays a layer: layers a step apart
        // all the same (their renders are one file).
        {"linear", [](int v) { return 20.0 * std::log10(v / 127.0); }, 20, 35},
        // The same level at every velocity: layers a step apart for the kit.
        {"flat", [](int) { return -6.0; }, 15, 30},
        // Silent below 64 (a key whose only zone starts there).
        {"from 64", [](int v) { return v < 64 ? -INFINITY : 40.0 * std::log10(v / 127.0); }, 5, 15},
    };
    for (const Case& c : cases) {
        // Indexed by velocity. Entry 0 stays silent, since a note-on with velocity 0 is a note-off
        // in MIDI and no layer has to cover it.
        std::array<double, 128> level;
        level.fill(-INFINITY);
        for (int v = 1; v <= 127; ++v)
            level[v] = c.level(v);
        const auto layers = kitimport::velocityLayersFor(level);
        EXPECT_GE(layers.size(), c.leastLayers) << c.what;
        EXPECT_LE(layers.size(), c.mostLayers) << c.what;
        // The first velocity not yet covered. Each layer must begin exactly there, which rules out
        // gaps and overlaps in one check. Silent velocities have to be covered as well: the last
        // case still begins at 1.
        int next = 1;
        for (size_t i = 0; i < layers.size(); ++i) {
            const auto& layer = layers[i];
            EXPECT_EQ(layer.low, next) << c.what;
            EXPECT_LE(layer.low, layer.rendered) << c.what;
            EXPECT_GE(layer.high, layer.rendered) << c.what;
            next = layer.high + 1;
            // A step apart, or neighbouring velocities where one velocity
            // is already more than a step.
            if (i > 0 && layer.rendered > layers[i - 1].rendered + 1) {
                // The condition above exempts layers rendered at neighbouring velocities, because
                // nothing can be put between them. Under the square law velocity 2 is already 12
                // dB above velocity 1.
                EXPECT_LE(std::fabs(level[layer.rendered] - level[layers[i - 1].rendered]),
                          kitimport::kLayerStepDb + 1e-9)
                    << c.what << " at " << layer.rendered;
            }
            // Played linearly by velocity, each layer misses the curve by
            // no more than a step anywhere in its range.
            for (int v = layer.low; v <= layer.high; ++v) {
                // A silent velocity has no finite distance to measure. A layer rendered at a
                // silent velocity that also holds an audible one does not slip through: the
                // difference is infinite and fails the check.
                if (std::isfinite(level[v])) {
                    // Take the square law and a layer rendered at 100. At velocity 95 the curve is
                    // 0.89 dB lower and linear play 0.45 dB lower, so the layer misses by 0.45 dB.
                    EXPECT_LE(std::fabs(level[v] - level[layer.rendered] -
                                        20.0 * std::log10(double(v) / layer.rendered)),
                              kitimport::kLayerStepDb)
                        << c.what << " velocity " << v;
                }
            }
        }
        // After the last layer the next velocity must be 128, which means that 127 was covered.
        EXPECT_EQ(next, 128) << c.what;
    }
}

TEST_F(ImportTest, DrumGizmoKitMixesMicrophonesAndKeepsHitsAsLayers) {
    source.write("dg/drumkit.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit version="2.0" samplerate="44100">
 <metadata><title>Gizmo Kit</title></metadata>
 <channels><channel name="AmbL"/><channel name="AmbR"/><channel name="Close"/></channels>
 <instruments>
  <instrument name="Kick" file="Kick/Kick.xml">
   <channelmap in="AmbL" out="AmbL"/><channelmap in="AmbR" out="AmbR"/>
   <channelmap in="Close" out="Close"/>
  </instrument>
  <instrument name="HatClosed" group="hihat" file="Hat/Closed.xml">
   <channelmap in="AmbL" out="AmbL"/><channelmap in="AmbR" out="AmbR"/>
  </instrument>
  <instrument name="HatOpen" group="hihat" file="Hat/Open.xml">
   <channelmap in="AmbL" out="AmbL"/><channelmap in="AmbR" out="AmbR"/>
  </instrument>
  <instrument name="Gong" file="Hat/Open.xml">
   <channelmap in="AmbL" out="AmbL"/><channelmap in="AmbR" out="AmbR"/>
  </instrument>
 </instruments>
</drumkit>
)");
    // The Gong is left out of the map on purpose; the report has to name it as not playable.
    source.write("dg/midimap.xml", R"(<?xml version="1.0"?>
<midimap><map note="36" instr="Kick"/><map note="42" instr="HatClosed"/>
<map note="46" instr="HatOpen"/></midimap>
)");
    // Version 2: hits chosen by power. The ambience pair is one stereo file.
    source.write("dg/Kick/Kick.xml", R"(<?xml version="1.0"?>
<instrument version="2.0" name="Kick">
 <samples>
  <sample name="Soft" power="0.2">
   <audiofile channel="AmbL" file="soft amb.wav" filechannel="1"/>
   <audiofile channel="AmbR" file="soft amb.wav" filechannel="2"/>
   <audiofile channel="Close" file="soft close.wav"/>
  </sample>
  <sample name="Hard" power="0.8">
   <audiofile channel="AmbL" file="hard amb.wav" filechannel="1"/>
   <audiofile channel="AmbR" file="hard amb.wav" filechannel="2"/>
   <audiofile channel="Close" file="hard close.wav"/>
  </sample>
 </samples>
</instrument>
)");
    // The two channels of the file differ (0.1 and 0.2), so a reader that ignores filechannel
    // gives equal sides and fails the level check.
    source.write("dg/Kick/soft amb.wav", levelSample(0.1, 2, 0.2));
    source.write("dg/Kick/soft close.wav", levelSample(0.3));
    source.write("dg/Kick/hard amb.wav", levelSample(0.2, 2, 0.4));
    source.write("dg/Kick/hard close.wav", levelSample(0.6));
    // Version 1: velocity ranges naming samples.
    const std::string hat = R"(<?xml version="1.0"?>
<instrument name="Hat">
 <samples><sample name="One">
  <audiofile channel="AmbL" file="hat.wav"/><audiofile channel="AmbR" file="hat.wav"/>
 </sample></samples>
 <velocities><velocity lower="0" upper="1"><sampleref name="One" probability="1"/></velocity></velocities>
</instrument>
)";
    // Both hats and the Gong use the same sample file. Their paths start from the folder of the
    // instrument's own file, Hat, and not from the kit's folder.
    source.write("dg/Hat/Closed.xml", hat);
    source.write("dg/Hat/Open.xml", hat);
    source.write("dg/Hat/hat.wav", levelSample(0.3));
    // Given the folder, the import finds drumkit.xml in it and takes the kit's name from the title
    // in the metadata.
    ASSERT_EQ(import({source.file("dg")}), 0) << err.str();
    EXPECT_NE(out.str().find("Gong: no MIDI note in the midimap"), std::string::npos) << out.str();

    load("Gizmo Kit");
    // The closed hat has the same file on both ambience channels and no close microphone, so it
    // renders 0.3 on both sides and can divide the kick's levels.
    referenceKey = 42;
    // Left the mean of AmbL and Close, right of AmbR and Close; power 0.2
    // and 0.8 split the velocities at 79.
    expectLevel(relative(36, 40), (0.1 + 0.3) / 2 / 0.3, (0.2 + 0.3) / 2 / 0.3, "soft kick");
    // Left (0.2 + 0.6) / 2 = 0.4 and right (0.4 + 0.6) / 2 = 0.5, over the hat's 0.3: 1.33 and
    // 1.67. The channels are averaged, not summed, or both would come out twice as large.
    expectLevel(relative(36, 100), (0.2 + 0.6) / 2 / 0.3, (0.4 + 0.6) / 2 / 0.3, "hard kick");
    for (const auto& record : zoneRecords("Gizmo Kit")) {
        const bool hatZone = record[3] == "42" || record[3] == "46";
        EXPECT_EQ(record[12] + "/" + record[13], hatZone ? "1/1" : "0/0") << record[4];
        if (record[3] == "36") {
            // Accepts either kick record: the soft one ends at 79 and the hard one begins at 80.
            EXPECT_TRUE(record[7] == "79" || record[6] == "80") << record[6] << "-" << record[7];
        }
    }
}

namespace {

// A file libsndfile writes: `channels` channels of `frames` frames, channel c
// at level (c + 1) / 10.
void writeSound(const std::string& path, int format, int channels, int rate, int frames) {
    // The helper has to be void for the ASSERT below. The values are interleaved, and libsndfile
    // is told the number of frames, not of single values. Closing the file completes its header,
    // so it must come before anything reads the file.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<float> values;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values.push_back(static_cast<float>(c + 1) / 10.0f);
    sf_writef_float(file, values.data(), frames);
    sf_close(file);
}

SF_INFO infoOf(const std::string& path) {
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // zeroed structure.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file != nullptr)
        sf_close(file);
    return info;
}

} // namespace

// Each case pairs a source format with the WAV expected from it. 44100, 48000 and 96000 Hz are
// kept, while 8000, 22050 and 192000 Hz become 44100. Float samples become 24-bit, 8-bit ones
// 16-bit, and four channels become two.
TEST_F(ImportTest, SamplesKeepTheirDepthAndAreMixedDownOrResampledOnlyWhereNeeded) {
    struct Case {
        const char* file;
        int format;
        int channels;
        int rate;
        int writtenFormat;
        int writtenChannels;
        int writtenRate;
    };
    const Case cases[] = {
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, SF_FORMAT_PCM_16, 1, 44100},
        {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 48000, SF_FORMAT_PCM_24, 2, 48000},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 96000, SF_FORMAT_PCM_24, 1, 96000},
        {"quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 44100, SF_FORMAT_PCM_16, 2, 44100},
        {"low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, SF_FORMAT_PCM_16, 1, 44100},
        {"flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, SF_FORMAT_PCM_16, 1, 44100},
        {"high.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 192000, SF_FORMAT_PCM_24, 1, 44100},
    };
    std::string sfz = "<group> volume=0\n";
    // The cases get the keys 60, 61 and so on in table order. The second loop counts the same way
    // to find each case's record, so both have to walk the table alike.
    int key = 60;
    for (const Case& c : cases) {
        // A tenth of a second at each case's own rate, which makes the expected length after
        // conversion simply the new rate divided by 10.
        writeSound(source.file(c.file), c.format, c.channels, c.rate, c.rate / 10);
        sfz += "<region> key=" + std::to_string(key++) + " sample=" + c.file + "\n";
    }
    source.write("formats.sfz", sfz);
    ASSERT_EQ(import({source.file("formats.sfz")}), 0) << err.str();
    EXPECT_NE(out.str().find("checked: 7 keys"), std::string::npos) << out.str();

    key = 60;
    for (const Case& c : cases) {
        std::string written;
        // If the key has no record the path stays empty, and the checks on the file's format fail
        // for that case.
        for (const auto& record : zoneRecords("formats"))
            if (record[3] == std::to_string(key))
                written = bundle.file("Kits/Imported/Formats/" + record[5]);
        ++key;
        const SF_INFO info = infoOf(written);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.writtenFormat) << c.file;
        EXPECT_EQ(info.channels, c.writtenChannels) << c.file;
        EXPECT_EQ(info.samplerate, c.writtenRate) << c.file;
        // Resampled ones keep their length in time.
        EXPECT_NEAR(static_cast<double>(info.frames), c.writtenRate / 10.0, 2.0) << c.file;
    }
    // Four channels: 0.1 and 0.3 on the left, 0.2 and 0.4 on the right.
    load("formats");
    referenceKey = 60; // mono 0.1
    // Key 63 is the fourth case, the one with four channels. The left side is the mean of 0.1 and
    // 0.3, the right side that of 0.2 and 0.4; a sum would be twice as loud.
    expectLevel(relative(63, 100), 0.2 / 0.1, 0.3 / 0.1, "quad mixed down");
}

TEST_F(ImportTest, DebianKitsImportAndPlay) {
    struct Case {
        std::string source;
        std::vector<std::string> options;
        size_t zones;
    };
    // A zone count of 0 means that the number is not checked, as for the SoundFont preset; such a
    // case asserts only that a check took place.
    const Case cases[] = {
        {std::string(kHydrogenKitsFolder) + "/GMRockKit", {}, 86},
        {std::string(kHydrogenKitsFolder) + "/TR808EmulationKit", {}, 16},
        {kGmSoundFont, {"--preset", "128:25"}, 0},
    };
    for (const Case& c : cases) {
        if (!fs::exists(c.source)) {
            ADD_FAILURE() << c.source << " is missing (packages hydrogen-data, timgm6mb-soundfont)";
            continue;
        }
        std::vector<std::string> args = {c.source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(import(args), 0) << err.str();
        // The command played every key of the kit through the module.
        EXPECT_NE(out.str().find("checked: "), std::string::npos) << out.str();
        if (c.zones != 0) {
            EXPECT_NE(out.str().find("checked: " + std::to_string(c.zones) + " keys"),
                      std::string::npos)
                << out.str();
        }
    }
    EXPECT_TRUE(fs::exists(bundle.file("GMRockKit.txt")));
    EXPECT_TRUE(fs::exists(bundle.file("TR808EmulationKit.txt")));
    EXPECT_TRUE(fs::exists(bundle.file("TimGM6mb TR 808.txt")));
}

TEST_F(ImportTest, MalformedSourcesFailClearlyAndLeaveNothing) {
    // Each source is broken in one way, so the message shows which check caught it. The kit under
    // "missing" is well formed and merely lacks its samples.
    std::string truncated = kComponentKit;
    truncated.resize(truncated.size() / 2);
    source.write("truncated/drumkit.xml", truncated);
    source.write("missing/drumkit.xml", kComponentKit);
    std::string broken = soundFont(kSf2Levels, kSf2Drums);
    // The pdta list claims more bytes than the file holds.
    const size_t pdta = broken.find("pdta");
    // The list's length stands in the four bytes before "pdta", lowest byte first, so this sets
    // the second lowest. With these drum zones the length is 776 (0x0308) and becomes 0x7F08 =
    // 32520, far past the end of the file.
    broken[pdta - 4 + 1] = static_cast<char>(0x7F);
    source.write("broken.sf2", broken);
    std::string noPresets = soundFont(kSf2Levels, kSf2Drums);
    // Turns the id into "phdx". Sizes and positions stay right, so nothing but the search for the
    // preset table can fail.
    noPresets[noPresets.find("phdr") + 3] = 'x';
    source.write("nopresets.sf2", noPresets);
    source.write("header.sfz", "<region> key=36 sample=kick.wav\n<regoin> key=38\n");
    source.write("kick.wav", levelSample(0.5));
    source.write("nosample.sfz", "<region> key=36 sample=absent.wav\n");
    source.write("notakit.txt", "hello");
    source.write("empty/drumkit.xml",
                 "<drumkit_info><name>E</name><instrumentList/></drumkit_info>");

    struct Case {
        std::string source;
        const char* message;
    };
    const Case cases[] = {
        {source.file("truncated"), "drumkit.xml: "},
        {source.file("missing"), "no instrument of the kit can be played"},
        {source.file("broken.sf2"), "more than the file holds"},
        {source.file("nopresets.sf2"), "the phdr chunk is missing"},
        {source.file("header.sfz"), "unknown header <regoin>"},
        {source.file("nosample.sfz"), "sample absent.wav not found; the region is left out"},
        {source.file("notakit.txt"), "cannot tell what kind of kit"},
        {source.file("empty"), "lists no instrument"},
        {source.file("absent"), "cannot find"},
    };
    // Taken once, before the first attempt. A failed import that leaves anything behind, even an
    // empty folder, shows up for its own source and for those after it.
    const std::vector<std::string> before = bundleFiles();
    for (const Case& c : cases) {
        // The kit gets a valid name each time, so that a refusal comes from the source and not
        // from a name derived from it.
        EXPECT_EQ(import({c.source, "--name", "Broken"}), tamohost::kExitFailure) << c.source;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.source << ": " << err.str();
        EXPECT_EQ(bundleFiles(), before) << c.source;
    }
}

TEST_F(ImportTest, KitTheModuleCannotPlayIsRemovedAgain) {
    source.write("sfz/kit.sfz", "<region> key=36 sample=kick.wav\n");
    source.write("sfz/kick.wav", levelSample(0.5));
    // A module file that does not load: the kit cannot be played to check it.
    bundle.write("Tamo.so", "not a module");
    // Listed after the module has been overwritten, so the broken module belongs to what must
    // remain. The import gets as far as writing the kit and fails when it wants to play it, which
    // is why the files have to be taken away again.
    const std::vector<std::string> before = bundleFiles();
    EXPECT_EQ(import({source.file("sfz/kit.sfz")}), tamohost::kExitFailure);
    EXPECT_NE(err.str().find("cannot check the kit"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the kit was removed again"), std::string::npos) << err.str();
    EXPECT_EQ(bundleFiles(), before);
}

TEST_F(ImportTest, NamesAndExistingKitsAreRefused) {
    source.write("kit/drumkit.xml", kComponentKit);
    for (const char* name : {"kick.wav", "snare soft.wav", "snare hard.wav", "hat closed.wav",
                             "hat open.wav", "shaker.wav"})
        source.write(std::string("kit/") + name, levelSample(0.5));
    struct Case {
        std::string name;
        int exitCode;
        const char* message;
    };
    // The order counts: the first "Twice" must succeed for the second to meet an existing kit. 64
    // characters is one above the limit. The lone byte 0xE9 is e acute in Latin-1 but not a
    // complete UTF-8 sequence. An empty message matches any text, so the successful case checks
    // the exit code alone.
    const Case cases[] = {
        {"Init", tamohost::kExitUsage, "Init N.txt"},
        {"a/b", tamohost::kExitUsage, "holds '/'"},
        {std::string(64, 'k'), tamohost::kExitUsage, "longer than 63"},
        {"a\nb", tamohost::kExitUsage, "holds '\\n'"},
        {"Caf\xe9", tamohost::kExitUsage, "\"Caf\\xe9\" is not valid UTF-8"},
        {"Twice", tamohost::kExitOk, ""},
        {"Twice", tamohost::kExitFailure, "already exists"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import({source.file("kit"), "--name", c.name}), c.exitCode) << c.name;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.name << ": " << err.str();
    }
    // A name the source gives says where it came from.
    std::string init = kComponentKit;
    // 13 is the length of "Component Kit". The reserved name now comes from the source, so the
    // import has to refuse it without --name having been given.
    init.replace(init.find("Component Kit"), 13, "Init");
    source.write("kit/init.xml", init);
    EXPECT_EQ(import({source.file("kit/init.xml")}), tamohost::kExitUsage);
    EXPECT_NE(err.str().find("the name comes from the Hydrogen drumkit " +
                             source.file("kit/init.xml") +
                             ", which calls itself \"Init\"; give "
                             "the kit a name with --name NAME"),
              std::string::npos)
        << err.str();
    // A Hydrogen kit has no presets. This is answered as a failure, while a command without a
    // source is a usage error.
    EXPECT_EQ(import({source.file("kit"), "--preset", "1:1"}), tamohost::kExitFailure);
    EXPECT_NE(err.str().find("--preset chooses a SoundFont preset"), std::string::npos);
    EXPECT_EQ(import({}), tamohost::kExitUsage);
}

namespace {

// A process that has ended: its id is free again.
pid_t goneProcess() {
    // The child leaves by _exit so that it runs none of the test program's exit handlers and does
    // not flush its buffered output a second time. Until waitpid collects it, the ended child
    // would still hold its id and look like a process that exists.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// rfind with position 0 tests for the prefix at the start of the name alone. Only the folder
// itself is searched, not what lies below it.
bool stagingIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".tamo-import-", 0) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(ImportTest, InterruptedImportsLeaveNothingAndTheirLeftoversAreCleared) {
    // Leftovers: of a process that is gone, of one that runs (this one's
    // parent), and a folder of another naming.
    const std::string gone = ".tamo-import-" + std::to_string(goneProcess()) + "-1";
    // The parent is a process that exists while the test runs, so a folder bearing its id has to
    // be treated as an import in progress and kept.
    const std::string running = ".tamo-import-" + std::to_string(getppid()) + "-2";
    bundle.write(gone + "/samples/a.wav", "x");
    bundle.write(running + "/map.txt", "x");
    bundle.write(".tamo-import-mine/map.txt", "x");
    source.write("small/kit.sfz", "<region> key=36 sample=kick.wav\n");
    source.write("small/kick.wav", levelSample(0.5));
    ASSERT_EQ(import({source.file("small/kit.sfz")}), 0) << err.str();
    EXPECT_NE(out.str().find("removed " + gone), std::string::npos) << out.str();
    EXPECT_FALSE(fs::exists(bundle.file(gone)));
    EXPECT_TRUE(fs::exists(bundle.file(running)));
    EXPECT_TRUE(fs::exists(bundle.file(".tamo-import-mine")));
    // Clears what the first half made, so that the exact comparison with the lone module file at
    // the end of the second half can hold.
    for (const char* made : {"kit.txt", "Kits", ".tamo-import-mine"})
        fs::remove_all(bundle.file(made));
    fs::remove_all(bundle.file(running));

    // A kit large enough to be stopped while its samples are written or
    // played: tamo-host ends by the signal and leaves neither the
    // temporary folder nor the kit.
    std::string sfz;
    // 132300 values on two channels are 1.5 seconds, about 265 kB a file. With 60 keys some 16 MB
    // have to be read, written and played, which gives the signal time to arrive in the middle of
    // the work.
    const std::vector<int16_t> noise(44100 * 3, 1200);
    const std::string big = testfiles::wave16(noise, 2, 44100);
    for (int key = 30; key < 90; ++key) {
        const std::string name = "s" + std::to_string(key) + ".wav";
        source.write("big/" + name, big);
        sfz += "<region> key=" + std::to_string(key) + " sample=" + name + "\n";
    }
    source.write("big/big.sfz", sfz);
    const std::string host =
        (fs::path(hostlib::defaultModulePath()).parent_path() / "tamo-host").string();
    // The second round begins with the bundle the first one left, so leftovers after SIGINT would
    // also disturb the SIGTERM round.
    for (int signal : {SIGINT, SIGTERM}) {
        const pid_t child = fork();
        if (child == 0) {
            const std::string into = bundle.path().string();
            const std::string kit = source.file("big/big.sfz");
            execl(host.c_str(), host.c_str(), "import", kit.c_str(), "--into", into.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if the program could not be started. The parent then sees a child that
            // ended by itself and reports its status.
            _exit(127);
        }
        // Stopped while it writes (its temporary folder is there) or plays
        // the written kit through the module.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        bool ended = false;
        // Looks five times a millisecond at most. The map is checked besides the temporary folder
        // because that folder may have come and gone between two looks. The child's end is checked
        // too, so that a failed start is reported at once and not after 20 seconds.
        while (!stagingIn(bundle.path()) && !fs::exists(bundle.file("big.txt")) &&
               std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A child that has been collected must not be signalled or waited for again, because its
        // id may belong to another process by then.
        ASSERT_FALSE(ended) << "the import ended before it could be stopped; status " << status;
        kill(child, signal);
        waitpid(child, &status, 0);
        // The process must be seen to die of the signal itself. One that cleans up and then leaves
        // with an ordinary exit code does not pass.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before the signal; status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(bundleFiles(), std::vector<std::string>{"Tamo.so"}) << signal;
    }
}

namespace {

// The levels of `count` notes on `key`, one after another without a reload.
std::vector<long> levelsInTurn(hostlib::PluginInstance& plugin, int key, int velocity, int count) {
    // Each hit is played as play() does it. Levels are scaled by 10000 and rounded to whole
    // numbers, so repeated hits can be compared for equality: 0.1234 becomes 1234.
    std::vector<long> levels;
    for (int i = 0; i < count; ++i) {
        plugin.dispatch(kOpSetActive, 0, 0);
        plugin.dispatch(kOpSetActive, 0, 1);
        plugin.sendMidi({{0x99, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity), 0}});
        plugin.process(kBlock);
        levels.push_back(std::lround(plugin.bus(0)[kMeasureFrame] * 1e4));
    }
    return levels;
}

} // namespace

TEST_F(ImportTest, AlternativesOfTheSourcesBecomeSetsThatTheModulePlaysInTurn) {
    // SFZ: a round robin of four, listed out of order, and a random choice
    // split unevenly (1/2, 1/4, 1/4: the first member twice).
    source.write("sfz/rr.sfz", "<group> key=38 seq_length=4\n"
                               "<region> seq_position=3 sample=c.wav\n"
                               "<region> seq_position=1 sample=a.wav\n"
                               "<region> seq_position=4 sample=d.wav\n"
                               "<region> seq_position=2 sample=b.wav\n"
                               "<group> key=42\n"
                               "<region> lorand=0 hirand=0.5 sample=a.wav\n"
                               "<region> lorand=0.5 hirand=0.75 sample=b.wav\n"
                               "<region> lorand=0.75 hirand=1 sample=c.wav\n");
    const double levels[] = {0.1, 0.2, 0.3, 0.4};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        source.write(std::string("sfz/") + names[i] + ".wav", levelSample(levels[i]));
    ASSERT_EQ(import({source.file("sfz/rr.sfz"), "--name", "Turns"}), 0) << err.str();
    std::map<std::string, std::vector<std::string>> setOf; // key -> "set/mode" per record
    std::map<std::string, std::vector<std::string>> filesOf;
    for (const auto& record : zoneRecords("Turns")) {
        ASSERT_EQ(record.size(), 16u);
        setOf[record[8]].push_back(record[14] + "/" + record[15]);
        filesOf[record[8]].push_back(record[5]);
    }
    // All four records of a key must carry the same set; which number it has is left open. The
    // part from the slash on is the mode, 1 for taking turns and 2 for a random choice.
    EXPECT_EQ(setOf["38"], std::vector<std::string>(4, setOf["38"].front()));
    EXPECT_EQ(setOf["38"].front().substr(setOf["38"].front().find('/')), "/1");
    // Three regions become four records. A member is drawn evenly, so the region with half the
    // range is listed twice: 2, 1 and 1 out of 4.
    EXPECT_EQ(setOf["42"], std::vector<std::string>(4, setOf["42"].front()));
    EXPECT_EQ(setOf["42"].front().substr(setOf["42"].front().find('/')), "/2");
    // The repeated member plays the same file.
    EXPECT_EQ(filesOf["42"][0], filesOf["42"][1]);
    EXPECT_NE(filesOf["42"][1], filesOf["42"][2]);

    load("Turns");
    // Hit k + 4 is hit k, in seq_position order (levels 1 : 2 : 3 : 4).
    const std::vector<long> turns = levelsInTurn(*plugin, 38, 127, 8);
    ASSERT_EQ(turns.size(), 8u);
    // A silent or nearly silent first hit would make the ratios below meaningless, so the test
    // stops here in that case.
    ASSERT_GT(turns[0], 100);
    for (size_t i = 0; i < turns.size(); ++i) {
        // The first hit has level 0.1, so the ratio is the place in the turn: hit 6 has 6 % 4 = 2
        // and must be 3 times as loud.
        EXPECT_NEAR(static_cast<double>(turns[i]) / turns[0], 1.0 + i % 4, 0.01) << i;
        if (i >= 4) {
            EXPECT_EQ(turns[i], turns[i - 4]) << i;
        }
    }

    // Hydrogen: round robin over the layers that share a velocity range.
    std::string rr = kComponentKit;
    rr.replace(rr.find("<layer><filename>snare soft.wav</filename><min>0</min><max>0.5</max>"), 68,
               "<layer><filename>snare soft.wav</filename><min>0</min><max>1</max>");
    rr.replace(rr.find("<min>0.5</min><max>1</max><gain>0.5</gain>"), 41,
               "<min>0</min><max>1</max><gain>1</gain>");
    // Set inside the snare's instrument alone. The other instruments have one layer each and
    // nothing to choose from.
    rr.replace(
        rr.find("<midiOutNote>38</midiOutNote>"), 29,
        "<midiOutNote>38</midiOutNote><sampleSelectionAlgo>ROUND_ROBIN</sampleSelectionAlgo>");
    source.write("h2/drumkit.xml", rr);
    for (const char* sample : {"kick", "hat closed", "hat open", "shaker"})
        source.write(std::string("h2/") + sample + ".wav", levelSample(0.5));
    source.write("h2/snare soft.wav", levelSample(0.2));
    source.write("h2/snare hard.wav", levelSample(0.6));
    ASSERT_EQ(import({source.file("h2"), "--name", "Robin"}), 0) << err.str();
    load("Robin");
    // The soft sample (0.2), then the hard one (0.6), at one gain.
    const std::vector<long> robin = levelsInTurn(*plugin, 38, 127, 4);
    ASSERT_EQ(robin.size(), 4u);
    ASSERT_GT(robin[0], 100);
    // Both layers now have the same gain, so the ratio is that of the samples, 0.6 / 0.2 = 3. The
    // third and fourth hits must repeat the first two exactly, which shows the turn starting over
    // after two.
    EXPECT_NEAR(static_cast<double>(robin[1]) / robin[0], 3.0, 0.01);
    EXPECT_EQ(robin[2], robin[0]);
    EXPECT_EQ(robin[3], robin[1]);

    // DrumGizmo: ten hits of powers 0.1 .. 1.0 become eight layers; the two
    // runs of two neighbouring powers are random sets.
    std::string hits;
    // Each hit gets its own file and level, from 0.03 to 0.3, and its power written as a decimal
    // such as 0.100000.
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "h" + std::to_string(i);
        hits += "<sample name=\"" + name + "\" power=\"" + std::to_string(i / 10.0) +
                "\"><audiofile channel=\"c\" file=\"" + name + ".wav\"/></sample>";
        source.write("dg/" + name + ".wav", levelSample(0.03 * i));
    }
    source.write("dg/drumkit.xml",
                 "<drumkit><channels><channel name=\"Mono\"/></channels><instruments>"
                 "<instrument name=\"Snare\" file=\"snare.xml\"><channelmap in=\"c\" "
                 "out=\"Mono\"/></instrument></instruments></drumkit>");
    source.write("dg/midimap.xml", "<midimap><map note=\"38\" instr=\"Snare\"/></midimap>");
    source.write("dg/snare.xml",
                 "<instrument version=\"2.0\"><samples>" + hits + "</samples></instrument>");
    ASSERT_EQ(import({source.file("dg"), "--name", "Powers"}), 0) << err.str();
    std::map<std::string, int> members; // set/mode -> zones
    for (const auto& record : zoneRecords("Powers"))
        ++members[record[14] + "/" + record[15]];
    // Set 0 holds the zones that stand alone. Six of those and two sets of two make ten zones, so
    // no hit is lost, and 6 + 2 gives the eight layers.
    EXPECT_EQ(members, (std::map<std::string, int>{{"0/1", 6}, {"1/2", 2}, {"2/2", 2}}));
}
