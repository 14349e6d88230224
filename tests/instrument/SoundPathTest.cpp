// The sound of one note, computed independently from the gain, tune, routing
// and fade rules, against what the instrument renders.
#include <cmath>

#include "InstrumentFixture.h"
#include "SoundFormulas.h"

namespace {

// Renders notes through small written samples and compares the output frame by frame, mostly for
// exact equality. Constant samples expose gains, routing and fades, since any change in level must
// come from the instrument; ramps expose which sample frame is being read. A test writes its
// sample and map, lets loadedInstrument resume so that the map loads, sets parameters, sends
// events and then renders. Voices appear only during a render, so gains are read from the newest
// voice afterwards, and before another note takes that place.
constexpr int16_t kHalf = 16383; // reads as exactly 0.5

class SoundPathTest : public InstrumentFixture {
  protected:
    // The map must be written before this call, because the resume inside it is what loads the
    // map. EXPECT is used because an ASSERT cannot leave a function that returns a value.
    std::unique_ptr<TestInstrument> loadedInstrument() {
        auto instrument = makeInstrument();
        instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
        EXPECT_GT(instrument->loadedZoneCount(), 0);
        return instrument;
    }
};

TEST_F(SoundPathTest, GainsFollowEveryParameter) {
    writeSample("half.wav", constant(256, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "half.wav", 1, 127, 36, 36, "1.0", "1.0"},
                                     {2, 38, "Two", "half.wav", 1, 127, 38, 38, "0.5", "2.0"}});
    const struct {
        // Row one by hand: the pad gives 0.75 * 0.5 * 2 * 0.75 = 0.5625, the level is 100/128 *
        // (0.25 + 0.5 * 100/127), about 0.503, and their product of about 0.283 is halved by the
        // sample to about 0.141 on either side.
        float master, sensitivity, padVolume, pan;
        int key, velocity, controller7; // -1: channel volume left at its default
    } rows[] = {
        {0.75f, 0.5f, 0.75f, 0.5f, 36, 100, -1}, {1.0f, 0.0f, 1.0f, 0.5f, 36, 1, -1},
        {1.0f, 0.0f, 1.0f, 0.5f, 36, 127, -1},   {1.0f, 1.0f, 1.0f, 0.0f, 36, 64, 127},
        {0.5f, 1.0f, 0.25f, 1.0f, 38, 100, 64},  {0.8f, 0.3f, 0.6f, 0.7f, 38, 20, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "key " << row.key << " velocity " << row.velocity << " pan " << row.pan);
        auto instrument = loadedInstrument();
        const int pad = row.key == 36 ? 0 : 1;
        instrument->setParameter(kParamVolume, row.master);
        instrument->setParameter(kParamVelocity, row.sensitivity);
        instrument->setParameter(kParamPadVolume + pad, row.padVolume);
        instrument->setParameter(kParamPadPan + pad, row.pan);
        // The default is 100/128, whereas a received controller is divided by 127. A controller
        // value of 100 would therefore give a slightly different level from the default.
        double channelVolume = 100.0 / 128;
        // Zero is a real setting that silences the note, as in the last row, so the absence of a
        // controller is marked with -1. The controller is sent ahead of the note that it should
        // affect.
        if (row.controller7 >= 0) {
            send(*instrument, {{0xB0, 7, static_cast<uint8_t>(row.controller7), 0}});
            channelVolume = row.controller7 * (1.0 / 127);
        }
        send(*instrument,
             {{0x90, static_cast<uint8_t>(row.key), static_cast<uint8_t>(row.velocity), 0}});
        const Buses out = render(*instrument, 32);
        // These repeat the left and right gains of the two zones written above. Unequal sides on
        // the second pad show up any exchange of left and right.
        const double zoneLeft = pad == 0 ? 1.0 : 0.5;
        const double zoneRight = pad == 0 ? 1.0 : 2.0;
        const float left = 0.5f * expectedGain(row.master, row.sensitivity, row.padVolume, row.pan,
                                               false, row.velocity, channelVolume, zoneLeft);
        const float right = 0.5f * expectedGain(row.master, row.sensitivity, row.padVolume, row.pan,
                                                true, row.velocity, channelVolume, zoneRight);
        // Exact comparison works because expectedGain rounds to float at fixed points of the
        // calculation. Reordering its products, or those of the instrument, can change the last
        // bit and fail the test.
        EXPECT_EQ(out[0][0], left);
        EXPECT_EQ(out[1][0], right);
        EXPECT_EQ(out[0][31], left);
        for (int bus = 2; bus < kOutputCount; ++bus)
            EXPECT_EQ(out[bus][0], 0.0f);
    }
}

