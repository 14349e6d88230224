// An instrument linked into the test, with its module folder and clock under
// the test's control, maps and samples written into a scratch folder, and
// helpers to send notes and render blocks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "instrument/DrumInstrument.h"
#include "platform/Platform.h"
#include "samples/SampleZone.h"
#include "support/AudioFileImages.h"
#include "support/RequestRecorder.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"
#include "voice/DrumVoice.h"
#include "voice/VoiceGroup.h"
#include "voice/VoiceManager.h"

// Stands in for the host around a drum instrument built into the test program. A test writes its
// samples and map first, makes the instrument, activates it by opcode so that the kit loads, then
// sends notes and renders blocks, and checks the buffers, the recorded requests or the engine's
// own state. TestInstrument exposes the audio gate and counts label refreshes, which cannot be
// seen from the host side. Module path and clock are set for the whole platform layer, so they are
// put back after each test.
class TestInstrument : public DrumInstrument {
  public:
    explicit TestInstrument(HostCallback host) : DrumInstrument(host) {}
    using DrumInstrument::audioGate;
    int labelRefreshes = 0;

  protected:
    void padLabelsChanged() override { ++labelRefreshes; }
};

using Buses = std::array<std::vector<float>, kOutputCount>;

class InstrumentFixture : public ::testing::Test {
  protected:
    // Runs before an instrument exists, because makeInstrument passes the recorder's callback to
    // the constructor and a later load looks in the folder set here.
    void SetUp() override {
        RequestRecorder::reset(1);
        platformSetTestModulePath(folder_.moduleStylePath("Tamo.module").c_str());
        platformSetTestClock(clock_);
    }
    void TearDown() override {
        platformSetTestModulePath(nullptr);
        platformClearTestClock();
    }

    std::unique_ptr<TestInstrument> makeInstrument() {
        return std::make_unique<TestInstrument>(RequestRecorder::callback);
    }

    // A mono or stereo 16-bit sample of the given values, at 44.1 kHz.
    void writeSample(const std::string& name, const std::vector<int16_t>& values, int channels = 1,
                     uint32_t rate = 44100) {
        folder_.write("Samples/" + name, testfiles::wave16(values, channels, rate));
    }
    // Zone lines name the bare sample file; the map's folder entry, "Samples", matches the one
    // writeSample writes to.
    void writeMap(const std::string& mapName, const std::vector<testfiles::ZoneLine>& zones) {
        folder_.write(mapName, testfiles::sampleMap("Samples", zones));
    }

    static std::vector<int16_t> constant(int frames, int16_t value) {
        return std::vector<int16_t>(static_cast<size_t>(frames), value);
    }
    // Frame i holds i + 1, so frame 0 differs from silence and a value tells its position. Stay
    // below 32768 frames, where the 16-bit value would wrap.
    static std::vector<int16_t> ramp(int frames) {
        std::vector<int16_t> values;
        for (int i = 0; i < frames; ++i)
            values.push_back(static_cast<int16_t>(i + 1));
        return values;
    }
    // The float the reader makes of a 16-bit value.
    static float sampleValue(int value) { return static_cast<float>(value * (1.0 / 32766)); }

    struct Note {
        uint8_t status, key, velocity;
        int32_t delta;
    };
    static void send(DrumInstrument& instrument, const std::vector<Note>& notes) {
        std::vector<MidiEvent> events(notes.size());
        // Two null entries follow the real pointers, while the count below covers only the notes.
        std::vector<MidiEvent*> list(notes.size() + 2, nullptr);
        for (size_t i = 0; i < notes.size(); ++i) {
            events[i] = MidiEvent{};
            events[i].type = kEventTypeMidi;
            events[i].byteSize = kMidiEventByteSize;
            events[i].deltaFrames = notes[i].delta;
            events[i].midiData[0] = notes[i].status;
            events[i].midiData[1] = notes[i].key;
            events[i].midiData[2] = notes[i].velocity;
            list[i] = &events[i];
        }
        // The event list ends in an array of pointers that outgrows its declared size, so header
        // and pointers share one byte buffer. Buffer and events live only until this method
        // returns.
        std::vector<char> bytes(sizeof(EventList) + list.size() * sizeof(MidiEvent*));
        auto* header = reinterpret_cast<EventList*>(bytes.data());
        header->count = static_cast<int32_t>(notes.size());
        std::memcpy(bytes.data() + offsetof(EventList, events), list.data(),
                    list.size() * sizeof(MidiEvent*));
        instrument.dispatch(kOpEvents, 0, 0, header, 0.0f);
    }

    static Buses render(DrumInstrument& instrument, int32_t frames, bool replacing = true) {
        Buses buses;
        float* pointers[kOutputCount];
        for (int i = 0; i < kOutputCount; ++i) {
            // In replacing mode the 7.0 must be overwritten, so a frame the instrument leaves
            // alone shows up as sound. Accumulating adds to the buffer, so it starts at zero.
            buses[i].assign(static_cast<size_t>(frames), replacing ? 7.0f : 0.0f);
            pointers[i] = buses[i].data();
        }
        PluginDescriptor* d = instrument.descriptor();
        if (replacing)
            d->replaceEntry(d, nullptr, pointers, frames);
        else
            d->accumulateEntry(d, nullptr, pointers, frames);
        return buses;
    }

    static DrumVoice* newestVoice(DrumInstrument& instrument) {
        return static_cast<DrumVoice*>(instrument.engine()->soundingHead());
    }

    void advanceClock(uint32_t ms) {
        // Unsigned, so it wraps like a real tick counter: 0xFFFFFF00 plus 999 gives 743.
        clock_ += ms;
        platformSetTestClock(clock_);
    }

    testfiles::ScratchFolder folder_{"instrument"};
    uint32_t clock_ = 5000;
};
