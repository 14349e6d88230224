/*
 * Builds a drum song in memory as a Standard MIDI File of format 1: a track of meter and tempo,
 * then three tracks of notes. The write functions add events to a TrackWriter in whatever order
 * suits the pattern, with positions in absolute ticks. Its chunk method then sorts them, turns
 * ticks into delta times and wraps the bytes as a track chunk. So a track's events must all be
 * added before its chunk is taken, and makeGrooveSong joins the chunks behind the file header.
 */
#include "GrooveSong.h"

#include <algorithm>
#include <string>

#include "GmDrums.h"

namespace groove {

namespace {

// The divisions are whole-numbered, so kTicksPerQuarter must be a multiple of 4 for four
// sixteenths to fill a beat: 480 would give 120, 240 and 1920 ticks.
constexpr int kSixteenth = kTicksPerQuarter / 4;
constexpr int kEighth = kTicksPerQuarter / 2;
constexpr int kBar = kTicksPerQuarter * 4;

// One track's events, written in tick order; note-offs go before anything
// else on the same tick.
class TrackWriter {
  public:
    // Running status changes two things: hit ends notes with a note-on of velocity 0, and chunk
    // leaves out a status byte equal to the one before.
    explicit TrackWriter(bool runningStatus) : runningStatus_(runningStatus) {}