TEST_F(SoundPathTest, VelocitySensitivityZeroIgnoresVelocity) {
    writeSample("half.wav", constant(64, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "half.wav", 1, 127, 36, 36}});
    float levels[2];
    const int velocities[2] = {1, 127};
    for (int i = 0; i < 2; ++i) {
        auto instrument = loadedInstrument();
        // With sensitivity 0 the velocity term drops out and the constant (1 - 0) * 0.5 remains,
        // so velocities 1 and 127 both give a level factor of 0.5.
        instrument->setParameter(kParamVelocity, 0.0f);
        send(*instrument, {{0x90, 36, static_cast<uint8_t>(velocities[i]), 0}});
        levels[i] = render(*instrument, 8)[0][0];
    }
    EXPECT_EQ(levels[0], levels[1]);
    EXPECT_GT(levels[0], 0.0f);
}

TEST_F(SoundPathTest, StartOffsetAndEvenFrameCount) {
    writeSample("ramp.wav", ramp(1001));
    writeMap("GM Real Drumset.txt", {{1, 36, "Ramp", "ramp.wav", 1, 127, 36, 36}});
    const int32_t blockSizes[] = {64, 100, 1024};
    for (int32_t block : blockSizes) {
        SCOPED_TRACE(block);
        auto instrument = loadedInstrument();
        // The note starts on the very last frame of the first block, so a single frame of it falls
        // into that block and the rest must carry on seamlessly in the next.
        send(*instrument, {{0x90, 36, 127, block - 1}});
        std::vector<float> played;
        float gain = 0.0f;
        // Forty blocks of the smallest size make 2560 frames, more than the 63 silent and 1000
        // sounding frames plus the one checked after them.
        for (int pass = 0; pass < 40; ++pass) {
            const Buses out = render(*instrument, block);
            played.insert(played.end(), out[0].begin(), out[0].end());
            // Read after the first block, when the voice exists and has not yet ended at any of
            // the three block sizes.
            if (pass == 0)
                gain = newestVoice(*instrument)->sampleGainLeft();
        }
        // Silence up to the note's delta, then 1000 of the 1001 frames.
        for (int32_t i = 0; i < block - 1; ++i)
            ASSERT_EQ(played[static_cast<size_t>(i)], 0.0f) << i;
        for (int32_t i = 0; i < 1000; ++i)
            ASSERT_EQ(played[static_cast<size_t>(block - 1 + i)], sampleValue(i + 1) * gain) << i;
        // The frame count is rounded down to an even number, so the 1001st frame is dropped and
        // silence follows the 1000th.
        EXPECT_EQ(played[static_cast<size_t>(block - 1 + 1000)], 0.0f);
        EXPECT_EQ(instrument->engine()->soundingCount(), 0);
    }
}

TEST_F(SoundPathTest, OneFrameZonePlaysNothing) {
    // One frame rounded down to an even count leaves none, so the note has nothing to play and its
    // voice must still go away.
    writeSample("one.wav", constant(1, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "one.wav", 1, 127, 36, 36}});
    auto instrument = loadedInstrument();
    send(*instrument, {{0x90, 36, 127, 0}});
    EXPECT_EQ(render(*instrument, 16)[0][0], 0.0f);
    render(*instrument, 16);
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
}

