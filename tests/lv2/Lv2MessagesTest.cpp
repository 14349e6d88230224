// What the plug-in tells the host and its panel on the notify port: pad
// clicks echoed as MIDI notes when echo is on (the note-off its fixed
// distance later, in whichever block that falls), the pad lights while the
// pads sound, and the map, labels and panel state in reply to patch:Get.
#include <gtest/gtest.h>

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Lv2TestHost.h"

namespace {

using lv2test::Instance;
using lv2test::Notice;
using lv2test::WorkerMode;

constexpr uint32_t kBlock = 64; // shorter than the echo's note length
constexpr int64_t kEchoNoteFrames = 100;

LV2_URID uri(const char* text) {
    return lv2test::World::get().map(text);
}

std::vector<Notice> only(const std::vector<Notice>& notices, LV2_URID type) {
    std::vector<Notice> kept;
    for (const Notice& notice : notices)
        if (notice.type == type)
            kept.push_back(notice);
    return kept;
}

TEST(Lv2Messages, PadClicksEchoAsMidiNotesOnlyWithEchoOn) {
    Instance plugin(44100, kBlock, WorkerMode::Threaded);
    plugin.activate();
    plugin.run(kBlock);
    plugin.takeNotices();

    for (const bool echo : {false, true}) {
        plugin.echo(echo);
        for (int block = 0; block < 3; ++block)
            plugin.run(kBlock);
        plugin.takeNotices();
        plugin.audition(3);
        for (int block = 0; block < 5; ++block)
            plugin.run(kBlock);
        const auto notices = plugin.takeNotices();
        const auto midi = only(notices, uri(LV2_MIDI__MidiEvent));
        if (!echo) {
            EXPECT_TRUE(midi.empty());
            continue;
        }
        ASSERT_EQ(midi.size(), 2u);
        EXPECT_EQ(midi[0].midi[0], 0x90);
        EXPECT_EQ(midi[0].midi[2], 96);
        EXPECT_EQ(midi[1].midi[0], 0x80);
        EXPECT_EQ(midi[1].midi[1], midi[0].midi[1]);
        EXPECT_EQ(midi[1].frame - midi[0].frame, kEchoNoteFrames);
    }
}

TEST(Lv2Messages, LightsFollowTheSoundingPadsAndGetAnswersEverything) {
    Instance plugin(44100, kBlock, WorkerMode::Threaded);
    plugin.activate();
    plugin.run(kBlock);
    plugin.takeNotices();

    plugin.audition(5);
    plugin.run(kBlock);
    auto states = only(plugin.takeNotices(), uri(tamo_lv2::kPanelState));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().lights, 1 << 5);
    EXPECT_FALSE(states.back().echo);
    // Dark again once the sound has ended, and nothing while nothing changes.
    for (int block = 0; block < 3000; ++block)
        plugin.run(kBlock);
    states = only(plugin.takeNotices(), uri(tamo_lv2::kPanelState));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.back().lights, 0);

    plugin.echo(true);
    plugin.get();
    plugin.run(kBlock);
    const auto notices = plugin.takeNotices();
    const auto set = only(notices, uri(LV2_PATCH__Set));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].property, uri(tamo_lv2::kSampleMap));
    EXPECT_EQ(set[0].path, lv2test::kitFolder() + "GM Real Drumset.txt");
    const auto labels = only(notices, uri(tamo_lv2::kPadLabels));
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(labels[0].labels.size(), 18u);
    EXPECT_FALSE(labels[0].labels[0].empty());
    // The hi-hats share a voice group, which colours their labels.
    ASSERT_EQ(labels[0].groups.size(), 18u);
    EXPECT_NE(std::count(labels[0].groups.begin(), labels[0].groups.end(), 0), 18);
    states = only(notices, uri(tamo_lv2::kPanelState));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].echo);
    EXPECT_EQ(states[0].lights, 0);
}

} // namespace
