// Which map a kit loads and when: resume, the reload timer, renames, rates,
// the fallback map, and what a load derives (pad cells, group limits).
#include <cstring>

#include "InstrumentFixture.h"

namespace {

// Drives the loading of maps by resume and by idle calls under a test clock, and reads the outcome
// from the loaded map's name, its zones and the number of directory requests. A program change, a
// rename or a new sample rate marks a reload as pending; a resume carries it out at once, while
// idle calls first arm a timer and load once a second has passed. The three maps written in SetUp
// use root keys 36, 38 and 40, so the zone of pad 1 also tells which was loaded. The last test
// leaves the opcodes aside and swaps kits on the engine directly.
class KitLoadingTest : public InstrumentFixture {
  protected:
    void SetUp() override {
        InstrumentFixture::SetUp();
        writeSample("a.wav", constant(64, 1000));
        writeMap("GM Real Drumset.txt", {{1, 36, "Real", "a.wav", 1, 127, 36, 36}});
        writeMap("GM Jazz Drumset.txt", {{1, 38, "Jazz", "a.wav", 1, 127, 38, 38}});
        writeMap("Drums.smps", {{1, 40, "Fallback", "a.wav", 1, 127, 40, 40}});
    }
    // Counts map files tried, not kits loaded: the directory is asked for once per attempt, so a
    // missing map followed by the fallback adds two.
    static int loads() { return RequestRecorder::count(kHostDirectory); }
    // Moving the clock does nothing by itself. The timer is armed and checked inside this call, so
    // the tests call it once to arm and again after advancing the clock.
    static void idle(DrumInstrument& instrument) {
        instrument.dispatch(kOpIdle, 0, 0, nullptr, 0.0f);
    }
};

TEST_F(KitLoadingTest, ResumeAsksTheHostThenLoads) {
    auto instrument = makeInstrument();
    // A new instrument has loaded nothing but already has a reload pending, which the first resume
    // then fulfils.
    EXPECT_EQ(loads(), 0);
    EXPECT_TRUE(instrument->isReloadPending());
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    std::vector<int32_t> order;
    for (const auto& r : RequestRecorder::requests())
        order.push_back(r.request);
    // The order matters as well as the number: events are asked for with value 1, then idle time,
    // and the directory comes last, when the load begins.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], kHostWantEvents);
    EXPECT_EQ(RequestRecorder::requests()[0].value, 1);
    EXPECT_EQ(order[1], kHostNeedIdle);
    EXPECT_EQ(order[2], kHostDirectory);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Real Drumset.txt");
    EXPECT_EQ(instrument->loadedZoneCount(), 1);
    EXPECT_FALSE(instrument->eventGateClosed());
    EXPECT_FALSE(instrument->isReloadPending());
    EXPECT_EQ(instrument->labelRefreshes, 1);
    // The same map again is not reloaded.
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(loads(), 1);
}

TEST_F(KitLoadingTest, ProgramChangeLoadsOneSecondAfterTheFirstIdle) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    instrument->dispatch(kOpSetProgram, 0, 5, nullptr, 0.0f);
    EXPECT_TRUE(instrument->isReloadPending());
    idle(*instrument); // arms the timer at t
    // The wait is a full 1000 ms from the arming idle: at t + 999 the old map is still in place,
    // at t + 1000 the new one is loaded.
    advanceClock(999);
    idle(*instrument);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Real Drumset.txt");
    advanceClock(1);
    idle(*instrument);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Jazz Drumset.txt");
    EXPECT_EQ(loads(), 2);
    EXPECT_FALSE(instrument->isReloadPending());
}

TEST_F(KitLoadingTest, NewProgramRestartsTheWait) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    instrument->dispatch(kOpSetProgram, 0, 1, nullptr, 0.0f);
    idle(*instrument);
    advanceClock(900);
    instrument->dispatch(kOpSetProgram, 0, 5, nullptr, 0.0f);
    idle(*instrument); // re-arms
    // Now 1800 ms have passed since the first arming but 900 since the second, so nothing loads
    // until another 100 ms go by. The total of two loads shows that the map of program 1 was never
    // tried.
    advanceClock(900);
    idle(*instrument);
    EXPECT_EQ(loads(), 1);
    advanceClock(100);
    idle(*instrument);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Jazz Drumset.txt");
    EXPECT_EQ(loads(), 2);
}