TEST_F(SoundPathTest, TuneSetsRateAndThresholds) {
    writeSample("ramp.wav", ramp(400));
    writeMap("GM Real Drumset.txt", {{1, 36, "Ramp", "ramp.wav", 1, 127, 36, 36}});
    const struct {
        float tune;
        bool pitched;
    } rows[] = {{0.0f, true},  {0.2f, true}, {0.4f, false}, {0.45f, false},
                {0.5f, false}, {0.6f, true}, {0.8f, true},  {1.0f, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tune);
        auto instrument = loadedInstrument();
        instrument->setParameter(kParamPadTune, row.tune);
        send(*instrument, {{0x90, 36, 127, 0}});
        const Buses out = render(*instrument, 64);
        DrumVoice* voice = newestVoice(*instrument);
        // The widening to double decides the edge rows. 0.4f is slightly more than 0.4 and so
        // misses the lower range and plays unpitched, while 0.6f is slightly more than 0.6 and
        // falls into the upper one.
        const double t = row.tune;
        // The lower range runs from 0.5 at tune 0 to 1.0 at 0.4, for example 0.75 at 0.2. The
        // upper one runs from 1.0 at 0.6 to 2.15 at 1.0. In between the voice is not pitched and
        // this starting value is not used in any check.
        double rate = t;
        if (t <= 0.4)
            rate = t * 2.5 * 0.5 + 0.5;
        else if (t >= 0.6)
            rate = (t - 0.6) * 2.5 * 1.15 + 1.0;
        EXPECT_EQ(voice->pitched(), row.pitched);
        if (row.pitched) {
            EXPECT_EQ(voice->playbackRate(), rate);
        }
        const float gain = voice->sampleGainLeft();
        double position = 0.0;
        for (int f = 0; f < 64; ++f) {
            // The position is cut to a whole frame with no blending of neighbours: at rate 0.5 the
            // frames read are 0, 0, 1, 1 and so on. An unpitched voice steps one frame per output.
            const int index = row.pitched ? static_cast<int>(position) : f;
            ASSERT_EQ(out[0][f], sampleValue(index + 1) * gain) << f;
            position += rate;
        }
    }
    // The float nearest 0.6 lies just above 0.6 and so plays a hair fast.
    EXPECT_NEAR((static_cast<double>(0.6f) - 0.6) * 2.5 * 1.15 + 1.0, 1.0000000685453416, 1e-15);
}

TEST_F(SoundPathTest, PitchedNoteEndsInMidBlock) {
    writeSample("ramp.wav", ramp(40));
    writeMap("GM Real Drumset.txt", {{1, 36, "Ramp", "ramp.wav", 1, 127, 36, 36}});
    auto instrument = loadedInstrument();
    instrument->setParameter(kParamPadTune, 1.0f); // rate 2.15: 40 frames last 19 outputs
    send(*instrument, {{0x90, 36, 127, 0}});
    const Buses out = render(*instrument, 64);
    // Output 18 reads position 18 * 2.15 = 38.7, still inside the 40 frames. Output 19 would need
    // 40.85, past the end, so it must be silent.
    EXPECT_NE(out[0][18], 0.0f);
    for (int f = 19; f < 64; ++f)
        ASSERT_EQ(out[0][f], 0.0f) << f;
    render(*instrument, 8);
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
}

TEST_F(SoundPathTest, OutputParameterRoutesToBuses) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < 64; ++i) {
        // The file is interleaved, left then right. Different levels on the two sides let the bus
        // checks tell them apart.
        stereo.push_back(kHalf);
        stereo.push_back(8191);
    }
    writeSample("stereo.wav", stereo, 2);
    writeMap("GM Real Drumset.txt", {{1, 36, "St", "stereo.wav", 1, 127, 36, 36}});
    // The rows follow the parameter times 5, cut to a whole number and held within 0 to 5: 0.99
    // gives 4.95 and so bus index 4, and 7.0 is held at 5. Indices 0 and 1 send the right side one
    // bus further; from 2 upwards both sides share a bus.
    const struct {
        float output;
        int leftBus, rightBus;
    } rows[] = {{0.0f, 0, 1}, {0.1f, 0, 1},  {0.2f, 1, 2}, {0.4f, 2, 2},  {0.6f, 3, 3},
                {0.8f, 4, 4}, {0.99f, 4, 4}, {1.0f, 5, 5}, {-3.0f, 0, 1}, {7.0f, 5, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        auto instrument = loadedInstrument();
        instrument->setParameter(kParamPadOutput, row.output);
        send(*instrument, {{0x90, 36, 127, 0}});
        const Buses out = render(*instrument, 4);
        const DrumVoice* voice = newestVoice(*instrument);
        const float left = 0.5f * voice->sampleGainLeft();
        const float right = sampleValue(8191) * voice->sampleGainRight();
        for (int bus = 0; bus < kOutputCount; ++bus) {
            float expected = 0.0f;
            if (bus == row.leftBus)
                expected += left;
            // Not an else branch, because when both sides go to the same bus their values add up
            // there.
            if (bus == row.rightBus)
                expected += right;
            EXPECT_EQ(out[bus][2], expected) << "bus " << bus;
        }
    }
}

