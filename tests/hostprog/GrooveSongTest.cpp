/*
 * Builds the demo song in memory, compares it byte for byte with the committed file, then parses
 * it and tallies the struck notes. The tallies show that the song uses the kit's keys, several
 * tracks and both soft and hard hits.
 */
#include <gtest/gtest.h>

#include <set>

#include "MidiFile.h"
#include "groove/GrooveSong.h"
#include "support/AudioFileImages.h"

// The committed demo song is what the generator writes, and it reaches
// everything the demo is meant to show.
TEST(GrooveSongTest, CommittedSongMatchesGeneratorAndCoversTheKit) {
    const std::vector<uint8_t> song = groove::makeGrooveSong();
    EXPECT_EQ(testfiles::readFileBytes(TAMO_EXAMPLES_DIR "/groove.mid"), song)
        << "examples/groove.mid is stale: regenerate it with tamo-groove";

    tamohost::MidiFile file;
    std::string error;
    ASSERT_TRUE(file.parse(song.data(), song.size(), &error)) << error;
    EXPECT_EQ(file.format(), 1);
    EXPECT_GE(file.trackCount(), 3);
    // Must be fatal, because the next check indexes both entries.
    ASSERT_EQ(file.tempoChanges().size(), 2u);
    EXPECT_NE(file.tempoChanges()[0].microsecondsPerQuarter,
              file.tempoChanges()[1].microsecondsPerQuarter);

    std::set<int> keys;
    std::set<int> tracks;
    int softKicks = 0, hardKicks = 0, softSnares = 0, hardSnares = 0;
    for (const tamohost::MidiMessage& m : file.messages()) {
        // 0x99 is a note-on on channel 10; with velocity 0 it means note-off and is no strike.
        if (m.status != 0x99 || m.data2 == 0)
            continue;
        keys.insert(m.data1);
        tracks.insert(m.track);
        // Velocity 63 still counts as soft, 64 as hard.
        const bool soft = m.data2 < 64;
        if (m.data1 == 36)
            (soft ? softKicks : hardKicks)++;
        if (m.data1 == 38)
            (soft ? softSnares : hardSnares)++;
    }
    for (int key = 35; key <= 59; ++key)
        if (key != 58) { // no vibraslap in the kit
            EXPECT_TRUE(keys.count(key)) << "key " << key << " never struck";
        }
    EXPECT_GE(tracks.size(), 2u);
    EXPECT_GT(softKicks, 0);
    EXPECT_GT(hardKicks, 0);
    EXPECT_GT(softSnares, 0);
    EXPECT_GT(hardSnares, 0);
}
