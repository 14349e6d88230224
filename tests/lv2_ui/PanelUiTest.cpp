// The panel's LV2 UI in a parent X window of a small host, driven by real
// input through the X server: drags and clicks write the right control
// ports with the right values, pad clicks and the logo send their messages,
// port events and the plug-in's messages move the controls, lights and
// labels, and nothing the host reports is written back. Needs an X display
// (run under xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include "PluginMessages.h"
#include "UiDeclaration.h"
#include "UiHost.h"
#include "instrument/DrumKit.h"
#include "lv2/Lv2Protocol.h"

namespace {

using namespace tamo_lv2;

// Colours at the middle of the pad light's four states (bitmap 131).
constexpr uint32_t kLightColours[4] = {0x2B2F33, 0xF84E3E, 0xFAAA3B, 0x61F675};
enum Light { kOff = 0, kRed = 1, kOrange = 2, kGreen = 3, kUnknown = -1 };
constexpr uint32_t kLabelColour = 0xAFFFF0;

int padX(int pad) {
    return 34 + 48 * (pad % 9) + 17;
}
int padY(int pad) {
    return 212 + 70 * (pad / 9) + 17;
}
int labelX(int pad) {
    return 30 + 48 * (pad % 9);
}
int labelY(int pad) {
    return 252 + 71 * (pad / 9);
}
uint32_t port(int32_t parameter) {
    return kFirstParameterPort + static_cast<uint32_t>(parameter);
}

class PanelUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The binary the bundle's Turtle names, as a host finds it.
        const UiDeclaration declared = readUiDeclaration(TAMO_LV2_BUNDLE, kPluginUri, kUiUri);
        ASSERT_TRUE(declared.found) << "no panel declared in " << TAMO_LV2_BUNDLE;
        std::string message;
        ASSERT_TRUE(host_.open(declared.binary, kUiUri, kPluginUri, &message)) << message;
        // The values a host hands a fresh UI: every parameter port.
        for (int32_t p = 0; p < kKitParameterCount; ++p)
            host_.portValue(port(p), p >= kParamPadTune && p < kParamPadPan ? 0.5f : 0.75f);
        for (int32_t p = kParamPadOutput; p < kKitParameterCount; ++p)
            host_.portValue(port(p), 0.0f);
        host_.idleFor(300);
        opened_ = host_.takeWrites();
    }

    // The object type and the property values of a message written on the
    // control port; empty type for anything else.
    struct Message {
        std::string type;
        std::vector<std::pair<std::string, int32_t>> properties;
    };
    Message message(const UiWrite& w) {
        Message m;
        if (w.port != kControlInPort || w.format != host_.map(LV2_ATOM__eventTransfer) ||
            w.bytes.size() < sizeof(LV2_Atom_Object))
            return m;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(w.bytes.data());
        if (object->atom.type != host_.map(LV2_ATOM__Object) ||
            w.bytes.size() != sizeof(LV2_Atom) + object->atom.size)
            return m;
        m.type = host_.unmap(object->body.otype);
        LV2_ATOM_OBJECT_FOREACH(object, property) {
            const auto* value = reinterpret_cast<const LV2_Atom_Int*>(&property->value);
            m.properties.emplace_back(host_.unmap(property->key), value->body);
        }
        return m;
    }
    std::vector<Message> messages(const std::vector<UiWrite>& writes) {
        std::vector<Message> found;
        for (const UiWrite& w : writes)
            if (w.port == kControlInPort)
                found.push_back(message(w));
        return found;
    }
    // The last float written to `p`, or -1 when none was.
    static float lastValue(const std::vector<UiWrite>& writes, uint32_t p) {
        float value = -1.0f;
        for (const UiWrite& w : writes)
            if (w.port == p && w.format == 0)
                value = w.value();
        return value;
    }
    // The panel once a port event has been handled.
    PanelShot shownAfter(uint32_t p, float value) {
        host_.portValue(p, value);
        host_.idleFor(150);
        return host_.shot();
    }
    Light light(const PanelShot& shot, int pad) const {
        const uint32_t colour = shot.pixel(45 + 48 * (pad % 9) + 6, 196 + 70 * (pad / 9) + 5);
        for (int s = 0; s < 4; ++s)
            if (colour == kLightColours[s])
                return static_cast<Light>(s);
        return kUnknown;
    }

    UiHost host_;
    std::vector<UiWrite> opened_;
};