TEST_F(SoundPathTest, AddingEntryKeepsWhatTheBuffersHeld) {
    writeSample("half.wav", constant(64, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "half.wav", 1, 127, 36, 36}});
    auto instrument = loadedInstrument();
    send(*instrument, {{0x90, 36, 127, 0}});
    Buses buses;
    float* pointers[kOutputCount];
    for (int i = 0; i < kOutputCount; ++i) {
        // The buffers are filled by hand because the point is what they held before: a bus that
        // the note plays on must end up with 0.25 plus the note, and an unused one with 0.25
        // untouched.
        buses[i].assign(8, 0.25f);
        pointers[i] = buses[i].data();
    }
    instrument->descriptor()->accumulateEntry(instrument->descriptor(), nullptr, pointers, 8);
    const float gain = newestVoice(*instrument)->sampleGainLeft();
    EXPECT_EQ(buses[0][0], 0.25f + 0.5f * gain);
    EXPECT_EQ(buses[3][0], 0.25f);
}

TEST_F(SoundPathTest, GroupLimitOneFadesTheOlderNote) {
    writeSample("half.wav", constant(4000, kHalf));
    writeMap("GM Real Drumset.txt",
             {{1, 42, "Closed", "half.wav", 1, 127, 42, 42, "1.0", "1.0", 3, 1},
              {2, 46, "Open", "half.wav", 1, 127, 46, 46, "1.0", "1.0", 3, 1}});
    // The fade has one shape, 64 frames from the closed hat's frame, whatever
    // the blocks it is rendered in.
    const int32_t blocks[] = {512, 16, 7};
    for (int32_t block : blocks) {
        SCOPED_TRACE(block);
        auto instrument = loadedInstrument();
        // Moving the second pad to the last bus separates the two hats, so the fade can be
        // compared without the closed hat mixed into it.
        instrument->setParameter(kParamPadOutput + 1, 1.0f); // the open hat alone on bus 6
        send(*instrument, {{0x90, 46, 127, 0}});
        render(*instrument, 32);
        // Must be read before the closed hat is sent, since from the next render on the newest
        // voice would be the closed hat.
        const float gain = newestVoice(*instrument)->sampleGainLeft();
        VoiceGroup* group = instrument->voiceGroup(3);
        EXPECT_EQ(group->count(), 1);
        send(*instrument, {{0x90, 42, 127, 0}});

        std::vector<float> played;
        Buses out = render(*instrument, block);
        EXPECT_NE(out[0][0], 0.0f); // the closed hat plays on bus 1
        if (block < 64) {
            // Still fading: both entries stay until the faded voice ends.
            EXPECT_EQ(group->count(), 2);
            EXPECT_TRUE(group->oldest()->asked);
        }
        played.insert(played.end(), out[5].begin(), out[5].end());
        // Small blocks are collected until the 64 fade frames are covered: four blocks of 16 make
        // exactly 64, ten blocks of 7 make 70, and the frames beyond the fade must be silent.
        while (played.size() < 64) {
            out = render(*instrument, block);
            played.insert(played.end(), out[5].begin(), out[5].end());
        }
        // 32 of the 4000 frames have been played, but anything from 64 upwards gives the same
        // fade, so the exact remainder need not be passed. The first frame has full gain and the
        // 33rd has half.
        const std::vector<float> fade =
            expectedFade(0.5f, gain, static_cast<int>(played.size()), 4000);
        for (size_t f = 0; f < played.size(); ++f)
            ASSERT_EQ(played[f], fade[f]) << f;
        // The faded voice ends after 64 frames in all; then one entry is left.
        render(*instrument, 1);
        EXPECT_EQ(group->count(), 1);
        EXPECT_EQ(instrument->engine()->soundingCount(), 1);
    }
}

