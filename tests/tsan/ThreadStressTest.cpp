// The audio side renders small blocks without pause while the user-interface
// side switches programs, renames one, changes the sample rate, idles past the
// reload timer and auditions pads. Built with ThreadSanitizer, this shows the
// hand-over between the two sides is free of data races; every sample must
// stay finite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "instrument/DrumInstrument.h"
#include "platform/Platform.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

// Answers 1 to the version request and 0 to everything else. It keeps no state, so either thread
// may call it.
int32_t TAMO_CALL quietHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    return request == kHostVersion ? 1 : 0;
}

// Four MIDI events with the list header that points at them. The pointers lead into this very
// object, so a copied or moved block would still refer to the events of the first one.
struct EventBlock {
    MidiEvent events[4];
    std::vector<char> bytes;
    EventList* list() { return reinterpret_cast<EventList*>(bytes.data()); }
    // The pointer array runs on past the end of the EventList struct, so the memory is sized for
    // four more pointers.
    EventBlock() : bytes(sizeof(EventList) + 4 * sizeof(MidiEvent*)) {
        auto* header = list();
        header->count = 4;
        auto** pointers = reinterpret_cast<MidiEvent**>(bytes.data() + offsetof(EventList, events));
        for (int i = 0; i < 4; ++i) {
            std::memset(&events[i], 0, sizeof(MidiEvent));
            events[i].type = kEventTypeMidi;
            events[i].byteSize = kMidiEventByteSize;
            pointers[i] = &events[i];
        }
    }
};

// The audio thread goes through the descriptor's entry points while this thread calls the
// instrument directly. The audio lambda refers to locals of this function, so it must be joined
// before they go.
TEST(ThreadStress, AudioKeepsRunningWhileTheInterfaceWorks) {
    testfiles::ScratchFolder folder("stress");
    std::vector<int16_t> hit;
    for (int i = 0; i < 3000; ++i)
        hit.push_back(static_cast<int16_t>((i * 37 % 2000) - 1000));
    folder.write("Samples/hit.wav", testfiles::wave16(hit, 1, 48000));
    const std::vector<testfiles::ZoneLine> zones =
        testfiles::padZones(3, [](int) { return "hit.wav"; });
    const std::string map = testfiles::sampleMap("Samples", zones);
    folder.write("GM Real Drumset.txt", map);
    folder.write("GM Jazz Drumset.txt", map);
    folder.write("Drums.smps", map);
    // The module path and the clock are set before the instrument exists, so that it finds the
    // maps written above and sees only test time.
    platformSetTestModulePath(folder.moduleStylePath("Tamo.module").c_str());
    uint32_t clock = 1000;
    platformSetTestClock(clock);

    DrumInstrument instrument(quietHost);
    instrument.dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // With no zones loaded the audio thread would have nothing to play and the test would show
    // little.
    ASSERT_GT(instrument.loadedZoneCount(), 0);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> allFinite{true};
    std::thread audio([&] {
        std::vector<float> buffers[kOutputCount];
        float* pointers[kOutputCount];
        for (int i = 0; i < kOutputCount; ++i) {
            buffers[i].assign(64, 0.0f);
            pointers[i] = buffers[i].data();
        }
        EventBlock block;
        PluginDescriptor* d = instrument.descriptor();
        int step = 0;
        while (!stop.load()) {
            for (int i = 0; i < 4; ++i) {
                // Offsets wrap at 64 and so need not ascend: step 5 gives 35, 48, 61 and 10.
                block.events[i].deltaFrames = (step * 7 + i * 13) % 64;
                block.events[i].midiData[0] = 0x90;
                block.events[i].midiData[1] = static_cast<uint8_t>(36 + (step + i) % 18);
                block.events[i].midiData[2] = static_cast<uint8_t>(1 + (step * 5 + i) % 127);
            }
            d->dispatchEntry(d, kOpEvents, 0, 0, block.list(), 0.0f);
            // Even steps render odd lengths from 1 to 63 and odd steps a full 64, so an event may
            // lie beyond its block.
            if (step % 2 == 0)
                d->replaceEntry(d, nullptr, pointers, 1 + step % 64);
            else
                d->accumulateEntry(d, nullptr, pointers, 64);
            for (int i = 0; i < kOutputCount; ++i)
                for (float value : buffers[i])
                    if (!std::isfinite(value))
                        allFinite.store(false);
            ++step;
            blocks.fetch_add(1);
        }
    });

    // Real time, not the test clock, bounds the loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int round = 0;
    char name[32];
    while (std::chrono::steady_clock::now() < until) {
        instrument.dispatch(kOpSetProgram, 0, round % 2 == 0 ? 5 : 0, nullptr, 0.0f);
        if (round % 3 == 0) {
            // The name goes through a writable buffer because dispatch takes a non-const pointer.
            // Round 0 writes "GM Jazz Drumset" and round 3 writes "Renamed".
            std::strcpy(name, round % 2 == 0 ? "GM Jazz Drumset" : "Renamed");
            instrument.dispatch(kOpSetProgramName, 0, 0, name, 0.0f);
        }
        // The rate travels in the float argument: 44100 in round 0, 48000 in round 4, 44100 again
        // in round 8.
        if (round % 4 == 0)
            instrument.dispatch(kOpSetSampleRate, 0, 0, nullptr,
                                round % 8 == 0 ? 44100.0f : 48000.0f);
        for (int pad = 0; pad < 18; pad += 5)
            instrument.auditionPad(pad);
        instrument.dispatch(kOpIdle, 0, 0, nullptr, 0.0f);
        // The idle call above sees the old time and the one below a time 1001 later, so every
        // round crosses the timer without waiting for it.
        clock += 1001;
        platformSetTestClock(clock);
        instrument.dispatch(kOpIdle, 0, 0, nullptr, 0.0f);
        instrument.setParameter(kParamPadTune + round % 18, static_cast<float>(round % 11) / 10);
        // Every tenth round switches the instrument off and on again while the audio thread goes
        // on rendering.
        if (round % 10 == 9) {
            instrument.dispatch(kOpSetActive, 0, 0, nullptr, 0.0f);
            instrument.dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
        }
        ++round;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    audio.join();
    platformSetTestModulePath(nullptr);
    platformClearTestClock();

    EXPECT_TRUE(allFinite.load());
    // These lower bounds keep the test from passing when one of the two sides hardly ran.
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(round, 10);
}

} // namespace