TEST(PanelUiDeclarationTest, TheBundleDeclaresTheX11PanelAndTheFeaturesItNeeds) {
    const UiDeclaration declared = readUiDeclaration(TAMO_LV2_BUNDLE, kPluginUri, kUiUri);
    ASSERT_TRUE(declared.found);
    EXPECT_TRUE(declared.x11);
    EXPECT_TRUE(std::filesystem::equivalent(declared.binary, TAMO_UI_BINARY));
    std::vector<std::string> required = declared.requiredFeatures;
    std::sort(required.begin(), required.end());
    std::vector<std::string> needed = {LV2_UI__idleInterface, LV2_UI__parent, LV2_URID__map};
    std::sort(needed.begin(), needed.end());
    EXPECT_EQ(needed, required);
    EXPECT_NE(std::find(declared.extensionData.begin(), declared.extensionData.end(),
                        LV2_UI__idleInterface),
              declared.extensionData.end());
}

TEST(PanelUiFeaturesTest, NoPanelWithoutAParentAndAMapOrForAnotherPlugin) {
    for (const char* withheld : {LV2_UI__parent, LV2_URID__map}) {
        SCOPED_TRACE(withheld);
        UiHost host;
        std::string message;
        EXPECT_FALSE(host.open(TAMO_UI_BINARY, kUiUri, kPluginUri, &message, {withheld}));
        EXPECT_EQ("instantiate failed", message);
    }
    UiHost host;
    std::string message;
    EXPECT_FALSE(host.open(TAMO_UI_BINARY, kUiUri, "urn:another:plugin", &message));
    EXPECT_EQ("instantiate failed", message);
}

TEST_F(PanelUiTest, OpensInTheParentAtItsSizeAndAsksForThePluginsState) {
    EXPECT_EQ(575, host_.resizedWidth());
    EXPECT_EQ(380, host_.resizedHeight());
    const PanelShot shot = host_.shot();
    EXPECT_EQ(575, shot.width);
    EXPECT_EQ(380, shot.height);
    // One patch:Get, and nothing written back for the values handed in.
    ASSERT_EQ(1u, opened_.size());
    EXPECT_EQ(LV2_PATCH__Get, message(opened_[0]).type);
    EXPECT_EQ(kOrange, light(shot, 0)); // pad 1 is selected
    EXPECT_EQ(kOff, light(shot, 1));
}

TEST_F(PanelUiTest, DragsAndClicksWriteTheirParameterPorts) {
    // Volume of pad 1 at 0.75: the handle's top is 11 pixels down the
    // 45-pixel travel from y = 20; grab it in its middle and raise it 9.
    ASSERT_TRUE(host_.drag(46, 31 + 8, -9));
    std::vector<UiWrite> writes = host_.takeWrites();
    EXPECT_NEAR(1.0f - 2.0f / 45.0f, lastValue(writes, port(kParamPadVolume)), 1e-4);
    for (const UiWrite& w : writes)
        EXPECT_EQ(port(kParamPadVolume), w.port) << "a drag of one fader writes its port only";

    // Alt-clicks return a fader or knob to its default, through the port.
    host_.portValue(port(kParamPadTune + 1), 0.2f);
    host_.portValue(port(kParamVelocity), 0.9f);
    host_.idleFor(100);
    struct AltClick {
        int x;
        int y;
        int32_t parameter;
        float value;
    } altClicks[] = {
        {57 + 48 + 4, 20 + 36 + 8, kParamPadTune + 1, 0.5f}, // tune of pad 2 at 0.2
        {516, 138, kParamVelocity, 0.5f},
        {46, 20 + 2 + 8, kParamPadVolume, 0.75f},
    };
    for (const AltClick& c : altClicks) {
        SCOPED_TRACE(c.parameter);
        host_.idleFor(600); // a modifier press right after the last one may be missed
        ASSERT_TRUE(host_.click(c.x, c.y, "alt"));
        EXPECT_FLOAT_EQ(c.value, lastValue(host_.takeWrites(), port(c.parameter)));
    }

    // The arrows step the selected pad's output port; the pad click that
    // selects pad 2 auditions it.
    ASSERT_TRUE(host_.click(padX(1), padY(1)));
    writes = host_.takeWrites();
    ASSERT_EQ(1u, writes.size());
    const Message audition = message(writes[0]);
    EXPECT_EQ(kAudition, audition.type);
    ASSERT_EQ(1u, audition.properties.size());
    EXPECT_EQ(kPad, audition.properties[0].first);
    EXPECT_EQ(1, audition.properties[0].second);
    ASSERT_TRUE(host_.click(538, 222));
    EXPECT_FLOAT_EQ(0.4f, lastValue(host_.takeWrites(), port(kParamPadOutput + 1)));
    ASSERT_TRUE(host_.click(538, 236));
    EXPECT_FLOAT_EQ(0.0f, lastValue(host_.takeWrites(), port(kParamPadOutput + 1)));
    // The panorama knob edits the selected pad's pan port (0.75 before).
    host_.idleFor(600);
    ASSERT_TRUE(host_.click(516, 304, "alt"));
    EXPECT_FLOAT_EQ(0.5f, lastValue(host_.takeWrites(), port(kParamPadPan + 1)));
}