TEST_F(KitLoadingTest, TimerSurvivesTheTickCounterWrapping) {
    // The clock starts 256 ticks before the 32-bit counter wraps. After 999 ms it reads 743, and
    // the unsigned difference from the start is still 999; a plain comparison of the two readings
    // would go wrong here.
    clock_ = 0xFFFFFF00u;
    platformSetTestClock(clock_);
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetProgram, 0, 5, nullptr, 0.0f);
    idle(*instrument);
    advanceClock(999); // past the wrap
    idle(*instrument);
    // There was no resume in this test, so the count starts from zero and the single load that
    // follows is the timer's own.
    EXPECT_EQ(loads(), 0);
    advanceClock(1);
    idle(*instrument);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Jazz Drumset.txt");
}

TEST_F(KitLoadingTest, KitsSharingANameShareTheMap) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // Each change gets an arming idle, a full second and another idle, so a reload armed by any of
    // these programs would have fired and raised the count.
    for (int32_t program = 10; program < 20; ++program) {
        instrument->dispatch(kOpSetProgram, 0, program, nullptr, 0.0f);
        idle(*instrument);
        advanceClock(1000);
        idle(*instrument);
    }
    EXPECT_EQ(loads(), 1);
    EXPECT_FALSE(instrument->isReloadPending());
}

TEST_F(KitLoadingTest, InitNamesAreNumberedAndFallBack) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetProgram, 0, 3, nullptr, 0.0f);
    // The stored name stays "Init", as the lookup by index shows. The current program's name is
    // reported with its one-based number, so program 3 answers "Init 4", and that numbered form
    // also names the map file.
    char name[] = "Init";
    instrument->dispatch(kOpSetProgramName, 0, 0, name, 0.0f);
    char text[80] = {};
    instrument->dispatch(kOpGetProgramName, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "Init 4");
    EXPECT_EQ(instrument->dispatch(kOpProgramNameAt, 3, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Init");
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // "Init 4.txt" does not exist: the fallback map is loaded and remembered.
    EXPECT_EQ(loads(), 2);
    EXPECT_STREQ(instrument->loadedMapName(), "Drums.smps");
    EXPECT_EQ(instrument->padZone(0)->rootKey, 40);
    // So the kit's own map is tried again the next time.
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // Two more attempts, the kit's own map and the fallback again. Had the resume treated the
    // fallback as the kit's proper map, the count would have stayed at 2.
    EXPECT_EQ(loads(), 4);
}

TEST_F(KitLoadingTest, RenameArmsAReloadOnlyWhenTheNameChanges) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    char same[] = "GM Real Drumset";
    instrument->dispatch(kOpSetProgramName, 0, 0, same, 0.0f);
    EXPECT_FALSE(instrument->isReloadPending());
    char jazz[] = "GM Jazz Drumset";
    instrument->dispatch(kOpSetProgramName, 0, 0, jazz, 0.0f);
    EXPECT_TRUE(instrument->isReloadPending());
    std::string longName(300, 'x');
    instrument->dispatch(kOpSetProgramName, 0, 0, longName.data(), 0.0f);
    char text[80] = {};
    instrument->dispatch(kOpGetProgramName, 0, 0, text, 0.0f);
    // 300 characters are cut to 63, which with the terminator makes 64 bytes and fits the 80-byte
    // buffer.
    EXPECT_EQ(std::strlen(text), 63u);
}

TEST_F(KitLoadingTest, SampleRateChangesReloadTheSameMap) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // The first load was made at 44100, so announcing that rate changes nothing. The 96000 that
    // comes with the block size arms no reload either; the 48000 differs from the loaded rate and
    // does.
    instrument->dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_FALSE(instrument->isReloadPending());
    instrument->dispatch(kOpSetBlockAndRate, 0, 256, nullptr, 96000.0f);
    EXPECT_FALSE(instrument->isReloadPending());
    instrument->dispatch(kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_TRUE(instrument->isReloadPending());
    idle(*instrument);
    advanceClock(1000);
    idle(*instrument);
    // The map's name is the same as before, yet it is loaded again, because its samples have to be
    // converted to the new rate.
    EXPECT_EQ(loads(), 2);
    EXPECT_STREQ(instrument->loadedMapName(), "GM Real Drumset.txt");
    // 64 frames at 44.1 kHz become about 69 at 48 kHz.
    EXPECT_GT(instrument->padZone(0)->frameCount, 64);
}

