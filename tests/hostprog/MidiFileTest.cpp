/*
 * Parses MIDI files built in memory and checks the merged message list, the end tick or the reason
 * for a refusal. TempoMap is checked first with hand-written tempo changes, then with those of a
 * parsed file, where tempo changes and message ticks share one absolute time line. The
 * table-driven tests make a fresh object for each case and name the case in failures through
 * SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "MidiBytes.h"
#include "MidiFile.h"
#include "TempoMap.h"
#include "groove/GrooveSong.h"

using namespace midibytes;
using tamohost::MidiFile;
using tamohost::MidiMessage;

namespace {

struct Expected {
    uint64_t tick;
    uint16_t track;
    uint8_t status, data1, data2;
};

// Flattens the list to one string, so a single comparison covers count, order and fields, and a
// failure prints both lists whole. Tick 16 on track 0 with bytes 0x99, 36, 100 becomes
// "16:0:153,36,100 ".
std::string describe(const std::vector<MidiMessage>& messages) {
    std::string text;
    for (const MidiMessage& m : messages)
        text += std::to_string(m.tick) + ":" + std::to_string(m.track) + ":" +
                std::to_string(m.status) + "," + std::to_string(m.data1) + "," +
                std::to_string(m.data2) + " ";
    return text;
}

// Must format exactly like the overload above, since the two strings are compared with each other.
std::string describe(const std::vector<Expected>& messages) {
    std::string text;
    for (const Expected& m : messages)
        text += std::to_string(m.tick) + ":" + std::to_string(m.track) + ":" +
                std::to_string(m.status) + "," + std::to_string(m.data1) + "," +
                std::to_string(m.data2) + " ";
    return text;
}

} // namespace

TEST(MidiFileTest, ReadsWellFormedFiles) {
    struct Case {
        const char* name;
        Bytes bytes;
        int format;
        int tracks;
        // Absolute tick, the sum of a track's deltas: 0x10 + 0x60 = 0x70 in the first case.
        uint64_t endTick;
        std::vector<Expected> messages;
    };
    // Deltas hold seven bits a byte, with the top bit set on all but the last: 0x83 0x60 is 3 *
    // 128 + 96 = 480, and 0x81 0x70 is 240. Under running status a message omits its status byte
    // and takes the previous one, which here has to outlast meta and sysex events. A 0x99 message
    // with data2 0 is kept as it is, not turned into 0x89.
    const Case cases[] = {
        {"format 0, explicit status, one-byte program change",
         file(0, 96,
              {Bytes{0x00, 0xC9, 0x05, 0x10, 0x99, 36, 100, 0x60, 0x89, 36, 64} + kEndOfTrack}),
         0,
         1,
         0x70,
         {{0, 0, 0xC9, 5, 0}, {0x10, 0, 0x99, 36, 100}, {0x70, 0, 0x89, 36, 64}}},
        {"running status, also across meta and sysex events",
         file(0, 96,
              {Bytes{0x00, 0x99, 36, 100, 0x00, 38,   90,   0x10, 0xFF, 0x01, 0x02, 'h',
                     'i',  0x00, 42, 70,  0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x08, 36,   0} +
               kEndOfTrack}),
         0,
         1,
         0x18,
         {{0, 0, 0x99, 36, 100},
          {0, 0, 0x99, 38, 90},
          {0x10, 0, 0x99, 42, 70},
          {0x18, 0, 0x99, 36, 0}}},
        {"format 1: tracks merged by tick, file order kept on equal ticks",
         file(1, 480,
              {tempo(600000) + kEndOfTrack,
               Bytes{0x00, 0x99, 36, 100, 0x83, 0x60, 0x99, 38, 100} + kEndOfTrack,
               Bytes{0x00, 0x99, 42, 80, 0x81, 0x70, 42, 80, 0x81, 0x70, 46, 80} + kEndOfTrack}),
         1,
         3,
         480,
         {{0, 1, 0x99, 36, 100},
          {0, 2, 0x99, 42, 80},
          {240, 2, 0x99, 42, 80},
          {480, 1, 0x99, 38, 100},
          {480, 2, 0x99, 46, 80}}},
        {"longer header, foreign chunk skipped, no end-of-track, four-byte delta",
         [] {
             // The header length is 8, so the two bytes past the usual six must be stepped over to
             // find the next chunk.
             Bytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 1, 0, 96, 0xAA, 0xBB};
             // Three bytes of body and no padding: the next chunk starts right after them, and
             // this one does not count as a track.
             append(&bytes, chunk("XFIH", {1, 2, 3}));
             // Four groups of seven one-bits give 0x0FFFFFFF, the largest four-byte delta.
             append(&bytes, track({0xFF, 0xFF, 0xFF, 0x7F, 0x99, 36, 1}));
             return bytes;
         }(),
         1,
         1,
         0x0FFFFFFF,
         {{0x0FFFFFFF, 0, 0x99, 36, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile song;
        std::string error;
        ASSERT_TRUE(song.parse(c.bytes.data(), c.bytes.size(), &error)) << error;
        EXPECT_EQ(song.format(), c.format);
        EXPECT_EQ(song.trackCount(), c.tracks);
        EXPECT_EQ(song.endTick(), c.endTick);
        EXPECT_EQ(describe(song.messages()), describe(c.messages));
    }
}

TEST(MidiFileTest, RejectsBrokenFilesWithAReason) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason; // part of the error text
    };
    const Bytes note = {0x00, 0x99, 36, 100};
    // Cases whose count or length contradicts the content are put together by hand, because file()
    // and chunk() derive both from what they are given. In 0xE728 the top bit marks SMPTE time
    // instead of ticks per quarter.
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "MThd"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0}, "header"},
        {"header length below 6", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, "header"},
        {"format 2", file(2, 96, {note + kEndOfTrack}), "format 2"},
        {"SMPTE division", file(1, 0xE728, {note + kEndOfTrack}), "SMPTE"},
        {"zero division", file(1, 0, {note + kEndOfTrack}), "division"},
        {"no tracks declared", header(1, 0, 96), "no tracks"},
        {"format 0 with two tracks", file(0, 96, {kEndOfTrack, kEndOfTrack}), "format 0"},
        {"fewer tracks than declared", header(1, 2, 96) + track(note + kEndOfTrack), "holds 1"},
        {"chunk length past the end", header(0, 1, 96) + Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0},
         "truncated"},
        {"data byte without status", file(0, 96, {Bytes{0x00, 36, 100} + kEndOfTrack}),
         "without status"},
        {"delta longer than four bytes",
         file(0, 96, {Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x99, 36, 100}}), "delta"},
        {"channel message cut by the track end", file(0, 96, {Bytes{0x00, 0x99, 36}}),
         "truncated channel"},
        {"status byte where data belongs", file(0, 96, {Bytes{0x00, 0x99, 36, 0x90}}), "data byte"},
        {"meta length past the track end", file(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x05, 1, 2}}),
         "meta"},
        {"sysex length past the track end", file(0, 96, {Bytes{0x00, 0xF0, 0x10, 1}}), "sysex"},
        {"real-time byte inside a track", file(0, 96, {Bytes{0x00, 0xF8} + kEndOfTrack}),
         "system message"},
        {"track longer than the tick limit",
         [] {
             Bytes events = {0xFF, 0xFF, 0xFF, 0x7F, 0x99, 36, 100}; // 2^28 - 1 ticks each
             // The repeats rely on running status. Nine deltas add up to 2,415,919,095 ticks;
             // eight would stop at 2,147,483,640, just under 2^31, the limit implied by the
             // largest-tick case of the tempo map test.
             for (int i = 0; i < 8; ++i)
                 append(&events, {0xFF, 0xFF, 0xFF, 0x7F, 36, 100});
             return file(0, 96, {events});
         }(),
         "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile song;
        std::string error;
        EXPECT_FALSE(song.parse(c.bytes.data(), c.bytes.size(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refusal must leave no partial result, even where good events came before the bad one.
        EXPECT_TRUE(song.messages().empty());
    }
}

// Every cut of a real song is refused (the chunk lengths promise more), and
// random damage never crashes the reader.
TEST(MidiFileTest, SurvivesTruncationAndDamage) {
    const Bytes song = groove::makeGrooveSong();
    for (size_t length = 0; length < song.size(); ++length) {
        MidiFile file;
        std::string error;
        ASSERT_FALSE(file.parse(song.data(), length, &error)) << "cut at " << length;
    }
    std::mt19937 random(42); // fixed seed: the same damage on every run
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from the undamaged song, so damage does not pile up and at most four
        // bytes differ.
        Bytes damaged = song;
        for (int hit = 0; hit < 4; ++hit)
            damaged[random() % damaged.size()] = uint8_t(random());
        MidiFile file;
        std::string error;
        // Either outcome is fine, as a hit may write back the same byte; a refusal just has to
        // give a reason.
        if (!file.parse(damaged.data(), damaged.size(), &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(MidiFileTest, LoadReportsMissingFile) {
    MidiFile song;
    std::string error;
    EXPECT_FALSE(song.load("no-such-song.mid", &error));
    EXPECT_NE(error.find("no-such-song.mid"), std::string::npos) << error;
}

// Within one tempo, frames are ticks * microseconds per quarter * rate / (ticks per quarter *
// 1,000,000), and the result is rounded down.
TEST(TempoMapTest, ConvertsTicksToFramesExactly) {
    struct Case {
        const char* name;
        int ticksPerQuarter;
        uint32_t rate;
        std::vector<tamohost::TempoChange> changes;
        uint64_t tick;
        int64_t frame;
    };
    // One tick at 100 BPM is 0.6 / 480 * 44100 = 55.125 frames, so 55; rounding each tick would
    // give 55000 instead of 55125 after 1000 ticks. A change affects only the ticks after it: tick
    // 960 is still 2 * 24000 frames in. In the largest case the product before dividing exceeds 64
    // bits and the result exceeds 2^53, so neither plain 64-bit integers nor doubles are enough.
    const Case cases[] = {
        {"default 120 BPM", 480, 48000, {}, 480, 24000},
        {"100 BPM, fraction rounded down", 480, 44100, {{0, 600000}}, 1, 55},
        {"100 BPM, whole", 480, 44100, {{0, 600000}}, 1000, 55125},
        {"1000 quarters at 100 BPM without drift", 480, 44100, {{0, 600000}}, 480000, 26460000},
        {"before a change", 480, 48000, {{960, 1000000}}, 960, 48000},
        {"after a change", 480, 48000, {{960, 1000000}}, 1440, 96000},
        {"two changes on one tick: the later wins",
         96,
         48000,
         {{0, 250000}, {0, 1000000}},
         96,
         48000},
        {"three segments", 96, 44100, {{96, 250000}, {192, 1000000}}, 288, 22050 + 11025 + 44100},
        {"largest tick and tempo stay exact",
         1,
         768000,
         {{0, 0xFFFFFF}},
         MidiFile::kMaxTicks,
         27670114461296885},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tamohost::TempoMap map(c.ticksPerQuarter, c.changes, c.rate);
        EXPECT_EQ(map.frameAt(c.tick), c.frame);
    }
}

// A tempo change on the tempo track moves the notes of the other tracks.
TEST(TempoMapTest, TempoTrackTimesOtherTracks) {
    // The second tempo event comes 0x60 = 96 ticks, one quarter, later and holds 0x0F4240 =
    // 1,000,000 microseconds. The notes sit on the other track at ticks 96 and 192.
    const Bytes bytes =
        file(1, 96,
             {tempo(500000) + Bytes{0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40} + kEndOfTrack,
              Bytes{0x60, 0x99, 36, 100, 0x60, 0x99, 38, 100} + kEndOfTrack});
    MidiFile song;
    std::string error;
    ASSERT_TRUE(song.parse(bytes.data(), bytes.size(), &error)) << error;
    const tamohost::TempoMap map(song.ticksPerQuarter(), song.tempoChanges(), 44100);
    // Tempo events must not show up as messages; the exact count also guards the indexing below.
    ASSERT_EQ(song.messages().size(), 2u);
    EXPECT_EQ(map.frameAt(song.messages()[0].tick), 22050); // one beat at 120 BPM
    EXPECT_EQ(map.frameAt(song.messages()[1].tick), 66150); // then one at 60 BPM
}
