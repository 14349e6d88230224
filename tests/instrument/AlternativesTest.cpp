// Notes on a set of alternatives: which member plays, in turn or at random,
// reproducibly; and that a set plays, lights and chokes as its leader's pad.
#include <algorithm>
#include <set>

#include "InstrumentFixture.h"
#include "SampleMapWriter.h"

namespace {

using mapfile::AlternativeMode;

constexpr int kRoundRobinKey = 38;
constexpr int kRandomKey = 40;
constexpr int kAloneKey = 36;
constexpr int kMembers = 4;

class AlternativesTest : public InstrumentFixture {
  protected:
    void SetUp() override {
        InstrumentFixture::SetUp();
        // Each member a constant of its own, so that one output value names it.
        for (int m = 1; m <= kMembers; ++m)
            writeSample("m" + std::to_string(m) + ".wav", constant(32, int16_t(1000 * m)));
        writeSample("alone.wav", constant(32, 500));
        std::vector<mapfile::MapRecord> records;
        records.push_back(zone(1, kAloneKey, "alone.wav", 0, AlternativeMode::RoundRobin));
        for (int m = 1; m <= kMembers; ++m)
            records.push_back(zone(2, kRoundRobinKey, "m" + std::to_string(m) + ".wav", 1,
                                   AlternativeMode::RoundRobin));
        for (int m = 1; m <= kMembers; ++m)
            records.push_back(
                zone(3, kRandomKey, "m" + std::to_string(m) + ".wav", 2, AlternativeMode::Random));
        writeMapText(records);
    }

    static mapfile::MapRecord zone(int pad, int key, const std::string& file, int set,
                                   AlternativeMode mode) {
        mapfile::MapRecord r;
        r.pad = pad;
        r.rootKey = r.keyLow = r.keyHigh = key;
        r.name = "P" + std::to_string(pad);
        r.file = file;
        r.set = set;
        r.mode = mode;
        return r;
    }
    void writeMapText(const std::vector<mapfile::MapRecord>& records) {
        folder_.write("GM Real Drumset.txt", mapfile::sampleMapText("test", "Samples", records));
    }
    std::unique_ptr<TestInstrument> loadedInstrument() {
        auto instrument = makeInstrument();
        instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
        EXPECT_GT(instrument->loadedZoneCount(), 0);
        return instrument;
    }
    // One note alone in its block: the value its member puts on bus 1.
    static float hit(DrumInstrument& instrument, int key) {
        send(instrument, {{0x90, uint8_t(key), 100, 0}});
        return render(instrument, 64)[0][0];
    }
};

TEST_F(AlternativesTest, RoundRobinRepeatsEveryFourthHitAndStartsAgainAtEachLoad) {
    auto instrument = loadedInstrument();
    std::vector<float> hits;
    for (int k = 0; k < 2 * kMembers; ++k)
        hits.push_back(hit(*instrument, kRoundRobinKey));
    for (int k = 0; k < kMembers; ++k)
        EXPECT_EQ(hits[size_t(k + kMembers)], hits[size_t(k)]) << k;
    // In map order: the members' values rise.
    for (int k = 1; k < kMembers; ++k)
        EXPECT_GT(hits[size_t(k)], hits[size_t(k - 1)]) << k;

    // The panel's audition plays the pad through the same turn.
    instrument->auditionPad(1);
    EXPECT_NE(render(*instrument, 64)[0][0], 0.0f);
    EXPECT_EQ(hit(*instrument, kRoundRobinKey), hits[1]);

    instrument->loadKitMap("GM Real Drumset.txt");
    EXPECT_EQ(hit(*instrument, kRoundRobinKey), hits[0]);
}

TEST_F(AlternativesTest, RandomPicksRepeatAndOnlyTheSetsOwnNotesDrawThem) {
    std::vector<float> alone;
    {
        auto instrument = loadedInstrument();
        for (int k = 0; k < 16; ++k)
            alone.push_back(hit(*instrument, kRandomKey));
    }
    const std::set<float> distinct(alone.begin(), alone.end());
    EXPECT_GE(distinct.size(), 3u) << "the hits differ";
    EXPECT_LE(distinct.size(), size_t(kMembers));

    // Notes on the round robin and on a zone alone in between, and a reload
    // before: the random hits are the same.
    auto instrument = loadedInstrument();
    hit(*instrument, kRandomKey);
    instrument->loadKitMap("GM Real Drumset.txt");
    for (size_t k = 0; k < alone.size(); ++k) {
        hit(*instrument, kRoundRobinKey);
        hit(*instrument, kAloneKey);
        EXPECT_EQ(hit(*instrument, kRandomKey), alone[k]) << k;
    }
}

TEST_F(AlternativesTest, TheSameNotesRenderAlikeAtAnyBlockLength) {
    // Notes at odd frames on both sets.
    struct Timed {
        int32_t frame;
        int key;
    };
    std::vector<Timed> notes;
    for (int32_t n = 0; n < 40; ++n)
        notes.push_back({n * 97 + (n % 3) * 13, n % 3 == 0 ? kRoundRobinKey : kRandomKey});
    const int32_t total = 4096;
    auto renderAt = [&](int32_t block) {
        auto instrument = loadedInstrument();
        std::vector<float> out;
        for (int32_t at = 0; at < total; at += block) {
            std::vector<Note> events;
            for (const Timed& t : notes)
                if (t.frame >= at && t.frame < at + block)
                    events.push_back({0x90, uint8_t(t.key), 100, t.frame - at});
            send(*instrument, events);
            const Buses buses = render(*instrument, block);
            out.insert(out.end(), buses[0].begin(), buses[0].end());
        }
        return out;
    };
    // Blocks of a few notes each: a block that holds more notes than the
    // voices to start them is another matter.
    const std::vector<float> reference = renderAt(512);
    EXPECT_EQ(renderAt(64), reference);
    const std::vector<float> sevens = renderAt(7);
    EXPECT_EQ(std::vector<float>(sevens.begin(), sevens.begin() + total), reference);
}

TEST_F(AlternativesTest, AMemberPlaysWithItsLeadersPadAndGroup) {
    // The leader on pad 5 in hat group 1 (limit 1); its alternative written
    // for pad 9 in no group, at half the gain.
    mapfile::MapRecord leader = zone(5, 42, "m1.wav", 3, AlternativeMode::RoundRobin);
    leader.group = 1;
    leader.groupLimit = 1;
    mapfile::MapRecord member = zone(9, 42, "m2.wav", 3, AlternativeMode::RoundRobin);
    member.gainLeft = 0.5;
    writeMapText({leader, member});
    auto instrument = loadedInstrument();
    EXPECT_EQ(instrument->padFirstCell(4), 42 * 128 + 1);
    EXPECT_EQ(instrument->padFirstCell(8), -1);

    send(*instrument, {{0x90, 42, 100, 0}});
    render(*instrument, 8);
    send(*instrument, {{0x90, 42, 100, 0}});
    render(*instrument, 8);
    const DrumVoice* second = newestVoice(*instrument);
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->zone()->gainLeft, 0.5);
    EXPECT_NE(second->groupEntry(), nullptr);
    VoiceGroup* group = instrument->voiceGroup(1);
    EXPECT_EQ(group->count(), 2);
    EXPECT_TRUE(group->oldest()->asked) << "the member chokes the leader's note";
    EXPECT_TRUE(instrument->padSounding(4));
    EXPECT_FALSE(instrument->padSounding(8));
}

} // namespace