// A block's events play at their own frames whatever order the list gives
// them in; a delta past the block plays at its last frame, and an event that
// continues the running status keeps the status it followed in the list.
TEST_F(SoundPathTest, EventsPlayAtTheirFramesInAnyListOrder) {
    writeSample("half.wav", constant(2000, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "half.wav", 1, 127, 36, 36},
                                     {2, 38, "Two", "half.wav", 1, 127, 38, 38}});
    // In the last row the second event starts with 38, which is below 0x80 and so not a status
    // byte: it reads as key 38, velocity 127 under the preceding 0x90. It plays at frame 10, ahead
    // of the event whose status it borrows, so statuses must be resolved in list order before
    // sorting by frame.
    const struct {
        const char* what;
        std::vector<Note> events;
        int firstOnBus1, firstOnBus6;
    } rows[] = {
        {"later event first", {{0x90, 36, 127, 300}, {0x90, 38, 127, 10}}, 300, 10},
        {"delta past the block", {{0x90, 36, 127, 900}, {0x90, 38, 127, 0}}, 511, 0},
        {"running status", {{0x90, 36, 127, 300}, {38, 127, 0, 10}}, 300, 10},
    };
    // Returns -1 when the bus stays silent, which matches none of the expected frames and so fails
    // the row.
    const auto firstSound = [](const std::vector<float>& bus) {
        for (size_t f = 0; f < bus.size(); ++f)
            if (bus[f] != 0.0f)
                return static_cast<int>(f);
        return -1;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto instrument = loadedInstrument();
        instrument->setParameter(kParamPadOutput + 1, 1.0f); // pad 2 alone on bus 6
        send(*instrument, row.events);
        const Buses out = render(*instrument, 512);
        EXPECT_EQ(firstSound(out[0]), row.firstOnBus1);
        EXPECT_EQ(firstSound(out[5]), row.firstOnBus6);
    }
}

// The open hat sounds in full up to the closed hat's frame, 5512, and fades
// over the 64 frames from there, whichever block holds that frame.
TEST_F(SoundPathTest, ChokeStartsAtTheClosedHatsFrame) {
    writeSample("half.wav", constant(8000, kHalf));
    writeMap("GM Real Drumset.txt",
             {{1, 42, "Closed", "half.wav", 1, 127, 42, 42, "1.0", "1.0", 3, 1},
              {2, 46, "Open", "half.wav", 1, 127, 46, 46, "1.0", "1.0", 3, 1}});
    constexpr int32_t kChoke = 5512;
    // A multiple of all three block sizes, so the loop renders exactly this many frames, and long
    // enough to pass the end of the 8000-frame sample.
    constexpr int32_t kTotal = 8192;
    const int32_t blocks[] = {64, 512, 4096};
    for (int32_t block : blocks) {
        SCOPED_TRACE(block);
        auto instrument = loadedInstrument();
        instrument->setParameter(kParamPadOutput + 1, 1.0f); // the open hat alone on bus 6
        send(*instrument, {{0x90, 46, 127, 0}});
        std::vector<float> played;
        float gain = 0.0f;
        for (int32_t start = 0; start < kTotal; start += block) {
            // The delta counts from the start of the block that holds the choke frame: 5512 - 5504
            // = 8 with blocks of 64, 392 with 512 and 1416 with 4096.
            if (kChoke >= start && kChoke < start + block)
                send(*instrument, {{0x90, 42, 127, kChoke - start}});
            const Buses out = render(*instrument, block);
            played.insert(played.end(), out[5].begin(), out[5].end());
            if (start == 0)
                gain = newestVoice(*instrument)->sampleGainLeft();
        }
        // The mono sample feeds both sides and both land on bus 6, so the full level is twice the
        // gain of one side. The sum is written out the way expectedFade adds it.
        const float full = 0.5f * gain + 0.5f * gain;
        for (int32_t f = 0; f < kChoke; ++f)
            ASSERT_EQ(played[static_cast<size_t>(f)], full) << f;
        // 2488 frames of the sample remain at the choke, more than enough for the whole 64-frame
        // fade; the rest of the 2680 frames compared must be zero.
        const std::vector<float> fade = expectedFade(0.5f, gain, kTotal - kChoke, 8000 - kChoke);
        for (int32_t f = kChoke; f < kTotal; ++f)
            ASSERT_EQ(played[static_cast<size_t>(f)], fade[static_cast<size_t>(f - kChoke)]) << f;
    }
}

