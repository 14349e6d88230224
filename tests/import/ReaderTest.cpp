// The kit readers on their own: pads chosen by the words of real instrument
// names, numbers that do not fit, SFZ texts built to be slow or endless,
// and Hydrogen's way of picking layers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GmDrumMap.h"
#include "KitReaders.h"
#include "SourceNumbers.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

namespace {

using kitimport::Kit;

// Each entry ends in a newline, so a phrase searched for in the result has to stand within one
// entry and cannot match across the end of one and the start of the next.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A plain substring search over everything the import left out or changed, in any entry. The
// expectations below therefore put the region number or file in the phrase where they need to tell
// one report from another.
bool reports(const Kit& kit, const std::string& part) {
    return joined(kit.dropped).find(part) != std::string::npos;
}

// 200 equal 16-bit samples are enough, because these tests look at names, ranges and gains and
// never at the sound. Files written from it hold the same bytes, so only the file name tells which
// one a layer took.
std::string sample() {
    return testfiles::wave16(std::vector<int16_t>(200, 1000), 1, 44100);
}

// Names from the kits Debian ships (hydrogen-data, TimGM6mb), names other
// Hydrogen kits use that a substring match placed wrongly, and the General
// MIDI names; each with the pad its words mean.
TEST(PadNames, FollowTheWordsOfTheName) {
    // A pad of 0 stands for a name none of whose words is known.
    struct Case {
        const char* name;
        int pad;
    };
    // Many rows pin which word wins when a name holds several: "Snare Rimshot" is a snare (2) but
    // "Rim Shot" alone is 3, "Timbale Rimshot" goes with the timbale (10), "Ride Bell" is a bell
    // (16) while "Ride Ping" stays a ride (15), and "Agogo Bell" goes with the agogo (18). A
    // change to the word order in padFromName shows up here first.
    const Case cases[] = {
        // hydrogen-data: GMRockKit, TR808EmulationKit
        {"Kick", 1},
        {"Stick", 3},
        {"Snare", 2},
        {"Hand Clap", 4},
        {"Snare Rimshot", 2},
        {"Floor Tom", 8},
        {"Hat Closed", 5},
        {"Tom 2", 10},
        {"Hat Pedal", 6},
        {"Hat Open", 7},
        {"Cowbell", 18},
        {"Ride 2", 15},
        {"Crash", 14},
        {"Splash", 14},
        {"Hat Semi-Open", 7},
        {"Bell", 16},
        {"Kick Long", 1},
        {"Snare 2", 2},
        {"Clap", 4},
        {"Tom Low", 10},
        {"Closed Hat", 5},
        {"Pedal Hat", 6},
        {"Open Hat", 7},
        {"Cymbal", 14},
        {"Shaker", 17},
        {"Conga", 10},
        {"Clave", 3},
        // other Hydrogen kits: "sd" inside "BassDrum", "tom" inside "Stomp"
        {"BassDrum", 1},
        {"Kick Stomp", 1},
        {"SnareDrum", 2},
        {"HiHat Closed", 5},
        // TimGM6mb's drum samples
        {"Brush Snare", 2},
        {"Cowbell 808", 18},
        {"808 Hat", 5},
        {"Kick Verb", 1},
        {"Ride Ping", 15},
        {"ChinaCrashCymb", 14},
        {"Castanets", 4},
        {"Bell Tree", 16},
        {"Mute Triangle", 16},
        {"Rosewood Claves", 3},
        {"Maracas", 17},
        {"Cabasa", 17},
        {"Timbale Rimshot", 10},
        {"E Bongo Rim", 10},
        {"Brass Tambourine", 17},
        {"Open High Hat", 7},
        {"High Hat Foot", 6},
        {"Claps 808ish", 4},
        {"Rim Shot", 3},
        {"Ride Bell", 16},
        {"Bass Drum New", 1},
        {"Drum Stick", 3},
        {"Med Crash Cymbal", 14},
        {"Acoustic Tom", 10},
        {"Wood Block", 3},
        {"Agogo Bell", 18},
        // General MIDI
        {"Acoustic Bass Drum", 1},
        {"Side Stick", 3},
        {"Electric Snare", 2},
        {"Low Floor Tom", 8},
        {"Closed Hi-Hat", 5},
        {"Pedal Hi-Hat", 6},
        {"Open Hi-Hat", 7},
        {"Crash Cymbal 1", 14},
        {"Ride Cymbal 1", 15},
        {"Chinese Cymbal", 14},
        {"Splash Cymbal", 14},
        {"Vibraslap", 17},
        {"Hi Bongo", 10},
        {"Open Hi Conga", 10},
        {"High Timbale", 10},
        {"Low Agogo", 18},
        {"Long Guiro", 17},
        {"Hi Wood Block", 3},
        {"Open Triangle", 16},
        {"Short Whistle", 17},
        // and what says nothing known
        {"Applause", 0},
        {"Laser", 0},
    };
    // EXPECT rather than ASSERT, so one run lists all the names that moved.
    for (const Case& c : cases)
        EXPECT_EQ(kitimport::padFromName(c.name), c.pad) << c.name;
    // The General MIDI short names of the kit's own table place themselves.
    for (int key = 35; key <= 59; ++key) {
        // The pointer is dereferenced unchecked: the table must have an entry for every key from
        // 35 to 59.
        const kitimport::GmDrum& gm = *kitimport::gmDrum(key);
        const int pad = kitimport::padFromName(gm.label);
        // A drum the table puts on a tom pad passes with any pad from the first to the last tom,
        // both included, since its label need not say which tom it is.
        if (gm.pad >= kitimport::kFirstTomPad && gm.pad <= kitimport::kLastTomPad) {
            EXPECT_TRUE(pad >= kitimport::kFirstTomPad && pad <= kitimport::kLastTomPad)
                << gm.label;
        } else if (pad != 0) {
            // A label that yields 0 was let through by the branch above; one that does yield a pad
            // must yield the table's own, as a wrong pad is worse than none.
            EXPECT_EQ(pad, gm.pad) << gm.label;
        }
    }
}

TEST(SourceNumbers, OnlyFiniteNumbersInRangeBecomeIntegers) {
    struct Case {
        const char* text;
        bool accepted;
        int value;
    };
    // The fraction is cut off, not rounded (63.9 gives 63), and blanks around the number are
    // allowed, but trailing letters refuse the whole text. 128 and -1 lie one step outside the
    // limits, which are themselves accepted.
    const Case cases[] = {
        {"64", true, 64},  {" 127 ", true, 127}, {"0", true, 0},      {"63.9", true, 63},
        {"128", false, 0}, {"-1", false, 0},     {"1e300", false, 0}, {"inf", false, 0},
        {"nan", false, 0}, {"loud", false, 0},   {"", false, 0},      {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        // -5 lies outside 0 to 127, so a refused text that still wrote to the output would be
        // noticed: on failure the caller's value must stay as it was.
        int value = -5;
        EXPECT_EQ(kitimport::parseInteger(c.text, 0, 127, &value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : -5) << c.text;
    }
    // An int64_t ends at about 9.22e18, so 9.3e18 is just too large and -9.2e18 just fits.
    // Converting a double outside the range is undefined behaviour in C++, which is why the range
    // has to be checked before the cast.
    int64_t wide = 0;
    EXPECT_FALSE(kitimport::checkedInteger(9.3e18, INT64_MIN, INT64_MAX, &wide));
    EXPECT_TRUE(kitimport::checkedInteger(-9.2e18, INT64_MIN, INT64_MAX, &wide));

    // The newline, the escape byte and the byte that is not UTF-8 are written out as visible text,
    // while the harmless "[2J" after the escape byte stays. A name from a kit thus cannot break a
    // report line or steer a terminal.
    EXPECT_EQ(kitimport::printable("a\nb\x1b[2J\xff"), "a\\nb\\x1b[2J\\xff");
    EXPECT_EQ(kitimport::printable("Caf\xc3\xa9"), "Caf\xc3\xa9");
    EXPECT_TRUE(kitimport::isValidUtf8("Caf\xc3\xa9 \xe2\x82\xac"));
    // In order: a byte UTF-8 never uses, a lead byte without its continuation, an overlong form of
    // "/", the surrogate U+D800, and U+110000, one past the last code point.
    for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(kitimport::isValidUtf8(bad)) << kitimport::printable(bad);
}

// A drumkit.xml of one instrument with the given volume and layer fields.
std::string hydrogenKit(const std::string& volume, const std::string& layers,
                        const std::string& selection = "VELOCITY") {
    // The texts go in as they are, unescaped and unchecked, so a test can pass values no real kit
    // would hold. Both fixed gains are 1 and the pan is 0, which leaves the volume and the layer's
    // gain as the only levels that vary.
    return "<drumkit_info><name>K</name><instrumentList><instrument><name>Snare</name>"
           "<volume>" +
           volume +
           "</volume><gain>1</gain><pan>0</pan><midiOutNote>38</midiOutNote>"
           "<sampleSelectionAlgo>" +
           selection +
           "</sampleSelectionAlgo><instrumentComponent><component_id>0</component_id>"
           "<gain>1</gain>" +
           layers + "</instrumentComponent></instrument></instrumentList></drumkit_info>";
}

std::string layer(const std::string& file, const std::string& low, const std::string& high,
                  const std::string& gain = "1") {
    // The bounds are fractions of full velocity, from 0 to 1, not MIDI velocities.
    return "<layer><filename>" + file + "</filename><min>" + low + "</min><max>" + high +
           "</max><gain>" + gain + "</gain></layer>";
}

TEST(HydrogenReader, RefusesLevelsThatAreNoLevelAndGoesOnWithTheDefault) {
    testfiles::ScratchFolder folder{"reader-hydrogen-numbers"};
    folder.write("a.wav", sample());
    // Each bad text serves as both the instrument's volume and the layer's gain, and the layer's
    // bounds, 1e30 and inf, are out of range as well.
    for (const char* bad : {"nan", "inf", "-1", "loud"}) {
        const std::string file = folder.file(std::string("kit-") + bad + ".xml");
        folder.write(std::string("kit-") + bad + ".xml",
                     hydrogenKit(bad, layer("a.wav", "1e30", "inf", bad)));
        // A new kit for each value, so that a report left from the one before cannot satisfy the
        // checks.
        Kit kit;
        std::string error;
        ASSERT_TRUE(kitimport::readHydrogenKit(file, &kit, &error)) << error;
        // The file, the element and the value, and what the import does.
        EXPECT_TRUE(reports(kit, file + ": instrument \"Snare\" <volume>")) << joined(kit.dropped);
        EXPECT_TRUE(reports(kit, bad)) << joined(kit.dropped);
        EXPECT_TRUE(reports(kit, "the import goes on with 1")) << joined(kit.dropped);
        ASSERT_EQ(kit.instruments.size(), 1u);
        const kitimport::Layer& played = kit.instruments[0].layers.at(0);
        // The volume and the layer's gain both fell back to 1, so the product is exactly 1. The
        // unusable bounds become the whole range, which starts at 1 because a note-on of velocity
        // 0 is a note-off in MIDI.
        EXPECT_EQ(played.gain, 1.0) << bad;
        EXPECT_EQ(played.velocityLow, 1);
        EXPECT_EQ(played.velocityHigh, 127);
    }
}

// Which layer each velocity plays, as "file:low-high" per layer.
std::vector<std::string> rangesOf(const Kit& kit) {
    std::vector<std::string> ranges;
    // Only the first instrument is looked at; at() throws when there is none, which fails the test
    // instead of reading past the end.
    for (const kitimport::Layer& l : kit.instruments.at(0).layers) {
        std::string text = l.sample.name + ":" + std::to_string(l.velocityLow) + "-" +
                           std::to_string(l.velocityHigh);
        // The layer itself is the first member of its set and the alternatives follow in their
        // order, as in "a.wav:1-63|b.wav".
        for (const kitimport::Layer& a : l.alternatives)
            text += "|" + a.sample.name;
        ranges.push_back(text);
    }
    return ranges;
}

TEST(HydrogenReader, PicksLayersAtVelocitiesAsHydrogenDoes) {
    testfiles::ScratchFolder folder{"reader-hydrogen-layers"};
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        folder.write(name, sample());
    struct Case {
        std::string layers;
        std::string selection;
        std::vector<std::string> expected;
    };
    // Velocity v is compared as v/127. 63/127 = 0.496 is below 0.5 and 64/127 = 0.504 above it,
    // hence the splits at 63 and 64 in the last two cases. In the round robin the set changes
    // there too: a and b share every velocity, and c joins from 64 on.
    const Case cases[] = {
        // Overlapping: the first layer in the file that holds velocity/127
        // (76/127 = 0.598 <= 0.6 < 77/127).
        {layer("a.wav", "0", "0.6") + layer("b.wav", "0.5", "1"),
         "VELOCITY",
         {"a.wav:1-76", "b.wav:77-127"}},
        // A gap from 0.3 to 0.5: the layer whose start is nearest
        // (38/127 = 0.299 in c; from 39/127 = 0.307 d's start is nearer).
        {layer("c.wav", "0", "0.3") + layer("d.wav", "0.5", "1"),
         "VELOCITY",
         {"c.wav:1-38", "d.wav:39-127"}},
        // Listed high to low: still by velocity.
        {layer("b.wav", "0.5", "1") + layer("a.wav", "0", "0.5"),
         "VELOCITY",
         {"a.wav:1-63", "b.wav:64-127"}},
        // Round robin over the layers that share velocities.
        {layer("a.wav", "0", "1") + layer("b.wav", "0", "1") + layer("c.wav", "0.5", "1"),
         "ROUND_ROBIN",
         {"a.wav:1-63|b.wav", "a.wav:64-127|b.wav|c.wav"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "kit" + std::to_string(n++) + ".xml";
        folder.write(name, hydrogenKit("1", c.layers, c.selection));
        Kit kit;
        std::string error;
        // Stops here on a failed read, since rangesOf needs an instrument.
        ASSERT_TRUE(kitimport::readHydrogenKit(folder.file(name), &kit, &error)) << error;
        EXPECT_EQ(rangesOf(kit), c.expected) << c.layers;
    }
}

TEST(SfzReader, NumbersThatDoNotFitLeaveTheirRegionOut) {
    testfiles::ScratchFolder folder{"reader-sfz-numbers"};
    folder.write("a.wav", sample());
    // Two kinds of failure: a velocity, offset, key or position that is no usable integer costs
    // the region, while the bad levels of the fourth region are replaced by defaults and the
    // region stays.
    folder.write("kit.sfz", "<region> sample=a.wav key=36 lovel=1e300\n"
                            "<region> sample=a.wav key=37 offset=1e300\n"
                            "<region> sample=a.wav key=c99999999999999999999\n"
                            "<region> sample=a.wav key=38 volume=nan amplitude=-5\n"
                            "<region> sample=a.wav key=39 seq_position=inf\n");
    Kit kit;
    std::string error;
    // The read succeeds although four of five regions are lost.
    ASSERT_TRUE(kitimport::readSfzKit(folder.file("kit.sfz"), &kit, &error)) << error;
    const std::string file = folder.file("kit.sfz");
    EXPECT_TRUE(reports(kit, file + " region 1 (a.wav): lovel=1e300 is not a velocity"));
    EXPECT_TRUE(reports(kit, "region 2 (a.wav): offset=1e300 is not a frame"));
    EXPECT_TRUE(reports(kit, "region 3 (a.wav): key is not a key"));
    EXPECT_TRUE(reports(kit, file + " region 4: volume \"nan\" is not a finite number; the "
                                    "import goes on with 0"))
        << joined(kit.dropped);
    EXPECT_TRUE(reports(kit, "region 4: amplitude -5 is negative; the import goes on with 100"));
    EXPECT_TRUE(reports(kit, "region 5 (a.wav): seq_position=inf"));
    // Only region 4 is left, with its defaults.
    ASSERT_EQ(kit.instruments.size(), 1u);
    // Key 38 identifies the fourth region. Its defaults, a volume of 0 dB and an amplitude of 100
    // percent, come to a gain of exactly 1.
    EXPECT_EQ(kit.instruments[0].rootKey, 38);
    EXPECT_EQ(kit.instruments[0].layers.at(0).gain, 1.0);
}

TEST(SfzReader, RoundRobinsAndRandomChoicesBecomeAlternatives) {
    testfiles::ScratchFolder folder{"reader-sfz-sets"};
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        folder.write(name, sample());
    // Regions take over the opcodes of the group above them. The first group lists position 3
    // before position 1, so file order and playing order differ.
    folder.write("kit.sfz", "<group> key=38 seq_length=3\n"
                            "<region> seq_position=3 sample=c.wav\n"
                            "<region> seq_position=1 sample=a.wav\n"
                            "<group> key=42\n"
                            "<region> lorand=0 hirand=0.6 sample=a.wav\n"
                            "<region> lorand=0.6 hirand=0.8 sample=b.wav\n"
                            "<region> lorand=0.8 hirand=1 sample=c.wav\n"
                            "<group> key=46\n"
                            "<region> sample=a.wav\n"
                            "<region> sample=b.wav\n");
    Kit kit;
    std::string error;
    ASSERT_TRUE(kitimport::readSfzKit(folder.file("kit.sfz"), &kit, &error)) << error;
    ASSERT_EQ(kit.instruments.size(), 3u);
    // Naming a member more than once gives it weight: an even draw among the five entries of the
    // second set picks a.wav three times in five, which is its 0.6.
    const std::vector<std::vector<std::string>> expected = {
        // In seq_position order; the missing second position is reported.
        {"a.wav:1-127|c.wav"},
        // 0.6 : 0.2 : 0.2 as 3 : 1 : 1 members.
        {"a.wav:1-127|a.wav|a.wav|b.wav|c.wav"},
        // Neither: the first plays, the other is reported.
        {"a.wav:1-127"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        // rangesOf reads the first instrument only, so each one is put into a kit of its own.
        Kit one;
        one.instruments = {kit.instruments[i]};
        EXPECT_EQ(rangesOf(one), expected[i]) << i;
    }
    EXPECT_EQ(kit.instruments[1].layers[0].mode, kitimport::AlternativeMode::Random);
    EXPECT_TRUE(reports(kit, "a round robin of seq_length 3 with 2 regions"));
    // Region numbers run on across groups: two in the first and three in the second make this one,
    // the second region of the third group, number 7.
    EXPECT_TRUE(reports(kit, "region 7 (b.wav): repeats the key and velocities of"));
}

TEST(SfzReader, TextsBuiltToBeSlowOrEndlessEndQuickly) {
    testfiles::ScratchFolder folder{"reader-sfz-size"};
    folder.write("a.wav", sample());
    // Each #define doubles the one before: 2^40 bytes if expanded.
    std::string doubling = "#define $D0 xxxxxxxxxxxxxxxx\n";
    for (int i = 1; i <= 40; ++i)
        doubling += "#define $D" + std::to_string(i) + " $D" + std::to_string(i - 1) + "$D" +
                    std::to_string(i - 1) + "\n";
    // This use draws in the whole chain: $D40 is twice $D39, which is twice $D38, and so on down
    // to $D0.
    doubling += "<region> sample=a.wav key=36 label=$D40\n";
    folder.write("doubling.sfz", doubling);
    // One line of a million opcodes.
    std::string wide = "<region> sample=a.wav key=36";
    for (int i = 0; i < 1000000; ++i)
        wide += " x=1";
    folder.write("wide.sfz", wide + "\n");
    // a -> b -> a
    folder.write("a.sfz", "#include \"b.sfz\"\n");
    folder.write("b.sfz", "#include \"a.sfz\"\n");

    // The clock starts after the files are written, so only the three reads count.
    const auto start = std::chrono::steady_clock::now();
    Kit kit;
    std::string error;
    EXPECT_FALSE(kitimport::readSfzKit(folder.file("doubling.sfz"), &kit, &error));
    EXPECT_NE(error.find("#defines expanded"), std::string::npos) << error;
    Kit wideKit;
    EXPECT_TRUE(kitimport::readSfzKit(folder.file("wide.sfz"), &wideKit, &error)) << error;
    // The count is of regions, not of occurrences: a million x=1 in one region make a single
    // report.
    EXPECT_TRUE(reports(wideKit, "opcode x not imported (1 region)"));
    Kit cycle;
    EXPECT_FALSE(kitimport::readSfzKit(folder.file("a.sfz"), &cycle, &error));
    // The whole text is compared, so the reader has to replace the message left in error by the
    // first read, not add to it. The chain runs in the order of opening and ends with the file met
    // twice.
    EXPECT_EQ(error, "#include cycle: " + folder.file("a.sfz") + " -> " + folder.file("b.sfz") +
                         " -> " + folder.file("a.sfz"));
    // A guard against a hang, not a speed goal: these took minutes before.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
