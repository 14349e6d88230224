/*
 * Writes small sample files into a scratch folder, feeds map texts to the loader and checks the
 * zones it builds, the key and velocity table that points to them, and the place where reading
 * stopped. The fixture owns the table and a recorder: load() resets the recorder, runs the loader
 * and returns its zone count, and the tests then look through cell() and stop(). Field and layout
 * rules run as tables of cases, and sample data is compared with values worked out in the test.
 * Loads within a test share one table, so a load has to clear what the one before it left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Common/AudioFile.h"
#include "Common/FileStream.h"
#include "Common/Limits.h"
#include "Common/RateConverter.h"
#include "platform/Platform.h"
#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"

using namespace testfiles;

namespace {

// Length tells zones apart: kick.wav has 100 frames and snare.aif 50, so frameCount shows which
// file a cell's zone came from.
constexpr int kKickFrames = 100;
constexpr int kStereoFrames = 1000;

// Value i is (i + 1) * scale, so a sample identifies its frame: with scale 100, frame 40 holds
// 4100 and frame 99 holds 10000.
std::vector<int32_t> ramp(int count, int scale) {
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back((i + 1) * scale);
    return values;
}

// Left +v, right -v: after conversion the channels must still mirror.
std::vector<int32_t> mirroredStereo(int frames) {
    std::vector<int32_t> values;
    for (int i = 0; i < frames; ++i) {
        // The peak of 4000000 stays below the 24-bit maximum of 8388607. Rounding comes before the
        // sign change, so each right value is the exact negative of its left one.
        const auto v = static_cast<int32_t>(std::lround(4000000.0 * std::sin(i * 0.05)));
        values.push_back(v);
        values.push_back(-v);
    }
    return values;
}

// Keeps where and why the latest load stopped.
struct StopRecorder : SampleMapObserver {
    void fieldRead(const MapField&) override {}
    void sampleOpened(int32_t, const char*, const AudioFile&) override {}
    void zoneRead(int32_t, const SampleZone&, bool) override {}
    void mapEnded(const MapStop& ended, int32_t) override { stop = ended; }
    MapStop stop;
};

class SampleMapTest : public testing::Test {
  protected:
    // The files cover shapes the loader takes (mono and stereo, 16 and 24 bits, several rates) and
    // shapes it must refuse. The count given to ramp is in values, so the two-channel stereo8.wav
    // has 10 frames.
    SampleMapTest() : table(kKeyMapCells, nullptr) {
        folder.write("Samples/kick.wav", waveFile(1, 16, 44100, ramp(kKickFrames, 100)));
        folder.write("Samples/stereo48.wav", waveFile(2, 24, 48000, mirroredStereo(kStereoFrames)));
        folder.write("Samples/snare.aif", aiffFile(1, 24, 44100.0, ramp(50, 1000)));
        folder.write("Samples/low.wav", waveFile(1, 16, 8000, ramp(80, 10)));
        folder.write("Samples/stereo8.wav", waveFile(2, 8, 44100, ramp(20, 1)));
        folder.write("Samples/mono32.wav", waveFile(1, 32, 44100, ramp(20, 1)));
        folder.write("Samples/empty.wav", waveFile(1, 16, 44100, {}));
        // This is the folder name that remains when the hyphen and the slash are dropped from
        // "Sam-ples/Rock"; a case of MapLayout depends on it.
        folder.write("SamplesRock/kick.wav", waveFile(1, 16, 44100, ramp(10, 1)));
    }
    // The body runs before the members are destroyed, so the table is still there while the zones
    // of the last load are released. This also covers tests that a failed ASSERT ends early.
    ~SampleMapTest() override {
        releaseZones(table.data());
        // The module path is set through a free function and not held by the fixture, so it is
        // reset here to keep it out of later tests.
        platformSetTestModulePath(nullptr);
    }

    int32_t load(const std::string& text, double rate = 44100.0) {
        // One recorder serves all loads of a test; without the reset, a stop left by an earlier
        // case could pass for the result of this one.
        recorder.stop = MapStop{};
        recorder.stop.field = -1; // a load that tells nothing shows
        return loadSampleMapFromText(text.data(), text.size(), folder.modulePath().c_str(),
                                     table.data(), rate, &recorder);
    }
    const MapStop& stop() const { return recorder.stop; }
    // Each key owns a row of 128 velocities: key 36 at velocity 1 is cell 36 * 128 + 1 = 4609.
    SampleZone* cell(int key, int velocity) const { return table[key * 128 + velocity]; }

    // The zone holds exactly the cells of its rectangle.
    void expectRectangle(const SampleZone* zone) const {
        // Valid only for a zone that no later zone has partly overwritten, because overwritten
        // cells no longer point to it.
        int held = 0;
        for (int i = 0; i < kKeyMapCells; ++i)
            held += table[i] == zone;
        const int area =
            (zone->keyHigh - zone->keyLow + 1) * (zone->velocityHigh - zone->velocityLow + 1);
        // Keys 35 to 36 with velocities 1 to 127 must give 2 * 127 = 254 cells. The count alone
        // would accept cells in the wrong place, so the two opposite corners are checked as well.
        EXPECT_EQ(held, area);
        EXPECT_EQ(cell(zone->keyLow, zone->velocityLow), zone);
        EXPECT_EQ(cell(zone->keyHigh, zone->velocityHigh), zone);
    }

    ScratchFolder folder;
    std::vector<SampleZone*> table;
    StopRecorder recorder;
};

// What the first zone of a map should hold.
struct Expected {
    int32_t zones = 2; // with the plain record that follows
    int32_t pad = 0, startFrame = 0, frames = kKickFrames, group = 0, groupLimit = 0;
    int rootKey = 36, keyLow = 35, keyHigh = 36, velocityLow = 1, velocityHigh = 127;
    double gainLeft = 1.0, gainRight = 1.0;
    bool stereo = false;
    std::string name = "Kick";
    // Where the map stopped: by default at its end, after the second record.
    MapFailure stop = MapFailure::None;
    // Zones count from 0 and fields from 1. After two good records the reader stands at the first
    // field of a third, hence zone 2, field 1; a stop in the map's header has zone -1.
    int32_t stopZone = 2, stopField = 1;
    AudioFileFailure sample = AudioFileFailure::None;
    std::string textAtStop; // how the text goes on at the field that stopped it
};

// The first record ends the map at `field`, for `reason`; the text there
// begins with `at`.
std::function<void(Expected&)> endsAt(int32_t field, MapFailure reason, const char* at,
                                      AudioFileFailure sample = AudioFileFailure::None) {
    // Captures by copy, because the returned function runs after endsAt has returned. Only the
    // pointer `at` is copied, so the text must outlive the case; the callers pass string literals.
    return [=](Expected& e) {
        e.zones = 0;
        e.stop = reason;
        e.stopZone = 0;
        e.stopField = field;
        e.sample = sample;
        e.textAtStop = at;
    };
}

// edit changes a default record and expect changes a default Expected, so a case states only what
// differs from the plain record.
struct ZoneCase {
    const char* what;
    std::function<void(MapRecord&)> edit;
    std::function<void(Expected&)> expect;
};

// Two kinds of rule are covered: a value that is replaced by a usable one while the record still
// loads, and a value that ends the map at its field. In the second kind nothing is loaded, not
// even the good record that follows.
TEST_F(SampleMapTest, ZoneFieldRules) {
    // Thirty characters is the longest name accepted. Some cases capture this string by reference,
    // so it has to be declared before them.
    const std::string name30(30, 'n');
    const ZoneCase cases[] = {
        {"plain record", [](MapRecord&) {}, [](Expected&) {}},
        {"root outside the key range",
         [](MapRecord& r) {
             r.root = "40";
             r.keyLow = "41";
             r.keyHigh = "45";
         },
         [](Expected& e) {
             // The root lies below the given range of 41 to 45, so both ends collapse onto it and
             // the zone covers key 40 alone.
             e.rootKey = 40;
             e.keyLow = 40;
             e.keyHigh = 40;
         }},
        {"key high above 127",
         [](MapRecord& r) {
             r.root = "60";
             r.keyLow = "50";
             r.keyHigh = "200";
         },
         [](Expected& e) {
             e.rootKey = 60;
             e.keyLow = 50;
             e.keyHigh = 127;
         }},
        {"key low 0", [](MapRecord& r) { r.keyLow = "0"; }, [](Expected& e) { e.keyLow = 36; }},
        {"velocities kept",
         [](MapRecord& r) {
             r.velocityLow = "20";
             r.velocityHigh = "90";
         },
         [](Expected& e) {
             e.velocityLow = 20;
             e.velocityHigh = 90;
         }},
        {"velocity low 0",
         [](MapRecord& r) {
             // A velocity outside 1 to 127 discards the pair, not just the bad half: the valid 90
             // is lost too and the zone gets the default 1 to 127. The crossed pair further down
             // is treated the same way.
             r.velocityLow = "0";
             r.velocityHigh = "90";
         },
         [](Expected&) {}},
        {"velocity high 128",
         [](MapRecord& r) {
             r.velocityLow = "20";
             r.velocityHigh = "128";
         },
         [](Expected&) {}},
        {"velocities crossed",
         [](MapRecord& r) {
             r.velocityLow = "90";
             r.velocityHigh = "20";
         },
         [](Expected&) {}},
        {"gains kept",
         [](MapRecord& r) {
             r.gainLeft = "0.5";
             r.gainRight = "7.99";
         },
         [](Expected& e) {
             e.gainLeft = 0.5;
             // The zone's gain is compared exactly, so the expected value must carry float
             // rounding: 7.99f widened to double differs from 7.99. The 0.5 above is exact in both
             // types.
             e.gainRight = 7.99f;
         }},
        {"gains 8.0 and 0.0",
         [](MapRecord& r) {
             // Both values lie just outside the accepted range, so each gain falls back to 1.0,
             // while 7.99 in the case before is kept.
             r.gainLeft = "8.0";
             r.gainRight = "0.0";
         },
         [](Expected&) {}},
        // The hyphen ends the field: "2" becomes gain right and every later
        // field moves by one, so the next record's pad reads this limit.
        {"negative gain shifts the fields",
         [](MapRecord& r) {
             r.gainLeft = "-2";
             r.group = "3";
         },
         [](Expected& e) {
             e.zones = 1;
             e.gainRight = 2.0;
             e.group = 10;
             // The text "3" was written as the group but is read one place later, as the limit.
             e.groupLimit = 3;
             e.stop = MapFailure::PadBelowOne;
             // The first record still counts as a zone. The stop belongs to the record after it,
             // whose number is 1.
             e.stopZone = 1;
         }},
        {"pad 19", [](MapRecord& r) { r.pad = "19"; }, [](Expected& e) { e.pad = 18; }},
        {"ten-digit pad", [](MapRecord& r) { r.pad = "9999999999"; },
         [](Expected& e) { e.pad = 2147483646; }},
        {"group and limit",
         [](MapRecord& r) {
             // Group and limit are both kept as written; the next case shows that unreadable text
             // in them leaves 0 and does not end the map.
             r.group = "5";
             r.limit = "3";
         },
         [](Expected& e) {
             e.group = 5;
             e.groupLimit = 3;
         }},
        {"group and limit unreadable",
         [](MapRecord& r) {
             r.group = "x";
             r.limit = "";
         },
         [](Expected&) {}},
        {"length out of range has no effect", [](MapRecord& r) { r.length = "2000000000"; },
         [](Expected&) {}},
        {"name of 30 characters", [&](MapRecord& r) { r.name = name30; },
         [&](Expected& e) { e.name = name30; }},
        {"start frame", [](MapRecord& r) { r.start = "40"; },
         [](Expected& e) {
             // The frame count is what remains after the start: 100 - 40 = 60.
             e.startFrame = 40;
             e.frames = kKickFrames - 40;
         }},
        {"24-bit AIFF", [](MapRecord& r) { r.file = "snare.aif"; },
         [](Expected& e) { e.frames = 50; }},
        {"8 kHz stays at its own rate", [](MapRecord& r) { r.file = "low.wav"; },
         [](Expected& e) { e.frames = 80; }},
        {"stereo 48 kHz at 44.1 kHz", [](MapRecord& r) { r.file = "stereo48.wav"; },
         [](Expected& e) {
             // 1000 frames * 44100 / 48000 = 918.75, and only whole frames are kept.
             e.frames = 918;
             e.stereo = true;
         }},
        {"pad 0 ends the map", [](MapRecord& r) { r.pad = "0"; },
         endsAt(1, MapFailure::PadBelowOne, "0,")},
        {"negative start ends the map", [](MapRecord& r) { r.start = "-1"; },
         endsAt(2, MapFailure::NotANumber, "-1,")},
        {"eleven-digit start ends the map", [](MapRecord& r) { r.start = "12345678901"; },
         endsAt(2, MapFailure::NotANumber, "12345678901,")},
        {"start at the end of the data", [](MapRecord& r) { r.start = "100"; },
         endsAt(6, MapFailure::NoFrames, "kick.wav,")},
        {"root key 0", [](MapRecord& r) { r.root = "0"; },
         endsAt(4, MapFailure::RootKeyOutOfRange, "0,")},
        {"root key 128", [](MapRecord& r) { r.root = "128"; },
         endsAt(4, MapFailure::RootKeyOutOfRange, "128,")},
        {"empty name", [](MapRecord& r) { r.name = "--"; },
         endsAt(5, MapFailure::EmptyName, "--,")},
        {"name of 31 characters", [&](MapRecord& r) { r.name = name30 + "k"; },
         endsAt(6, MapFailure::SampleRefused, "k,kick.wav,", AudioFileFailure::CannotOpen)},
        {"missing sample", [](MapRecord& r) { r.file = "none.wav"; },
         endsAt(6, MapFailure::SampleRefused, "none.wav,", AudioFileFailure::CannotOpen)},
        {"sample without frames", [](MapRecord& r) { r.file = "empty.wav"; },
         endsAt(6, MapFailure::NoFrames, "empty.wav,")},
        {"stereo 8-bit", [](MapRecord& r) { r.file = "stereo8.wav"; },
         endsAt(6, MapFailure::SampleRefused, "stereo8.wav,", AudioFileFailure::EightBit)},
        {"mono 32-bit", [](MapRecord& r) { r.file = "mono32.wav"; },
         endsAt(6, MapFailure::SampleRefused, "mono32.wav,", AudioFileFailure::UnsupportedBits)},
    };
    // The cases share the fixture's table, so each one also shows that the zones of the case
    // before are gone.
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapRecord record;
        c.edit(record);
        Expected e;
        c.expect(e);
        // A second, plain record shows where the map ended.
        MapRecord second;
        // Key 20 lies outside the ranges the cases use, so this zone cannot overwrite cells of the
        // first one and upset expectRectangle.
        second.root = second.keyLow = second.keyHigh = "20";
        const std::string text = sampleMapText({record, second});
        const int32_t zones = load(text);
        const SampleZone* zone = cell(e.keyLow, e.velocityLow);
        EXPECT_EQ(stop().reason, e.stop) << mapFailureText(stop().reason);
        EXPECT_EQ(stop().zone, e.stopZone);
        EXPECT_EQ(stop().field, e.stopField);
        EXPECT_EQ(stop().sample, e.sample) << audioFileFailureText(stop().sample);
        if (!e.textAtStop.empty()) {
            // The offset must point at the start of the refused field. With a 31-character name,
            // the first 30 are taken as the name and the left-over "k" is read as the file name,
            // so the text there is "k,kick.wav,".
            EXPECT_EQ(text.substr(size_t(stop().offset), e.textAtStop.size()), e.textAtStop);
        }
        if (e.zones == 0) {
            EXPECT_EQ(zones, 0);
            // A map that fails in its first record must leave no zone in any cell.
            EXPECT_EQ(std::count(table.begin(), table.end(), nullptr), kKeyMapCells);
            continue;
        }
        EXPECT_EQ(zones, e.zones);
        // ASSERT and not EXPECT, because the checks below read through the pointer.
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->pad, e.pad);
        EXPECT_EQ(zone->startFrame, e.startFrame);
        EXPECT_EQ(zone->frameCount, e.frames);
        EXPECT_EQ(zone->group, e.group);
        EXPECT_EQ(zone->groupLimit, e.groupLimit);
        EXPECT_EQ(zone->rootKey, e.rootKey);
        EXPECT_EQ(zone->keyLow, e.keyLow);
        EXPECT_EQ(zone->keyHigh, e.keyHigh);
        EXPECT_EQ(zone->velocityLow, e.velocityLow);
        EXPECT_EQ(zone->velocityHigh, e.velocityHigh);
        EXPECT_EQ(zone->gainLeft, e.gainLeft);
        EXPECT_EQ(zone->gainRight, e.gainRight);
        EXPECT_EQ(zone->stereo, e.stereo);
        EXPECT_EQ(zone->name, e.name);
        ASSERT_NE(zone->samples, nullptr);
        expectRectangle(zone);
        // Key 0 and velocity 0 have cells in the table, but a zone must not reach them.
        EXPECT_EQ(cell(e.keyLow, 0), nullptr);
        EXPECT_EQ(cell(0, e.velocityLow), nullptr);
    }
}

TEST_F(SampleMapTest, SampleDataArrivesAtTheHostRate) {
    // The three records use keys 36, 50 and 60, so no zone hides another and each can be read at
    // velocity 1.
    MapRecord kick;
    kick.start = "40";
    MapRecord stereo;
    stereo.file = "stereo48.wav";
    stereo.root = stereo.keyLow = stereo.keyHigh = "50";
    MapRecord low;
    low.file = "low.wav";
    low.root = low.keyLow = low.keyHigh = "60";
    ASSERT_EQ(load(sampleMapText({kick, stereo, low})), 3);

    const SampleZone* k = cell(36, 1);
    // 16-bit values are scaled by 1 / 32766. Frame 40 of the ramp is 4100, about 0.1251; the
    // product is formed in double and narrowed once, so exact equality is expected.
    EXPECT_EQ(k->samples[0], static_cast<float>(41 * 100 * (1.0 / 32766.0))); // frame 40
    EXPECT_EQ(k->samples[k->frameCount - 1], static_cast<float>(10000 * (1.0 / 32766.0)));

    const SampleZone* s = cell(50, 1);
    ASSERT_EQ(s->frameCount, 918);
    EXPECT_EQ(s->samples[0], 0.0f); // sin(0)
    // Both channels pass through the same arithmetic, so the mirror must survive exactly. Mixed-up
    // channels or an uneven treatment of them would break it.
    for (int i = 0; i < s->frameCount; ++i)
        ASSERT_EQ(s->samples[2 * i + 1], -s->samples[2 * i]) << i;
    // Frame 100 of the output lies at input position 100 * 48000 / 44100.
    const double p = 100 * (48000.0 / 44100.0);
    // p is about 108.84, so the result mixes input frame 108 with weight 0.16 and frame 109 with
    // weight 0.84, which is linear interpolation.
    const double expected = std::sin(std::floor(p) * 0.05) * (1 - (p - std::floor(p))) +
                            std::sin((std::floor(p) + 1) * 0.05) * (p - std::floor(p));
    // Samples are interleaved, so index 200 is the left value of frame 100. The tolerance is
    // needed because the file holds rounded 24-bit integers while the expected value uses the
    // unrounded sine.
    EXPECT_NEAR(s->samples[200], 4000000.0 / 8388607.0 * expected, 1e-6);

    const SampleZone* l = cell(60, 1);
    EXPECT_EQ(l->frameCount, 80);
    // The file's last value, 80 * 10 = 800, arrives as the last sample, so the 8 kHz data was not
    // resampled.
    EXPECT_EQ(l->samples[79], static_cast<float>(800 * (1.0 / 32766.0)));
}

// Files at other rates are converted block by block as they are read: each
// zone must hold bit for bit what converting its whole signal at once gives,
// over many blocks, mono and stereo, from a start frame; a single frame that
// down-sampling turns into none stays as it is.
TEST_F(SampleMapTest, ConvertedZonesMatchTheWholeSignalConverted) {
    // Three full blocks and 77 frames more, so the conversion has to carry its state across block
    // edges and finish on a partial block.
    std::vector<int32_t> mono(3 * kReadBlockFrames + 77), stereo(2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int32_t>(std::lround(30000.0 * std::sin(i * 0.013)));
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int32_t>(std::lround(8000000.0 * std::cos(i * 0.007)));
    struct Case {
        const char* file;
        Bytes bytes;
        int32_t channels;
        int32_t start;
    } cases[] = {
        {"mono48.wav", waveFile(1, 16, 48000, mono), 1, 0},
        {"mono22.aif", aiffFile(1, 16, 22050.0, mono), 1, 5},
        {"stereo96.wav", waveFile(2, 24, 96000, stereo), 2, 3},
        {"one48.wav", waveFile(1, 16, 48000, {1234}), 1, 0},
        {"one22.wav", waveFile(1, 16, 22050, {1234}), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.write(std::string("Samples/") + c.file, c.bytes);
        AudioFile file(path.c_str());
        ASSERT_TRUE(file.open(FileStream::kModeRead));
        // The reference conversion has to begin at the same frame as the zone: interpolating from
        // frame 0 and cutting afterwards would give other positions.
        file.seekFrame(c.start);
        const int32_t frames = file.frameCount() - c.start;
        std::vector<float> input(static_cast<size_t>(frames) * c.channels);
        ASSERT_EQ(file.readFrames(frames, input.data()), frames);
        RateConverter converter;
        converter.setRates(file.sampleRate(), 44100.0);
        // Sized for the largest possible output and cut to the real count further down, before the
        // comparison.
        std::vector<float> expected(static_cast<size_t>(converter.maxOutput(frames)) * c.channels);
        const auto capacity = static_cast<int32_t>(converter.maxOutput(frames));
        int32_t count =
            c.channels == 2
                ? converter.processStereo(input.data(), expected.data(), frames, capacity)
                : converter.process(input.data(), expected.data(), frames, capacity);
        // One frame at 48 kHz gives 44100 / 48000 = 0.92 of a frame, so no output. The zone is
        // then expected to hold the unconverted input.
        if (count == 0) { // kept at the file's rate
            expected = input;
            count = frames;
        }
        expected.resize(static_cast<size_t>(count) * c.channels);

        MapRecord record;
        record.file = c.file;
        record.start = std::to_string(c.start);
        ASSERT_EQ(load(sampleMapText({record})), 1);
        const SampleZone* zone = cell(36, 1);
        // A wrong length ends the test here, before the comparison reads count frames from the
        // zone.
        ASSERT_EQ(zone->frameCount, count);
        EXPECT_EQ(zone->stereo, c.channels == 2);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), zone->samples));
    }
}

TEST_F(SampleMapTest, MapLayout) {
    MapRecord plain;
    const std::string record = plain.text();
    std::string spread;
    for (char c : record) {
        // Puts a line break, a tab and a space after each comma. Blanks there are skipped, while a
        // blank before a comma belongs to the field, as the case "blank after the header" shows.
        spread += c;
        if (c == ',')
            spread += "\r\n\t ";
    }
    // A header has four fields: the fixed text, a free text, the sample folder and another free
    // text. A field counts only once its comma is read, so "mox samples,a,Samples" stops at field
    // 3. A missing folder is noticed only when the first sample is opened, at zone 0, field 6. A
    // record is complete enough once its sample is read, even if the fields after it are missing.
    struct Case {
        const char* what;
        std::string text;
        int32_t zones;
        MapFailure stop;
        int32_t stopZone, stopField;
    } cases[] = {
        {"plain", sampleMapText({plain}), 1, MapFailure::None, 1, 1},
        {"blanks before the header", "   mox samples,a,Samples,b," + record, 1, MapFailure::None, 1,
         1},
        {"fields spread over lines", "\r\nmox samples,\r\n\r\na,\r\n\tSamples,\r\nb,\r\n" + spread,
         1, MapFailure::None, 1, 1},
        {"blank after the header", "mox samples ,a,Samples,b," + record, 0,
         MapFailure::NotASampleMap, -1, 1},
        {"other header", "mox sample,a,Samples,b," + record, 0, MapFailure::NotASampleMap, -1, 1},
        {"empty free text", "mox samples,,Samples,b," + record, 0, MapFailure::EmptyHeaderField, -1,
         2},
        {"empty second free text", "mox samples,a,Samples,," + record, 0,
         MapFailure::EmptyHeaderField, -1, 4},
        {"header cut short", "mox samples,a,Samples", 0, MapFailure::TextEnded, -1, 3},
        {"hyphen and slash dropped from the folder", "mox samples,a,Sam-ples/Rock,b," + record, 1,
         MapFailure::None, 1, 1},
        {"relative folder missing", "mox samples,a,Nowhere,b," + record, 0,
         MapFailure::SampleRefused, 0, 6},
        {"absolute folder", "mox samples,a," + folder.absoluteMapFolder() + "\\Samples,b," + record,
         1, MapFailure::None, 1, 1},
        {"record cut in its name keeps earlier zones", sampleMapText({plain}) + "1,0,0,40,Snar", 1,
         MapFailure::TextEnded, 1, 5},
        {"record cut after its sample still counts",
         sampleMapText({plain}) + "1,0,0,40,Snare,kick.wav,1,", 2, MapFailure::None, 2, 1},
        {"empty", "", 0, MapFailure::TextEnded, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.text), c.zones);
        EXPECT_EQ(stop().reason, c.stop) << mapFailureText(stop().reason);
        EXPECT_EQ(stop().zone, c.stopZone);
        EXPECT_EQ(stop().field, c.stopField);
    }
}

TEST_F(SampleMapTest, LaterZonesWinTheirCells) {
    MapRecord wide;
    wide.keyLow = "30";
    wide.keyHigh = "40";
    MapRecord narrow;
    narrow.file = "snare.aif";
    narrow.root = narrow.keyLow = narrow.keyHigh = "36";
    narrow.velocityLow = "64";
    MapRecord hidden;
    hidden.root = narrow.root;
    hidden.keyLow = hidden.keyHigh = "36";
    hidden.velocityLow = "64";
    // hidden is entered first and fully covered by narrow.
    ASSERT_EQ(load(sampleMapText({wide, hidden, narrow})), 3);
    EXPECT_EQ(cell(36, 63)->frameCount, kKickFrames);
    // hidden plays the 100-frame kick.wav, so a length of 50 proves that narrow, entered last,
    // owns the cell.
    EXPECT_EQ(cell(36, 64)->frameCount, 50);
    EXPECT_EQ(cell(36, 127), cell(36, 64));
    // Around narrow the wide zone is untouched: key 35 at full velocity and key 36 just below
    // velocity 64 share the same zone.
    EXPECT_EQ(cell(35, 127), cell(36, 63));

    // A second load replaces everything (the previous zones are released).
    MapRecord other;
    other.root = other.keyLow = other.keyHigh = "70";
    ASSERT_EQ(load(sampleMapText({other})), 1);
    EXPECT_EQ(cell(36, 64), nullptr);
    EXPECT_NE(cell(70, 1), nullptr);
    // A load that fails in the header must empty the table too, instead of leaving the earlier map
    // playable.
    EXPECT_EQ(load("nonsense"), 0);
    EXPECT_EQ(std::count(table.begin(), table.end(), nullptr), kKeyMapCells);
}

TEST_F(SampleMapTest, LoadsTheMapBesideTheModule) {
    folder.write("Kit One.txt", sampleMapText({MapRecord{}}));
    // Only the folder part of this path matters, and no such module is written. The map and its
    // relative sample folder are both found in that folder.
    const std::string module = folder.modulePath() + "\\Tamo.dll";
    platformSetTestModulePath(module.c_str());
    EXPECT_EQ(loadSampleMap("Kit One.txt", table.data(), 44100.0), 1);
    EXPECT_NE(cell(36, 100), nullptr);
    EXPECT_EQ(loadSampleMap("Missing.txt", table.data(), 44100.0, &recorder), 0);
    EXPECT_EQ(recorder.stop.reason, MapFailure::CannotOpenMap);
    // Failing to open the map file still clears the zones of the successful load before it.
    EXPECT_EQ(cell(36, 100), nullptr);
    // A null map name and a null table are each refused with 0, here without an observer.
    EXPECT_EQ(loadSampleMap(nullptr, table.data(), 44100.0), 0);
    EXPECT_EQ(loadSampleMap("Kit One.txt", nullptr, 44100.0), 0);
}

TEST_F(SampleMapTest, OverlongPathsFailCleanly) {
    // Module folder plus sample folder plus file name beyond the path limit.
    const std::string longFolder = folder.modulePath() + "\\" + std::string(2000, 'd');
    const std::string text = sampleMapText({MapRecord{}}, std::string(200, 'e'));
    // Called directly because load() passes the fixture's own module folder, which is short enough
    // to work.
    EXPECT_EQ(loadSampleMapFromText(text.data(), text.size(), longFolder.c_str(), table.data(),
                                    44100.0, &recorder),
              0);
    EXPECT_EQ(recorder.stop.reason, MapFailure::SampleFolderTooLong);
    // The folder comes from the header, but its length is reported at the file name field, where
    // the sample's path is put together.
    EXPECT_EQ(recorder.stop.field, 6);
    EXPECT_EQ(loadSampleMapFromText(text.data(), text.size(), nullptr, table.data(), 44100.0), 0);

    // A module path the hook takes, too long to have a map name joined.
    const std::string module = std::string(2030, 'm') + "\\Tamo.dll";
    platformSetTestModulePath(module.c_str());
    EXPECT_EQ(loadSampleMap("A long kit name.txt", table.data(), 44100.0, &recorder), 0);
    EXPECT_EQ(recorder.stop.reason, MapFailure::MapPathTooLong);
}

// releaseZones takes over both the zones and their sample arrays, so this test deletes nothing.
// Releasing a zone twice would appear as a heap error and not as a failed expectation.
TEST(ReleaseZonesTest, EachDistinctZoneOnceAndEveryCellEmptied) {
    std::vector<SampleZone*> table(kKeyMapCells, nullptr);
    auto* shared = new SampleZone;
    shared->samples = new float[8];
    auto* single = new SampleZone;
    for (int velocity = 1; velocity < 128; ++velocity)
        table[36 * 128 + velocity] = shared;
    // A second, separate run of the same zone: comparing each cell only with the one before it
    // would release shared again here.
    table[kKeyMapCells - 1] = shared;
    table[5] = single;
    releaseZones(table.data());
    EXPECT_EQ(std::count(table.begin(), table.end(), nullptr), kKeyMapCells);
    releaseZones(table.data()); // an empty table stays empty
    releaseZones(nullptr);
}

} // namespace