// A rate that arrives with the block size is not announced, but a load made
// after it converts to it; the host's next rate is compared with that one.
TEST_F(KitLoadingTest, RateOfTheLastLoadDecidesTheNextReload) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    ASSERT_EQ(instrument->padZone(0)->frameCount, 64);
    // Leaves 48000 in place without a pending reload. The program change below is what makes the
    // resume load, and that load converts the 64 frames to the new rate.
    instrument->dispatch(kOpSetBlockAndRate, 0, 256, nullptr, 48000.0f);
    instrument->dispatch(kOpSetProgram, 0, 5, nullptr, 0.0f);
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    ASSERT_STREQ(instrument->loadedMapName(), "GM Jazz Drumset.txt");
    ASSERT_GT(instrument->padZone(0)->frameCount, 64);

    // 44100 is also the rate of the very first load, so a comparison with that one would find no
    // change and leave the kit converted for 48000. Compared with the latest load it differs, and
    // the reload brings the zone back to 64 frames.
    instrument->dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_TRUE(instrument->isReloadPending());
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(instrument->padZone(0)->frameCount, 64);
}

TEST_F(KitLoadingTest, MapWithoutZonesFallsBack) {
    // Written as raw text because the map must exist and open, yet hold no zone; an empty kit is
    // treated like a missing file.
    folder_.write("GM Real Drumset.txt", "mox samples,x,Samples,y,");
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    EXPECT_STREQ(instrument->loadedMapName(), "Drums.smps");
    EXPECT_EQ(instrument->loadedZoneCount(), 1);
}

TEST_F(KitLoadingTest, PadCellsAndGroupLimits) {
    writeMap("GM Real Drumset.txt",
             {
                 {1, 36, "P1", "a.wav", 1, 127, 35, 36},
                 {2, 38, "P2a", "a.wav", 64, 127, 38, 38, "1.0", "1.0", 5, 3},
                 {2, 38, "P2b", "a.wav", 1, 63, 38, 38, "1.0", "1.0", 5, 1},
                 {3, 40, "P3", "a.wav", 1, 127, 40, 40, "1.0", "1.0", 40, 2},
                 {19, 50, "P19", "a.wav", 1, 127, 50, 50},
             });
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // The zone of pad 19 counts as loaded although there are only 18 pads; it just belongs to none
    // of them.
    EXPECT_EQ(instrument->loadedZoneCount(), 5);
    // A cell is key * 128 + velocity, and a pad's first cell is its lowest. Pad 1 spans keys 35
    // and 36, giving 35 * 128 + 1 = 4481. Pad 2 gives 38 * 128 + 1 = 4865, from the zone that is
    // listed second, so the order in the map does not matter.
    EXPECT_EQ(instrument->padFirstCell(0), 35 * 128 + 1);
    EXPECT_EQ(instrument->padFirstCell(1), 38 * 128 + 1); // the low-velocity zone
    EXPECT_EQ(instrument->padFirstCell(2), 40 * 128 + 1);
    for (int pad = 3; pad < kPadCount; ++pad)
        EXPECT_EQ(instrument->padFirstCell(pad), -1) << pad;
    // Group 5: the zone in the highest cell (velocity 64..127, limit 3) decides.
    EXPECT_EQ(instrument->voiceGroup(5)->limit(), 3);
    EXPECT_EQ(instrument->voiceGroup(0)->limit(), 32);
    // The map puts this zone in group 40 with limit 2. That number is not accepted as a group, so
    // the zone ends up in group 0 and its limit is dropped with it.
    const SampleZone* ungrouped = instrument->zoneAt(40, 10);
    EXPECT_EQ(ungrouped->group, 0);
    EXPECT_EQ(ungrouped->groupLimit, 0);
    // 18 and -1 lie outside the pads and 3 is a pad without zones; the answer is a null pointer in
    // each case, so callers must check it.
    EXPECT_EQ(instrument->padZone(18), nullptr);
    EXPECT_EQ(instrument->padZone(3), nullptr);
    EXPECT_EQ(instrument->padZone(-1), nullptr);
}