    void meta(int tick, uint8_t type, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> bytes = {0xFF, type};
        appendVariable(&bytes, uint32_t(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        events_.push_back({tick, 1, order_++, bytes});
    }
    void name(const std::string& text) {
        meta(0, 0x03, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The length written after F0 counts the closing F7, which the caller must include: a body of
    // 5 bytes gives F0 05 and then the body.
    void sysex(int tick, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> bytes = {0xF0};
        appendVariable(&bytes, uint32_t(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        events_.push_back({tick, 1, order_++, bytes});
    }
    void control(int tick, uint8_t controller, uint8_t value) {
        events_.push_back({tick, 1, order_++, {uint8_t(0xB0 | kDrumChannel), controller, value}});
    }
    // A hit one sixteenth long.
    void hit(int tick, uint8_t key, uint8_t velocity) {
        // The note-off is added right away although later hits may start before it, so events_ is
        // out of tick order until chunk sorts it. If the same key is hit again on the tick of the
        // note-off, rank 0 puts the note-off first and the new note is not cut.
        events_.push_back({tick, 1, order_++, {uint8_t(0x90 | kDrumChannel), key, velocity}});
        const int off = tick + kSixteenth;
        // MIDI reads a note-on with velocity 0 as a note-off. Using it keeps the status byte the
        // same from hit to hit.
        if (runningStatus_)
            events_.push_back({off, 0, order_++, {uint8_t(0x90 | kDrumChannel), key, 0}});
        else
            events_.push_back({off, 0, order_++, {uint8_t(0x80 | kDrumChannel), key, 64}});
    }

    // The MTrk chunk, ending with end-of-track at `endTick`.
    std::vector<uint8_t> chunk(int endTick) {
        // The sort must be stable: events of equal tick and rank keep the order they were added
        // in, so a track's name stays first and the General MIDI reset precedes the volume.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
        });
        std::vector<uint8_t> body;
        int now = 0;
        uint8_t status = 0;
        for (const Event& event : events_) {
            // Times are stored as distances from the previous event: ticks 0, 120, 120 become 0,
            // 120, 0. A negative distance would wrap to a huge one, which the sort rules out.
            appendVariable(&body, uint32_t(event.tick - now));
            now = event.tick;
            const uint8_t first = event.bytes[0];
            const bool channelMessage = first < 0xF0;
            size_t from = 0;
            if (channelMessage && runningStatus_ && first == status)
                from = 1; // same status as before: data bytes only
            body.insert(body.end(), event.bytes.begin() + long(from), event.bytes.end());
            status = channelMessage ? first : 0; // meta and sysex cancel running status
        }
        // If the last event lies past endTick the distance is held at 0, and the end-of-track
        // follows it at once.
        appendVariable(&body, uint32_t(std::max(0, endTick - now)));
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
        append32(&out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Seven bits per byte, highest group first, with the top bit set on all but the last byte. The
    // groups are gathered lowest first and written backwards: 200 gives 0x48 and 0x01, stored as
    // 81 48. Zero still gives one byte. Four groups hold 28 bits; higher bits are dropped.
    static void appendVariable(std::vector<uint8_t>* bytes, uint32_t value) {
        uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = uint8_t(value & 0x7F);
            value >>= 7;
        } while (value != 0 && count < 4);
        while (count > 0) {
            const uint8_t more = count > 1 ? 0x80 : 0x00;
            bytes->push_back(uint8_t(groups[--count] | more));
        }
    }
    static void append32(std::vector<uint8_t>* bytes, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes->push_back(uint8_t(value >> shift));
    }

  private:
    struct Event {
        int tick;
        int rank; // 0 for note-offs, 1 for everything else
        int order;
        std::vector<uint8_t> bytes;
    };
    bool runningStatus_;
    int order_ = 0;
    std::vector<Event> events_;
};

// Tempo is three bytes, highest first, so values must stay below 2^24: 500000 becomes 07 A1 20.
std::vector<uint8_t> tempoBytes(uint32_t microseconds) {
    return {uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)};
}

// Both count from 0. A bar equal to kBars is the downbeat after the last bar, where the closing
// hits fall.
int at(int bar, int sixteenth) {
    return bar * kBar + sixteenth * kSixteenth;
}

// Kick, snare, side stick and clap. Hard and soft kicks and ghost notes on
// the snare reach both velocity zones.
void writeKickAndSnare(TrackWriter* track) {
    track->name("Kick and snare");
    track->sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}); // "General MIDI on"
    track->control(0, 7, 110);                       // channel volume
    for (int bar = 0; bar < kBars - 1; ++bar) {
        track->hit(at(bar, 0), mapfile::kGmBassDrum1, 124);
        track->hit(at(bar, 6), mapfile::kGmBassDrum1, 52);
        track->hit(at(bar, 8), mapfile::kGmBassDrum1, bar % 2 == 0 ? 110 : 70);
        if (bar % 4 == 3)
            track->hit(at(bar, 11), mapfile::kGmBassDrum1, 45);
        const bool intro = bar < 2;
        // These are sixteenths, beats two and four of the bar; the loop for the last bar counts
        // quarters instead and multiplies by 4.
        for (int beat : {4, 12}) {
            if (intro) {
                track->hit(at(bar, beat), mapfile::kGmSideStick, 96);
            } else {
                track->hit(at(bar, beat), mapfile::kGmAcousticSnare, 118);
                if (bar >= kTempoChangeBar)
                    track->hit(at(bar, beat), mapfile::kGmHandClap, 100);
            }
        }
        if (!intro) { // ghost notes
            track->hit(at(bar, 7), mapfile::kGmAcousticSnare, 30);
            track->hit(at(bar, 10), mapfile::kGmAcousticSnare, 38);
            if (bar % 2 == 1)
                track->hit(at(bar, 15), mapfile::kGmAcousticSnare, 26);
        }
        if (bar == 6)
            track->hit(at(bar, 14), mapfile::kGmElectricSnare, 90);
    }
    // Last bar: four on the floor under the fill, then the closing hit.
    const int last = kBars - 1;
    for (int beat = 0; beat < 4; ++beat)
        track->hit(at(last, beat * 4), mapfile::kGmBassDrum1, uint8_t(beat == 0 ? 127 : 90));
    track->hit(at(last + 1, 0), mapfile::kGmBassDrum1, 127);
    track->hit(at(last + 1, 0), mapfile::kGmAcousticBassDrum, 120);
}

// Hi-hats, ride and cymbals. The open hat on the last eighth of a bar is cut
// by the pedal hat or the closed hat that follows, as a drummer's foot would.
void writeHatsAndCymbals(TrackWriter* track) {
    track->name("Hats and cymbals");
    for (int bar = 0; bar < kBars - 1; ++bar) {
        const bool ride = bar >= 4 && bar < 8;
        for (int eighth = 0; eighth < 8; ++eighth) {
            const int tick = at(bar, eighth * 2);
            const bool accent = eighth % 2 == 0;
            if (ride) {
                // Eighths 0 and 4 get the bell, the other six the ride cymbal.
                const uint8_t cymbal = eighth % 4 == 0 ? mapfile::kGmRideBell
                                                       : (bar == 7 ? mapfile::kGmRideCymbal2
                                                                   : mapfile::kGmRideCymbal1);
                track->hit(tick, cymbal, uint8_t(accent ? 100 : 72));
                if (eighth % 2 == 1)
                    track->hit(tick, mapfile::kGmPedalHiHat, 64);
            } else if (eighth == 7) {
                track->hit(tick, mapfile::kGmOpenHiHat, 96);
            } else if (eighth == 3 && bar % 2 == 1) {
                track->hit(tick, mapfile::kGmOpenHiHat, 80);
                track->hit(tick + kSixteenth, mapfile::kGmClosedHiHat, 70); // cuts it short
            } else {
                track->hit(tick, mapfile::kGmClosedHiHat, uint8_t(accent ? 100 : 60));
            }
        }
        // The pedal hit falls on the tick where the open hat's note-off lies. Before bar 4 it is
        // needed, as the ride takes over there and no closed hat follows.
        if (!ride)
            track->hit(at(bar + 1, 0), mapfile::kGmPedalHiHat, 90); // closes the open hat
    }
    // These come after the loop though their ticks are earlier; chunk sorts them into place.
    track->hit(at(0, 0), mapfile::kGmCrashCymbal1, 115);
    track->hit(at(4, 0), mapfile::kGmCrashCymbal2, 110);
    track->hit(at(6, 8), mapfile::kGmSplashCymbal, 100);
    track->hit(at(8, 0), mapfile::kGmCrashCymbal1, 120);
    track->hit(at(10, 14), mapfile::kGmChineseCymbal, 105);
    track->hit(at(kBars, 0), mapfile::kGmCrashCymbal1, 127);
    track->hit(at(kBars, 0), mapfile::kGmCrashCymbal2, 120);
}

// Toms, tambourine and cowbell: fills at the end of every fourth bar.
void writeTomsAndPercussion(TrackWriter* track) {
    track->name("Toms and percussion");
    const uint8_t fill[] = {mapfile::kGmHighTom, mapfile::kGmHiMidTom,     mapfile::kGmLowMidTom,
                            mapfile::kGmLowTom,  mapfile::kGmHighFloorTom, mapfile::kGmLowFloorTom};
    for (int bar : {3, 7}) {
        // Sixteenths 10 to 15, one tom each, rising from 80 to 120; velocities must not pass 127.
        for (int step = 0; step < 6; ++step)
            track->hit(at(bar, 10 + step), fill[step], uint8_t(80 + step * 8));
    }
    for (int bar = 4; bar < kBars - 1; ++bar) {
        track->hit(at(bar, 4), mapfile::kGmTambourine, 90);
        track->hit(at(bar, 12), mapfile::kGmTambourine, 90);
        track->hit(at(bar, 14), mapfile::kGmTambourine, 50);
    }
    for (int bar = kTempoChangeBar; bar < kTempoChangeBar + 2; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            track->hit(at(bar, beat * 4), mapfile::kGmCowbell, uint8_t(beat == 0 ? 100 : 70));
    // The last bar: every tom down the kit in sixteenths.
    const int last = kBars - 1;
    // Sixteen steps spread over six toms by rounding down: steps 0 to 2 take the first, 3 to 5 the
    // second, 6 and 7 the third, and the same 3, 3, 2 again for the rest.
    for (int step = 0; step < 16; ++step)
        track->hit(at(last, step), fill[step * 6 / 16], uint8_t(70 + step * 3));
}

} // namespace

std::vector<uint8_t> makeGrooveSong() {
    const int endTick = at(kBars, 0) + kBar / 2; // room for the last hit's note-offs

    TrackWriter tempo(false);
    tempo.name("Tamo groove");
    // The denominator is a power of two, so 2 means quarters; then 24 MIDI clocks per click and 8
    // thirty-seconds per quarter.
    tempo.meta(0, 0x58, {4, 2, 24, 8}); // 4/4
    tempo.meta(0, 0x51, tempoBytes(kMicrosecondsPerQuarter));
    // Notes keep their ticks across the change; only the time each tick lasts differs.
    tempo.meta(at(kTempoChangeBar, 0), 0x51, tempoBytes(kLateMicrosecondsPerQuarter));

    TrackWriter kickAndSnare(false);
    writeKickAndSnare(&kickAndSnare);
    TrackWriter hats(true);
    writeHatsAndCymbals(&hats);
    TrackWriter toms(true);
    writeTomsAndPercussion(&toms);

    // Header of 6 bytes: format 1, four tracks, ticks per quarter. The 4 must match the number of
    // tracks joined below.
    std::vector<uint8_t> file = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 1,
                                 0,
                                 4,
                                 uint8_t(kTicksPerQuarter >> 8),
                                 uint8_t(kTicksPerQuarter & 0xFF)};
    // The tempo track goes first, where format 1 expects the tempo map.
    for (TrackWriter* track : {&tempo, &kickAndSnare, &hats, &toms}) {
        const std::vector<uint8_t> chunk = track->chunk(endTick);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

} // namespace groove