TEST_F(PanelUiTest, PortEventsMoveTheControlsWithoutWritingBack) {
    // The volume fader of pad 1: its handle (16 rows, opaque) stands at the
    // top for 1 and 45 rows lower for 0.
    const PanelShot top = shownAfter(port(kParamPadVolume), 1.0f);
    const PanelShot bottom = shownAfter(port(kParamPadVolume), 0.0f);
    EXPECT_TRUE(bottom.sameArea(42, 65, top, 42, 20, 8, 16));
    EXPECT_FALSE(top.sameArea(42, 65, top, 42, 20, 8, 16));
    EXPECT_FALSE(bottom.sameArea(42, 20, top, 42, 20, 8, 16));

    // The output display of the selected pad shows for a port event what
    // it shows after the arrow that writes the same value.
    const PanelShot third = shownAfter(port(kParamPadOutput), 0.4f);
    const PanelShot stereo = shownAfter(port(kParamPadOutput), 0.0f);
    EXPECT_FALSE(third.sameArea(498, 221, stereo, 498, 221, 23, 20));
    EXPECT_TRUE(host_.takeWrites().empty()) << "port events are not written back";

    ASSERT_TRUE(host_.click(538, 222));
    EXPECT_FLOAT_EQ(0.4f, lastValue(host_.takeWrites(), port(kParamPadOutput)));
    EXPECT_TRUE(host_.shot().sameArea(498, 221, third, 498, 221, 23, 20));
}

// Whatever a host passes as a port value, the controls show the nearest
// value of the port's range, and a value that is not finite leaves them
// where they were.
TEST_F(PanelUiTest, PortValuesOutsideTheRangeShowAsTheNearestInside) {
    const auto shownWithAll = [&](float value) {
        for (int32_t p = 0; p < kKitParameterCount; ++p)
            host_.portValue(port(p), value);
        host_.idleFor(150);
        return host_.shot();
    };
    const PanelShot low = shownWithAll(0.0f);
    const PanelShot high = shownWithAll(1.0f);
    const PanelShot middle = shownWithAll(0.3f);
    const float infinity = std::numeric_limits<float>::infinity();
    const struct Case {
        float value;
        const PanelShot& shown;
    } cases[] = {
        {1e30f, high},      {1.5f, high},        {-1e30f, low},
        {infinity, middle}, {-infinity, middle}, {std::numeric_limits<float>::quiet_NaN(), middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        shownWithAll(0.3f);
        EXPECT_TRUE(shownWithAll(c.value).sameArea(0, 0, c.shown, 0, 0, 575, 380));
    }
    EXPECT_TRUE(host_.takeWrites().empty()) << "port events are not written back";
}

TEST_F(PanelUiTest, PadClickSelectsAndLightsFollowThePluginsState) {
    ASSERT_TRUE(host_.click(padX(4), padY(4)));
    const std::vector<Message> sent = messages(host_.takeWrites());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kAudition, sent[0].type);
    PanelShot shot = host_.shot();
    EXPECT_EQ(kOrange, light(shot, 4));
    EXPECT_EQ(kOff, light(shot, 0));

    // The plug-in reports pads 5 and 8 sounding, then none.
    struct Case {
        uint32_t lights;
        Light pad4;
        Light pad7;
    } cases[] = {{1u << 4 | 1u << 7, kGreen, kRed}, {0, kOrange, kOff}, {1u << 7, kOrange, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lights);
        host_.portAtom(kNotifyOutPort, forgePanelState(host_.uridMap(), c.lights, false).data());
        host_.idleFor(100);
        shot = host_.shot();
        EXPECT_EQ(c.pad4, light(shot, 4));
        EXPECT_EQ(c.pad7, light(shot, 7));
        EXPECT_EQ(kOff, light(shot, 0));
    }
}

