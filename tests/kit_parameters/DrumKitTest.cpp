/*
 * Pins down a kit's fixed data: the names, labels and default values of its parameters, the bank
 * of kit names, the text lengths it keeps and what a copy carries over. The expected texts are
 * written out as literals, and expectedRow picks the right one from a parameter's index, so the
 * parameter layout is stated here a second time and has to change along with the kit's. The tests
 * share only constant tables and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "instrument/DrumKit.h"

namespace {

struct ParameterRow {
    int32_t index;
    const char* name;
    const char* label;
    float value;
};

// Pad names are padded to a fixed width, one blank less before a two-digit
// pad number.
const char* const kVolumeNames[kPadCount] = {
    "  Vol1  ", "  Vol2  ", "  Vol3  ", "  Vol4  ", "  Vol5  ", "  Vol6  ",
    "  Vol7  ", "  Vol8  ", "  Vol9  ", " Vol10  ", " Vol11  ", " Vol12  ",
    " Vol13  ", " Vol14  ", " Vol15  ", " Vol16  ", " Vol17  ", " Vol18  "};
const char* const kTuneNames[kPadCount] = {
    "  Tune1 ", "  Tune2 ", "  Tune3 ", "  Tune4 ", "  Tune5 ", "  Tune6 ",
    "  Tune7 ", "  Tune8 ", "  Tune9 ", " Tune10 ", " Tune11 ", " Tune12 ",
    " Tune13 ", " Tune14 ", " Tune15 ", " Tune16 ", " Tune17 ", " Tune18 "};
// Pan and output names are seven characters wide, against eight in the two tables above. The
// blanks count, since EXPECT_STREQ compares whole strings.
const char* const kPanNames[kPadCount] = {"  Pan1 ", "  Pan2 ", "  Pan3 ", "  Pan4 ", "  Pan5 ",
                                          "  Pan6 ", "  Pan7 ", "  Pan8 ", "  Pan9 ", " Pan10 ",
                                          " Pan11 ", " Pan12 ", " Pan13 ", " Pan14 ", " Pan15 ",
                                          " Pan16 ", " Pan17 ", " Pan18 "};
const char* const kOutNames[kPadCount] = {"  Out1 ", "  Out2 ", "  Out3 ", "  Out4 ", "  Out5 ",
                                          "  Out6 ", "  Out7 ", "  Out8 ", "  Out9 ", " Out10 ",
                                          " Out11 ", " Out12 ", " Out13 ", " Out14 ", " Out15 ",
                                          " Out16 ", " Out17 ", " Out18 "};

// Two global parameters come first, then four blocks of 18 pads: volume from index 2, tune from
// 20, pan from 38, output from 56. Index 25, for example, leaves 23 after the globals, which is
// block 1 and pad 5, so the name with Tune6.
ParameterRow expectedRow(int32_t index) {
    if (index == 0)
        return {0, " Volume", "dB", 0.75f};
    if (index == 1)
        return {1, "Velocit", "wave", 0.5f};
    const int32_t pad = (index - 2) % kPadCount;
    switch ((index - 2) / kPadCount) {
    case 0:
        return {index, kVolumeNames[pad], "dB", 0.75f};
    case 1:
        return {index, kTuneNames[pad], "Percent", 0.5f};
    case 2:
        return {index, kPanNames[pad], "pos", 0.5f};
    default:
        return {index, kOutNames[pad], "out", 0.0f};
    }
}

TEST(DrumKitTest, DefaultKitHoldsEveryParameterWithItsTextsAndDefault) {
    DrumKit kit;
    ASSERT_TRUE(kit.isComplete());
    EXPECT_STREQ(kit.name, "GM Real Drumset");
    for (int32_t i = 0; i < kKitParameterCount; ++i) {
        const ParameterRow row = expectedRow(i);
        SCOPED_TRACE(::testing::Message() << "parameter " << i << " '" << row.name << "'");
        const KitParameter* parameter = kit.parameters[i];
        // ASSERT ends the test at a null entry, which the checks below would dereference.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->index, i);
        EXPECT_STREQ(parameter->name, row.name);
        EXPECT_STREQ(parameter->label, row.label);
        EXPECT_EQ(parameter->value, row.value);
    }
    // The first parameter of each block, by its named index.
    EXPECT_STREQ(kit.parameters[kParamPadVolume]->name, "  Vol1  ");
    EXPECT_STREQ(kit.parameters[kParamPadTune]->label, "Percent");
    EXPECT_STREQ(kit.parameters[kParamPadPan + 17]->name, " Pan18 ");
    EXPECT_STREQ(kit.parameters[kParamPadOutput + 9]->name, " Out10 ");
    // The output block closes the list. A parameter added after it fails this check, and
    // expectedRow's default case would take it for another output.
    EXPECT_EQ(kKitParameterCount, kParamPadOutput + kPadCount);
}

TEST(DrumKitTest, BankNamesKitsZeroToNineteen) {
    // Ten different names fill 0 to 9; kits 10 to 19 all repeat the first name.
    const char* const expected[kKitCount] = {
        "GM Real Drumset",  "GM Eighties Drumset", "GM Electro1 Drumset", "GM Electro2 Drumset",
        "GM Heavy Drumset", "GM Jazz Drumset",     "GM Power Drumset",    "GM Soul Drumset",
        "PostPro Soundset", "FX Soundset",         "GM Real Drumset",     "GM Real Drumset",
        "GM Real Drumset",  "GM Real Drumset",     "GM Real Drumset",     "GM Real Drumset",
        "GM Real Drumset",  "GM Real Drumset",     "GM Real Drumset",     "GM Real Drumset"};
    for (int32_t kit = 0; kit < kKitCount; ++kit) {
        SCOPED_TRACE(kit);
        ASSERT_NE(kitBankName(kit), nullptr);
        EXPECT_STREQ(kitBankName(kit), expected[kit]);
    }
    EXPECT_EQ(kitBankName(-1), nullptr);
    EXPECT_EQ(kitBankName(kKitCount), nullptr);
}

TEST(DrumKitTest, TextsAreCutToTheirFields) {
    const std::string name63(63, 'k');
    DrumKit kit;
    // 71 characters go in and 63 are kept. The shorter name set next must leave no rest of the
    // long one, and a null pointer leaves the name as it was.
    kit.setName((name63 + "overflow").c_str());
    EXPECT_EQ(std::string(kit.name), name63);
    kit.setName("FX Soundset");
    EXPECT_STREQ(kit.name, "FX Soundset");
    kit.setName(nullptr);
    EXPECT_STREQ(kit.name, "FX Soundset");

    // Parameter names and labels hold 11 characters: texts of that length pass whole, and a
    // twelfth character is dropped.
    const KitParameter exact(3, 0.25f, "ElevenChars", "LabelEleven");
    EXPECT_STREQ(exact.name, "ElevenChars");
    EXPECT_STREQ(exact.label, "LabelEleven");
    const KitParameter longer(3, 0.25f, "TwelveChars!", "TwelveLabel!");
    EXPECT_STREQ(longer.name, "TwelveChars");
    EXPECT_STREQ(longer.label, "TwelveLabel");
    EXPECT_EQ(longer.index, 3);
    EXPECT_EQ(longer.value, 0.25f);
}

TEST(DrumKitTest, ValuesAreStoredUnchangedAndCopiedWithTheName) {
    DrumKit source;
    source.setName("GM Jazz Drumset");
    source.parameters[kParamVolume]->value = 1.5f; // nothing clamps
    source.parameters[kParamPadTune + 4]->value = 0.4f;
    DrumKit target;
    target.copyFrom(source);
    EXPECT_STREQ(target.name, "GM Jazz Drumset");
    EXPECT_EQ(target.parameters[kParamVolume]->value, 1.5f);
    EXPECT_EQ(target.parameters[kParamPadTune + 4]->value, 0.4f);
    EXPECT_EQ(target.parameters[kParamPadTune + 5]->value, 0.5f);
    // The values are copied into the target's own parameter objects; with shared pointers a later
    // change to one kit would alter the other.
    EXPECT_NE(target.parameters[kParamVolume], source.parameters[kParamVolume]);
}

} // namespace
