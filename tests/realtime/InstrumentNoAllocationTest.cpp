// The instrument's audio side must not allocate once a kit is loaded: this
// binary counts every allocation while a heavy event stream, auditions and
// suspends from the user-interface side, and many blocks of both process
// entries go through a loaded instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "instrument/DrumInstrument.h"
#include "platform/Platform.h"
#include "support/AudioFileImages.h"
#include "support/CountingAllocator.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"
#include "voice/VoiceManager.h"

namespace {

// The smallest host the instrument can be built on: it answers the version request with 1 and
// everything else with 0.
int32_t TAMO_CALL silentHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    return request == kHostVersion ? 1 : 0;
}

TEST(InstrumentNoAllocation, AudioSideAfterALoad) {
    testfiles::ScratchFolder folder("realtime");
    std::vector<int16_t> hit;
    // Values run from -2000 to 1999, and the stereo copy below inverts them for the right channel.
    for (int i = 0; i < 6000; ++i)
        hit.push_back(static_cast<int16_t>((i * 31 % 4000) - 2000));
    std::vector<int16_t> stereo;
    for (int16_t value : hit) {
        stereo.push_back(value);
        stereo.push_back(static_cast<int16_t>(-value));
    }
    folder.write("Samples/mono.wav", testfiles::wave16(hit, 1, 48000));
    folder.write("Samples/stereo.wav", testfiles::wave16(stereo, 2, 44100));
    const std::vector<testfiles::ZoneLine> zones =
        testfiles::padZones(4, [](int pad) { return pad % 2 == 0 ? "mono.wav" : "stereo.wav"; });
    folder.write("GM Real Drumset.txt", testfiles::sampleMap("Samples", zones));
    // The path has to be set before activation, because the kit text and samples are looked up
    // from it.
    platformSetTestModulePath(folder.moduleStylePath("Tamo.module").c_str());

    DrumInstrument instrument(silentHost);
    instrument.dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    ASSERT_EQ(instrument.loadedZoneCount(), 18);
    for (int pad = 0; pad < 18; ++pad) {
        // Tune steps through 0 to 1 in quarters and output through 0 to 1 in fifths, so
        // neighbouring pads differ in both.
        instrument.setParameter(kParamPadTune + pad, static_cast<float>(pad % 5) / 4);
        instrument.setParameter(kParamPadOutput + pad, static_cast<float>(pad % 6) / 5);
    }
    instrument.setEchoEnabled(true);

    MidiEvent events[8];
    // EventList ends in an array of pointers, so the raw bytes leave room for the eight that a
    // block can need at most.
    std::vector<char> listBytes(sizeof(EventList) + 8 * sizeof(MidiEvent*));
    auto* list = reinterpret_cast<EventList*>(listBytes.data());
    auto** pointers = reinterpret_cast<MidiEvent**>(listBytes.data() + offsetof(EventList, events));
    std::vector<float> buffers[kOutputCount];
    float* outputs[kOutputCount];
    for (int i = 0; i < kOutputCount; ++i) {
        buffers[i].assign(256, 0.0f);
        outputs[i] = buffers[i].data();
    }
    // A fixed seed makes each run send the same events. The shift drops the low bits, which repeat
    // quickly in a generator of this kind.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };

    // Everything the loop uses is allocated by now, so whatever is counted from here on comes from
    // the instrument.
    countingallocator::counting.store(true);
    for (int block = 0; block < 4000; ++block) {
        list->count = static_cast<int32_t>(next() % 9);
        for (int32_t i = 0; i < list->count; ++i) {
            std::memset(&events[i], 0, sizeof(MidiEvent));
            events[i].type = kEventTypeMidi;
            // The offset is drawn before the block length below, so an event can lie past the end
            // of a short block.
            events[i].deltaFrames = static_cast<int32_t>(next() % 256);
            const uint32_t kind = next() % 10;
            // Of ten kinds, seven are note-ons, two are note-offs and one is a change of
            // controller 7. Notes cover 30 to 59.
            events[i].midiData[0] = static_cast<uint8_t>(kind < 7 ? 0x90 : kind < 9 ? 0x80 : 0xB0);
            events[i].midiData[1] = static_cast<uint8_t>(kind == 9 ? 7 : 30 + next() % 30);
            events[i].midiData[2] = static_cast<uint8_t>(next() % 128);
            pointers[i] = &events[i];
        }
        instrument.dispatch(kOpEvents, 0, 0, list, 0.0f);
        if (block % 50 == 0)
            instrument.auditionPad(static_cast<int32_t>(next() % 18));
        // Happens at blocks 0, 997, 1994, 2991 and 3988, among the events and sound of a running
        // stream.
        if (block % 997 == 0) {
            instrument.dispatch(kOpSetActive, 0, 0, nullptr, 0.0f);
            instrument.dispatch(kOpSetActive, 0, 1, nullptr, 0.0f); // same map: no load
        }
        const auto frames = static_cast<int32_t>(1 + next() % 256);
        if (block % 3 == 0)
            instrument.processAdd(nullptr, outputs, frames);
        else
            instrument.processReplace(nullptr, outputs, frames);
    }
    // Counting stops before the checks, since the test framework may allocate for itself.
    countingallocator::counting.store(false);
    platformSetTestModulePath(nullptr);

    EXPECT_EQ(countingallocator::count.load(), 0);
    EXPECT_GT(instrument.engine()->capacity(), 0);
}

// The counter works, so a zero above means something.
TEST(InstrumentNoAllocation, CounterSeesAllocations) {
    // Only the new is inside the counted stretch. The count is shared by the whole binary, so it
    // goes back to zero at the end.
    countingallocator::counting.store(true);
    auto* probe = new int(3);
    countingallocator::counting.store(false);
    delete probe;
    EXPECT_GE(countingallocator::count.load(), 1);
    countingallocator::count.store(0);
}

} // namespace
