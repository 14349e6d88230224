// What the instrument answers the host, and the requests it sends back.
#include <cstring>

#include "InstrumentFixture.h"
#include "instrument/BundledKits.h"

namespace {

// Sends opcodes straight to an instrument from the fixture and compares the return value with the
// text or struct written through the pointer argument. The later tests go past plain answers: they
// copy one program over another, audition pads, and suspend and resume between rendered blocks.
// What goes back to the host is read from RequestRecorder, which outlives a single call, so a test
// that counts requests resets it after the resume. Sound needs a written sample and map, then a
// resume, then a render, in that order.
class InstrumentOpcodesTest : public InstrumentFixture {};

TEST_F(InstrumentOpcodesTest, IdentityAndCapabilities) {
    auto instrument = makeInstrument();
    char text[80] = {};
    EXPECT_EQ(instrument->dispatch(kOpGetEffectName, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Tamo");
    EXPECT_EQ(instrument->dispatch(kOpGetVendorName, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Brenmoria");
    EXPECT_EQ(instrument->dispatch(kOpGetProductName, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Tamo Drums");
    EXPECT_EQ(instrument->dispatch(kOpGetVendorVersion, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(instrument->dispatch(kOpGetKind, 0, 0, nullptr, 0.0f), 2);

    const struct {
        const char* text;
        int32_t answer;
    } rows[] = {{"receiveMoxEvents", 1},
                {"receiveMoxMidiEvent", 1},
                {"sendMoxEvents", 1},
                {"sendMoxMidiEvent", 1},
                {"receivemoxmidievent", -1},
                {"sendMoxTimeInfo", -1},
                {"", -1},
                {"receiveMoxEvents ", -1}};
    // The query goes through the writable buffer because dispatch takes a mutable pointer. The
    // match is exact: a change of case or one trailing space turns the answer from 1 to -1.
    for (const auto& row : rows) {
        std::strcpy(text, row.text);
        EXPECT_EQ(instrument->dispatch(kOpCanDo, 0, 0, text, 0.0f), row.answer) << row.text;
    }
}

TEST_F(InstrumentOpcodesTest, OutputDescriptions) {
    auto instrument = makeInstrument();
    for (int32_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        OutputInfo info;
        // Filling the struct with non-zero bytes first means the label ends properly only if the
        // instrument writes its own terminator, and the flags compare equal only if the whole
        // field is written.
        std::memset(&info, 0x55, sizeof info);
        const int32_t answer = instrument->dispatch(kOpOutputInfo, index, 0, &info, 0.0f);
        // Index 6 is one past the last of the six outputs, so the answer is 0 and the struct is
        // not looked at.
        if (index == 6) {
            EXPECT_EQ(answer, 0);
            continue;
        }
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(std::string(info.label), "Tamo. " + std::to_string(index + 1));
        EXPECT_EQ(info.flags, index < 2 ? 3 : 1);
    }
}

TEST_F(InstrumentOpcodesTest, ParameterTextsComeFromTheCurrentKit) {
    auto instrument = makeInstrument();
    char text[32];
    instrument->dispatch(kOpGetParamText, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "0.750000");
    // 0.125 is a power of two and so exact in a float, which lets both the printed text and the
    // value read back be compared without a tolerance.
    instrument->setParameter(kParamPadTune + 3, 0.125f);
    instrument->dispatch(kOpGetParamText, kParamPadTune + 3, 0, text, 0.0f);
    EXPECT_STREQ(text, "0.125000");
    instrument->dispatch(kOpGetParamLabel, kParamVelocity, 0, text, 0.0f);
    EXPECT_STREQ(text, "wave");
    instrument->dispatch(kOpGetParamLabel, kParamPadTune, 0, text, 0.0f);
    EXPECT_STREQ(text, "Percent");
    instrument->dispatch(kOpGetParamName, kParamPadPan + 9, 0, text, 0.0f);
    EXPECT_STREQ(text, " Pan10 ");
    EXPECT_EQ(instrument->getChannelParameter(9, kParamPadTune + 3), 0.125f);
}

TEST_F(InstrumentOpcodesTest, ProgramsKeepTheirOwnValues) {
    auto instrument = makeInstrument();
    instrument->setParameter(kParamPadVolume, 0.3f);
    // The copy goes from the current program, 0, to the one in the index argument, and it is a
    // snapshot: 0.3 stays in program 4 although program 0 moves on to 0.9.
    EXPECT_EQ(instrument->dispatch(kOpCopyProgram, 4, 0, nullptr, 0.0f), 1);
    instrument->setParameter(kParamPadVolume, 0.9f);
    instrument->dispatch(kOpSetProgram, 0, 4, nullptr, 0.0f);
    EXPECT_EQ(instrument->getParameter(kParamPadVolume), 0.3f);
    EXPECT_EQ(instrument->dispatch(kOpGetProgram, 0, 0, nullptr, 0.0f), 4);
    instrument->dispatch(kOpSetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(instrument->getParameter(kParamPadVolume), 0.9f);
    // Programs run from 0 to 19, so 20 and -1 are refused with 0.
    EXPECT_EQ(instrument->dispatch(kOpCopyProgram, 20, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(instrument->dispatch(kOpCopyProgram, -1, 0, nullptr, 0.0f), 0);

    char text[80];
    // Programs past the bundled kits carry the first kit's name, which is why the expected text
    // falls back to entry 0.
    for (int32_t index = 0; index < 20; ++index) {
        EXPECT_EQ(instrument->dispatch(kOpProgramNameAt, index, 0, text, 0.0f), 1);
        // Program 4 took program 0's name with its values.
        const char* expected =
            index < kBundledKitCount && index != 4 ? kBundledKitNames[index] : kBundledKitNames[0];
        EXPECT_STREQ(text, expected) << index;
    }
    EXPECT_EQ(instrument->dispatch(kOpProgramNameAt, 20, 0, text, 0.0f), 0);
}

TEST_F(InstrumentOpcodesTest, PadAuditionPlaysAndEchoes) {
    writeSample("a.wav", constant(2000, 16383));
    writeMap("GM Real Drumset.txt", {{2, 38, "Snare", "a.wav", 1, 127, 37, 39}});
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // Drops the requests made by the resume, so that the counts and positions below belong to the
    // auditions alone.
    RequestRecorder::reset(1);

    instrument->auditionPad(0); // no zone
    instrument->auditionPad(1);
    EXPECT_EQ(RequestRecorder::count(kHostSendEvents), 0);
    const Buses out = render(*instrument, 16);
    EXPECT_NE(out[0][0], 0.0f);
    EXPECT_EQ(instrument->engine()->soundingCount(), 1);
    // The zone spans keys 37 to 39 with root 38, so an audition plays the root key and not the
    // lowest one; its velocity is 96.
    EXPECT_EQ(newestVoice(*instrument)->key, 38);
    EXPECT_EQ(newestVoice(*instrument)->velocity, 96);

    instrument->setEchoEnabled(true);
    instrument->auditionPad(1);
    // The echo is sent during auditionPad itself, before any render: a note-on at frame 0, then
    // the same key with velocity 0 at frame 100.
    ASSERT_EQ(RequestRecorder::requests().size(), 2u);
    const MidiEvent& on = RequestRecorder::requests()[0].event;
    const MidiEvent& off = RequestRecorder::requests()[1].event;
    EXPECT_EQ(on.type, 1);
    EXPECT_EQ(on.byteSize, 24);
    EXPECT_EQ(on.deltaFrames, 0);
    EXPECT_EQ(on.midiData[0], 0x90);
    EXPECT_EQ(on.midiData[1], 38);
    EXPECT_EQ(on.midiData[2], 96);
    EXPECT_EQ(off.deltaFrames, 100);
    EXPECT_EQ(off.midiData[1], 38);
    EXPECT_EQ(off.midiData[2], 0);
}

TEST_F(InstrumentOpcodesTest, SuspendSilencesAndDropsEvents) {
    writeSample("a.wav", constant(20000, 16383));
    writeMap("GM Real Drumset.txt", {{1, 36, "Kick", "a.wav", 1, 127, 36, 36}});
    auto instrument = makeInstrument();
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    send(*instrument, {{0x90, 36, 127, 0}});
    EXPECT_NE(render(*instrument, 16)[0][0], 0.0f);
    // The 20000-frame sample has played just 16 frames, so the silence that follows comes from the
    // suspend and not from the sample running out.
    instrument->dispatch(kOpSetActive, 0, 0, nullptr, 0.0f);
    send(*instrument, {{0x90, 36, 127, 0}});
    EXPECT_EQ(render(*instrument, 16)[0][0], 0.0f);
    EXPECT_EQ(instrument->engine()->soundingCount(), 0);
    instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    send(*instrument, {{0x90, 36, 127, 0}});
    EXPECT_NE(render(*instrument, 16)[0][0], 0.0f);
}

} // namespace