TEST_F(KitLoadingTest, RenderWhileLoadingGivesSilence) {
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    send(*instrument, {{0x90, 36, 127, 0}});
    instrument->audioGate().raise();
    Buses out = render(*instrument, 32);
    for (int bus = 0; bus < kOutputCount; ++bus)
        for (float value : out[bus])
            ASSERT_EQ(value, 0.0f) << bus;
    out = render(*instrument, 32, false);
    EXPECT_EQ(out[0][0], 0.0f);
    instrument->audioGate().lower();
    // The sample has 64 frames, as many as the two silent blocks together. Sound in this block
    // shows that the note waited while the gate was up instead of running on unheard.
    EXPECT_NE(render(*instrument, 32)[0][0], 0.0f);
}

} // namespace

// A kit built aside and swapped in between blocks: new notes play it, notes
// of the kit it replaced play on, and that kit comes back for release once
// its last note has ended. Kits replaced under notes that still sound fill
// the engine's room; fading those notes makes room again within 64 frames.
TEST_F(KitLoadingTest, SwappedKitsWaitForTheirLastNote) {
    writeSample("long.wav", constant(1000, 1000));
    writeMap("Long.txt", {{1, 36, "Long", "long.wav", 1, 127, 36, 36}});
    auto instrument = makeInstrument();
    DrumEngine& engine = instrument->drumEngine();
    engine.loadKitMap("Long.txt", 44100.0);
    // The kit was loaded on the engine directly, without a resume, so the event gate is still
    // closed and would drop the notes.
    instrument->openEventGate();
    // Starts a note and advances 100 frames, then checks that the newest voice is bound to the
    // given kit. The 100 frames count in the timing below.
    const auto noteIn = [&](KitMap* kit) {
        send(*instrument, {{0x90, 36, 127, 0}});
        render(*instrument, 100);
        EXPECT_EQ(newestVoice(*instrument)->kitMap(), kit);
    };
    KitMap* first = engine.kitMap();
    noteIn(first);

    // buildKit does not touch the engine's current kit. The result belongs to the caller until
    // swapKit returns true.
    KitMap* second = DrumEngine::buildKit("Long.txt", 44100.0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->zoneCount, 1);
    ASSERT_TRUE(engine.swapKit(second));
    EXPECT_EQ(engine.takeUnusedKit(), nullptr);
    noteIn(second);
    EXPECT_EQ(instrument->engine()->soundingCount(), 2);
    // 100 + 100 + 800 frames make up the 1000 of the first sample, so its last note is over, while
    // the second note has played 900.
    render(*instrument, 800); // the first note ends 900 frames after its start
    EXPECT_EQ(engine.takeUnusedKit(), first);
    DrumEngine::releaseKit(first);

    KitMap* third = DrumEngine::buildKit("Long.txt", 44100.0);
    ASSERT_TRUE(engine.swapKit(third));
    noteIn(third);
    KitMap* fourth = DrumEngine::buildKit("Long.txt", 44100.0);
    ASSERT_TRUE(engine.swapKit(fourth)); // second and third wait now
    // Two replaced kits, neither taken back yet, are all the engine has room for. The refused swap
    // leaves the fourth kit playing and the fifth in the caller's hands, which is why it can be
    // offered again below.
    EXPECT_FALSE(engine.canSwapKit());
    KitMap* fifth = DrumEngine::buildKit("Long.txt", 44100.0);
    EXPECT_FALSE(engine.swapKit(fifth));
    EXPECT_EQ(engine.kitMap(), fourth);

    engine.fadeReplacedKits();
    render(*instrument, 64);
    // Either kit may come back first, so both orders are accepted. A kit handed out here is the
    // caller's to release.
    KitMap* unused[2] = {engine.takeUnusedKit(), engine.takeUnusedKit()};
    EXPECT_TRUE((unused[0] == second && unused[1] == third) ||
                (unused[0] == third && unused[1] == second));
    // The fades are complete after 64 frames, but the count of sounding voices is read after one
    // more frame has been rendered.
    render(*instrument, 1);
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
    EXPECT_TRUE(engine.swapKit(fifth));
    for (KitMap* kit : unused)
        DrumEngine::releaseKit(kit);
}
