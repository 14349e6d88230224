// The panel's message readers take whatever a host hands them: complete
// messages are read, and anything cut short, of another type or claiming
// more bytes than it has is refused without a read outside the atom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/forge.h>

#include "PluginMessages.h"
#include "lv2/Lv2Protocol.h"
#include "lv2/PanelMessages.h"

namespace {

using namespace tamo_lv2;

// Checks the panel's message code in both directions: messages the panel sends are taken apart as
// raw atoms, and messages forged as the plug-in's side are given to readPanelState and
// readPadLabels. Each test gets a fresh fixture whose small URID map lives in uris_. SetUp fills
// urids_ through that map before the test body runs, and the forging helpers use the same map, so
// the type numbers agree on both sides. The refusal cases start from well-formed bytes and damage
// one thing at a time.
class MessageFixture : public ::testing::Test {
  protected:
    // An id is the URI's position plus one, so 0 stays free as LV2's "no URID". The first URI gets
    // 1 and gets 1 again when asked for later; a new one is appended, and the new count is its id.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto* uris = static_cast<std::vector<std::string>*>(handle);
        for (size_t i = 0; i < uris->size(); ++i)
            if ((*uris)[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris->push_back(uri);
        return static_cast<LV2_URID>(uris->size());
    }
    void SetUp() override { ASSERT_TRUE(urids_.map(&map_)); }
    std::vector<uint8_t> labels(const std::vector<std::string>& names,
                                const std::vector<int32_t>& groups = {}) {
        return forgePadLabels(&map_, names, groups);
    }
    std::vector<uint8_t> panelState(int32_t lights, bool echo) {
        return forgePanelState(&map_, static_cast<uint32_t>(lights), echo);
    }
    static uint32_t size(const std::vector<uint8_t>& bytes) {
        return static_cast<uint32_t>(bytes.size());
    }

    // Declared before map_, which holds its address as the handle.
    std::vector<std::string> uris_;
    LV2_URID_Map map_{&uris_, mapUri};
    PanelUrids urids_;
};

TEST_F(MessageFixture, SentMessagesCarryTheirTypeAndValue) {
    struct Case {
        PanelMessage message;
        LV2_URID type;
        LV2_URID key;
        // A key of 0 marks a message that must carry no property; its value is not looked at.
        int32_t value;
    } cases[] = {
        {PanelMessage::audition(urids_, 17), urids_.audition, urids_.pad, 17},
        {PanelMessage::echo(urids_, true), urids_.echo, urids_.enabled, 1},
        {PanelMessage::echo(urids_, false), urids_.echo, urids_.enabled, 0},
        {PanelMessage::patchGet(urids_), urids_.patchGet, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_GE(c.message.size(), sizeof(LV2_Atom_Object));
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(c.message.atom());
        EXPECT_EQ(urids_.atomObject, object->atom.type);
        // An atom's size counts only what follows its own 8-byte header, so the header is added to
        // get the whole message.
        EXPECT_EQ(c.message.size(), sizeof(LV2_Atom) + object->atom.size);
        EXPECT_EQ(c.type, object->body.otype);
        const LV2_Atom* value = nullptr;
        if (c.key != 0) {
            // The closing 0 ends the key list; value stays null when the object lacks the key.
            lv2_atom_object_get(object, c.key, &value, 0);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(c.value, reinterpret_cast<const LV2_Atom_Int*>(value)->body);
        } else {
            EXPECT_EQ(sizeof(LV2_Atom_Object_Body), object->atom.size);
        }
    }
}

TEST_F(MessageFixture, ReadsCompleteMessagesAndCutsLongLabels) {
    PanelState state;
    // Bits 0, 4 and 17 are set, so both ends of the 18 pads are covered.
    const std::vector<uint8_t> stateBytes = panelState(0x20011, true);
    ASSERT_TRUE(readPanelState(urids_, stateBytes.data(), size(stateBytes), &state));
    EXPECT_EQ(0x20011u, state.padLights);
    EXPECT_TRUE(state.echo);

    std::vector<std::string> names(kPadCount, "");
    names[0] = "Kick";
    names[17] = std::string(40, 'x'); // longer than a label holds
    const std::vector<uint8_t> labelBytes = labels(names);
    PadLabels read;
    ASSERT_TRUE(readPadLabels(urids_, labelBytes.data(), size(labelBytes), &read));
    EXPECT_STREQ("Kick", read.text[0]);
    EXPECT_STREQ("", read.text[1]);
    // One place of the capacity goes to the terminating zero.
    EXPECT_EQ(std::string(kPadLabelCapacity - 1, 'x'), read.text[17]);
    EXPECT_EQ(0, read.group[0]) << "no groups given";

    // Groups colour the labels when all 18 are there; otherwise none count.
    std::vector<int32_t> groups(kPadCount, 0);
    groups[1] = 3;
    groups[17] = 10;
    struct Case {
        std::vector<int32_t> groups;
        // Zero-based indexes, matching groups[1] and groups[17] above.
        int32_t pad1;
        int32_t pad17;
    } cases[] = {{groups, 3, 10},
                 {std::vector<int32_t>(groups.begin(), groups.end() - 1), 0, 0},
                 {std::vector<int32_t>(kPadCount + 1, 5), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups.size());
        const std::vector<uint8_t> grouped = labels(names, c.groups);
        // The same PadLabels is read into each time, so the zeros expected for 17 and 19 groups
        // also show that the 3 and 10 from the first case are cleared.
        ASSERT_TRUE(readPadLabels(urids_, grouped.data(), size(grouped), &read));
        EXPECT_STREQ("Kick", read.text[0]);
        EXPECT_EQ(c.pad1, read.group[1]);
        EXPECT_EQ(c.pad17, read.group[17]);
    }
    // Each reader takes only its own kind.
    EXPECT_FALSE(readPanelState(urids_, labelBytes.data(), size(labelBytes), &state));
    EXPECT_FALSE(readPadLabels(urids_, stateBytes.data(), size(stateBytes), &read));
}

TEST_F(MessageFixture, RefusesMessagesCutShortOrClaimingMoreThanTheyHold) {
    const std::vector<uint8_t> complete = labels(std::vector<std::string>(kPadCount, "Tom"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Bytes handed to the reader; 0 stands for the whole buffer.
        uint32_t given;
    };
    std::vector<Case> cases;
    cases.push_back({"17 labels", labels(std::vector<std::string>(kPadCount - 1, "Tom")), 0});
    // The object's header still states the full size, 8 bytes more than is given.
    cases.push_back({"cut in the last label", complete, size(complete) - 8});
    cases.push_back({"header only", complete, sizeof(LV2_Atom)});
    {
        // The object claims more bytes than were handed over.
        Case c{"object size beyond the buffer", complete, 0};
        reinterpret_cast<LV2_Atom*>(c.bytes.data())->size += 64;
        cases.push_back(c);
    }
    {
        // The first label claims the whole rest of memory.
        Case c{"label size beyond the tuple", complete, 0};
        // The object header takes 16 bytes, and the property's key, context and tuple header
        // another 16, so the first label's atom starts at byte 32.
        const size_t firstLabel = sizeof(LV2_Atom_Object) + sizeof(LV2_Atom_Property_Body);
        // The object and tuple sizes stay correct, so only a check of the label's own size can
        // refuse this.
        reinterpret_cast<LV2_Atom*>(c.bytes.data() + firstLabel)->size = 0x7FFFFFF0u;
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t given = c.given != 0 ? c.given : size(c.bytes);
        // Only the bytes handed over exist: copy them into a buffer of
        // exactly that size, so that a read beyond shows under a checker.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + given);
        PadLabels read;
        // A marker that would be lost if the reader wrote labels before it had checked the whole
        // message.
        std::strcpy(read.text[0], "kept");
        EXPECT_FALSE(readPadLabels(urids_, exact.data(), given, &read));
        EXPECT_STREQ("kept", read.text[0]) << "a refused message changes nothing";
    }
    PanelState state;
    EXPECT_FALSE(readPanelState(urids_, nullptr, 0, &state));
    const std::vector<uint8_t> stateBytes = panelState(1, true);
    EXPECT_FALSE(readPanelState(urids_, stateBytes.data(), size(stateBytes) - 8, &state));
}

} // namespace
