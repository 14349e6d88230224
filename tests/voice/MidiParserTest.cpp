// The MIDI byte parser and the event-list feeding, seen through a manager
// whose channel operations only write what they were called with.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "VoiceTestSupport.h"

namespace {

// Overrides the channel operations of VoiceManager so that parsed messages end up as text in log
// and no voice is played. The parsing itself is the base class's own, reached through feedMidiByte
// and processEvents. Entries are joined by "; ", so one string comparison checks the kind, order,
// arguments and number of the calls.
class ParserProbe : public VoiceManager {
  public:
    ParserProbe() : VoiceManager(nullptr) {}

    void noteOn(int16_t c, int16_t k, int16_t v, int32_t d) noexcept override {
        write("on %d %d %d @%d", c, k, v, d);
    }
    void noteOff(int16_t c, int16_t k, int32_t d) noexcept override {
        write("off %d %d @%d", c, k, d);
    }
    void allNotesOff() noexcept override { write("alloff"); }
    void pitchBend(int16_t c, int16_t l, int16_t m) noexcept override {
        write("bend %d %d %d", c, l, m);
    }
    void modulation(int16_t c, int16_t l, int16_t m) noexcept override {
        write("mod %d %d %d", c, l, m);
    }
    void channelVolume(int16_t c, int16_t v) noexcept override { write("vol %d %d", c, v); }
    void channelPan(int16_t c, int16_t v) noexcept override { write("pan %d %d", c, v); }
    void programChange(int16_t c, int16_t p) noexcept override { write("prog %d %d", c, p); }
    void controlChange(int16_t c, int16_t n, int16_t v) noexcept override {
        write("cc %d %d %d", c, n, v);
    }

    std::string log;

  private:
    template <typename... Args> void write(const char* format, Args... args) {
        char line[64];
        // The casts make every argument an int, as %d requires. Output longer than 63 characters
        // would be cut, which these short formats do not reach.
        std::snprintf(line, sizeof line, format, static_cast<int>(args)...);
        if (!log.empty())
            log += "; ";
        log += line;
    }
};

// One byte stream and the log it must produce; an empty string means that no operation may be
// called.
struct ByteCase {
    const char* what;
    std::initializer_list<int32_t> bytes; // the first byte carries delta 7
    const char* expected;
};

// The expected text shows the parser's state. After 0x91 the pairs 62 90 and 60 0 reuse status and
// delta, giving "@7" each time, although their own bytes came with delta 0. In the realtime case
// 0xF8 clears the status too, so the 100 and 1 after it do nothing. In the last case 0x13C is cut
// to 0x3C, which is key 60.
TEST(MidiParserTest, InterpretsByteStreams) {
    const ByteCase cases[] = {
        {"note on", {0x90, 60, 100}, "on 0 60 100 @7"},
        {"note on velocity 0 is a note off", {0x93, 60, 0}, "off 3 60 @7"},
        {"note off ignores its velocity", {0x85, 61, 64}, "off 5 61 @7"},
        {"running status repeats kind, channel and delta",
         {0x91, 60, 100, 62, 90, 60, 0},
         "on 1 60 100 @7; on 1 62 90 @7; off 1 60 @7"},
        {"program change takes one byte, each data byte is one change",
         {0xC3, 5, 6},
         "prog 3 5; prog 3 6"},
        {"channel pressure is ignored", {0xD0, 40, 41}, ""},
        {"polyphonic pressure drops the running status", {0xA0, 60, 70, 62, 1}, ""},
        {"system message drops the running status", {0xF0, 1, 2, 3}, ""},
        {"realtime byte cuts a waiting message", {0x90, 60, 0xF8, 100, 1}, ""},
        {"data without any status is ignored", {60, 100, 61}, ""},
        {"a new status cuts a waiting message", {0x90, 60, 0x80, 62, 0}, "off 0 62 @0"},
        {"pitch bend lsb then msb", {0xE2, 1, 64}, "bend 2 1 64"},
        {"controllers",
         {0xB4, 1, 64, 7, 127, 10, 0, 123, 0, 74, 20},
         "mod 4 0 64; vol 4 127; pan 4 0; alloff; cc 4 74 20"},
        {"only the low eight bits count", {0x190, 0x13C, 0x264}, "on 0 60 100 @7"},
    };
    for (const ByteCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A new probe for each row, so no running status or log text carries over from the row
        // before.
        ParserProbe probe;
        bool first = true;
        for (int32_t byte : row.bytes) {
            // The cut-by-status case feeds its second status with delta 0.
            probe.feedMidiByte(byte, first ? 7 : 0);
            first = false;
        }
        EXPECT_EQ(probe.log, row.expected);
    }
}

// Every event holds three data bytes, but only as many as its status needs may be parsed.
// Otherwise the 0 after 0xC3, 7 would add "prog 3 0" to the log.
TEST(MidiParserTest, EventListFeedsOneMessagePerEvent) {
    ParserProbe probe;
    TestEventList events;
    events.add(0x90, 60, 100, 5);
    events.add(0x90, 61, 100, 9, 2); // not a MIDI event: skipped
    events.add(0xC3, 7, 0, 11);      // the padding byte is no second program change
    events.add(0xD1, 40, 0, 12);
    events.add(0x80, 60, 0, 20);
    probe.processEvents(events.list());
    EXPECT_EQ(probe.log, "on 0 60 100 @5; prog 3 7; off 0 60 @20");
}

// Running status lasts from one event to the next, but the delta does not: the event starting with
// 62 is logged at 40, not at the 3 of the event that set the status. For program changes one data
// byte is enough, so 2, 0, 0 yields a single "prog 2 2".
TEST(MidiParserTest, RunningStatusEventUsesItsOwnDelta) {
    ParserProbe probe;
    TestEventList events;
    events.add(0x91, 60, 100, 3);
    events.add(62, 90, 0, 40); // running status; its third byte is padding
    events.add(64, 80, 0, 50);
    events.add(0xC2, 1, 0, 60);
    events.add(2, 0, 0, 61);
    probe.processEvents(events.list());
    EXPECT_EQ(probe.log, "on 1 60 100 @3; on 1 62 90 @40; on 1 64 80 @50; prog 2 1; prog 2 2");
}

// A null pointer and a list without events must both leave the log empty.
TEST(MidiParserTest, NullAndEmptyListsAreIgnored) {
    ParserProbe probe;
    probe.processEvents(nullptr);
    TestEventList events;
    probe.processEvents(events.list());
    EXPECT_EQ(probe.log, "");
}

} // namespace