TEST_F(SoundPathTest, FadeShorterThanTheSampleRest) {
    // Ten frames left when the voice is asked to give way: the fade spans them.
    writeSample("short.wav", constant(42, kHalf));
    writeMap("GM Real Drumset.txt",
             {{1, 42, "Closed", "short.wav", 1, 127, 42, 42, "1.0", "1.0", 3, 1},
              {2, 46, "Open", "short.wav", 1, 127, 46, 46, "1.0", "1.0", 3, 1}});
    auto instrument = loadedInstrument();
    instrument->setParameter(kParamPadOutput + 1, 1.0f);
    send(*instrument, {{0x90, 46, 127, 0}});
    // 32 of the 42 frames are used up here, leaving the ten. The fade then drops by a tenth of the
    // gain per frame, from full gain down to a tenth, and ends together with the sample.
    render(*instrument, 32);
    const float gain = newestVoice(*instrument)->sampleGainLeft();
    send(*instrument, {{0x90, 42, 127, 0}});
    const Buses out = render(*instrument, 512);
    const std::vector<float> fade = expectedFade(0.5f, gain, 512, 10);
    for (int f = 0; f < 512; ++f)
        ASSERT_EQ(out[5][f], fade[static_cast<size_t>(f)]) << f;
}

TEST_F(SoundPathTest, PadLightFollowsTheVoice) {
    writeSample("half.wav", constant(100, kHalf));
    writeMap("GM Real Drumset.txt", {{3, 40, "Pad3", "half.wav", 1, 127, 40, 40}});
    auto instrument = loadedInstrument();
    send(*instrument, {{0x90, 40, 127, 0}});
    // Sending just queues the event; the voice, and with it the pad's light, starts in the next
    // render. The argument is the zero-based index of pad 3.
    EXPECT_FALSE(instrument->padSounding(2));
    render(*instrument, 64);
    EXPECT_TRUE(instrument->padSounding(2));
    // The first block used 64 of the 100 frames, so the remaining 36 run out here and the light
    // goes off within the same block.
    render(*instrument, 64); // the sample ends in this block
    EXPECT_FALSE(instrument->padSounding(2));
}

TEST_F(SoundPathTest, NotesWithoutZoneOrGateStartNothing) {
    writeSample("half.wav", constant(100, kHalf));
    writeMap("GM Real Drumset.txt", {{1, 36, "One", "half.wav", 10, 127, 36, 36},
                                     {19, 50, "Far", "half.wav", 1, 127, 50, 50}});
    auto instrument = makeInstrument();
    // Before any resume the gate is closed: kOpEvents answers 1, plays nothing.
    EXPECT_EQ(instrument->eventGateClosed(), true);
    // Events sent while the gate is closed are dropped, not kept for later: the resume below must
    // not bring this note back.
    send(*instrument, {{0x90, 36, 127, 0}});
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // Three different reasons for silence: velocity 5 is below the zone's lowest of 10, key 37 has
    // no zone, and the zone on key 50 names pad 19, beyond the 18 pads.
    send(*instrument, {{0x90, 36, 5, 0}, {0x90, 37, 100, 0}, {0x90, 50, 100, 0}});
    const Buses out = render(*instrument, 16);
    for (int bus = 0; bus < kOutputCount; ++bus)
        EXPECT_EQ(out[bus][0], 0.0f);
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
}

} // namespace