TEST_F(PanelUiTest, LogoSendsTheEchoSwitchAndShowsThePluginsSetting) {
    const PanelShot off = host_.shot();
    ASSERT_TRUE(host_.click(122, 358));
    std::vector<Message> sent = messages(host_.takeWrites());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kEcho, sent[0].type);
    ASSERT_EQ(1u, sent[0].properties.size());
    EXPECT_EQ(kEnabled, sent[0].properties[0].first);
    EXPECT_EQ(1, sent[0].properties[0].second);
    const PanelShot on = host_.shot();
    EXPECT_FALSE(on.sameArea(17, 341, off, 17, 341, 210, 35));

    // The plug-in's report decides: off again, and the next click turns it on.
    host_.portAtom(kNotifyOutPort, forgePanelState(host_.uridMap(), 0, false).data());
    host_.idleFor(100);
    EXPECT_TRUE(host_.shot().sameArea(17, 341, off, 17, 341, 210, 35));
    ASSERT_TRUE(host_.click(122, 358));
    sent = messages(host_.takeWrites());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1, sent[0].properties[0].second);
}

TEST_F(PanelUiTest, LabelsShowTheLoadedKitsNamesInTheirGroupsColours) {
    const PanelShot before = host_.shot();
    const auto colouredPixels = [](const PanelShot& shot, int pad, uint32_t colour) {
        int coloured = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 42; ++x)
                coloured += shot.pixel(labelX(pad) + x, labelY(pad) + y) == colour;
        return coloured;
    };
    // Until the plug-in names them, the labels are empty: no pad is yet
    // known to be without a sound.
    for (int pad = 0; pad < kPadCount; ++pad)
        EXPECT_EQ(colouredPixels(before, pad, kLabelColour), 0) << pad;

    std::vector<std::string> names(kPadCount, "");
    std::vector<int32_t> groups(kPadCount, 0);
    names[0] = "Kick";
    names[1] = "Snare";
    groups[1] = 1;
    names[3] = "Hat";
    groups[3] = 10;
    host_.portAtom(kNotifyOutPort, forgePadLabels(host_.uridMap(), names, groups).data());
    host_.idleFor(150);
    const PanelShot shot = host_.shot();
    struct Case {
        int pad;
        uint32_t colour;
    } cases[] = {
        {0, kLabelColour}, // no group
        {1, 0xFFFF80},     // group 1
        {3, 0xFFFFFF},     // group 10 takes group 2's colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        EXPECT_FALSE(shot.sameArea(labelX(c.pad), labelY(c.pad), before, labelX(c.pad),
                                   labelY(c.pad), 42, 9));
        EXPECT_GT(colouredPixels(shot, c.pad, c.colour), 5);
    }
    EXPECT_FALSE(shot.sameArea(labelX(0), labelY(0), shot, labelX(1), labelY(1), 42, 9));
    // Pads the kit leaves without a sound now say so, all alike.
    EXPECT_GT(colouredPixels(shot, 2, kLabelColour), 5);
    EXPECT_TRUE(shot.sameArea(labelX(2), labelY(2), shot, labelX(17), labelY(17), 42, 9));

    std::string error;
    EXPECT_TRUE(keepArtifact(shot, "lv2-ui-panel.png", &error)) << error;
}

} // namespace
