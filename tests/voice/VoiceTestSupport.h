// Test doubles for the voice engine: an owner with configurable buffer
// counts, a voice that records what the manager tells it, host event lists,
// and a check of the manager's list invariants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "host/EffectBase.h"
#include "host/PluginTypes.h"
#include "voice/Voice.h"
#include "voice/VoiceManager.h"

class TestOwner : public EffectBase {
  public:
    explicit TestOwner(int32_t inputs = 0, int32_t outputs = 2) : EffectBase(nullptr, 1, 0) {
        setInputCount(inputs);
        setOutputCount(outputs);
    }
    void processAdd(float**, float**, int32_t) override {}
};

// Records every call in fixed storage (no allocation), and answers release
// and steal as told. Rendering adds `level` to every frame of outputs[0] and,
// when present, outputs[1], so a test sees exactly which frames were played.
class RecordingVoice : public Voice {
  public:
    struct RenderCall {
        float* firstInput;
        float* firstOutput;
        int32_t frames;
    };
    static constexpr int32_t kMaxRenderCalls = 8;

    explicit RecordingVoice(EffectBase* owner, float level = 1.0f) noexcept
        : Voice(owner, 0), level(level) {
        ++liveCount;
    }
    ~RecordingVoice() override { --liveCount; }

    void noteOn(int32_t noteKey, double level) noexcept override {
        ++noteOns;
        noteOnKey = noteKey;
        noteOnLevel = level;
        if (finishAtNoteOn)
            state = VoiceState::Finished;
    }
    bool release(double value) noexcept override {
        ++releases;
        releaseValue = value;
        return releaseAnswer;
    }
    bool steal() noexcept override {
        ++steals;
        return stealAnswer;
    }
    void onFree() noexcept override { ++frees; }
    void volumeChanged(double value) noexcept override { lastVolume = value; }
    void panChanged(double value) noexcept override { lastPan = value; }
    void pitchBendChanged(double value) noexcept override { lastPitchBend = value; }
    void modulationChanged(double value) noexcept override { lastModulation = value; }
    void controllerChanged(int32_t controller, int32_t value) noexcept override {
        lastController = controller;
        lastControllerValue = value;
    }
    void render(float** inputs, float** outputs, int32_t frames) noexcept override {
        if (renderCallCount < kMaxRenderCalls)
            renderCalls[renderCallCount] = {inputs != nullptr ? inputs[0] : nullptr, outputs[0],
                                            frames};
        ++renderCallCount;
        for (int32_t i = 0; i < frames; ++i) {
            outputs[0][i] += level;
            if (outputs[1] != nullptr)
                outputs[1][i] += level;
        }
        if (finishAfterRenders > 0 && renderCallCount >= finishAfterRenders)
            state = VoiceState::Finished;
    }

    // Answers and behaviour
    bool releaseAnswer = true;
    bool stealAnswer = true;
    bool finishAtNoteOn = false;
    int32_t finishAfterRenders = 0; // 0: never finishes by itself
    float level;
    // For a pair renderer (VoiceManagerTest): whether this voice's blocks
    // may be added together with a neighbour's, and onto which buses.
    bool offersPlainRuns = false;
    bool monoRun = false;

    // Record
    int32_t noteOns = 0;
    int32_t noteOnKey = -1;
    double noteOnLevel = -1.0;
    int32_t releases = 0;
    double releaseValue = -1.0;
    int32_t steals = 0;
    int32_t frees = 0;
    double lastVolume = -1.0;
    double lastPan = -1.0;
    double lastPitchBend = -9.0;
    double lastModulation = -1.0;
    int32_t lastController = -1;
    int32_t lastControllerValue = -1;
    RenderCall renderCalls[kMaxRenderCalls] = {};
    int32_t renderCallCount = 0;
    int32_t plainRunsDone = 0;
    int32_t plainRunFrames = 0;

    static int32_t liveCount;
};

// A host event list with room for many events.
struct TestEventList {
    static constexpr int32_t kRoom = 256;
    int32_t count = 0;
    int32_t reserved = 0;
    MidiEvent* events[kRoom];
    MidiEvent storage[kRoom];

    void add(uint8_t b0, uint8_t b1, uint8_t b2, int32_t delta, int32_t type = kEventTypeMidi) {
        MidiEvent& event = storage[count];
        event = MidiEvent();
        event.type = type;
        event.byteSize = kMidiEventByteSize;
        event.deltaFrames = delta;
        event.midiData[0] = b0;
        event.midiData[1] = b1;
        event.midiData[2] = b2;
        events[count] = &event;
        ++count;
    }
    EventList* list() { return reinterpret_cast<EventList*>(this); }
};
static_assert(offsetof(TestEventList, events) == offsetof(EventList, events),
              "same header as the host's list");

// Every voice is in exactly one list, the links agree both ways, states match
// the list and the sounding count matches the list's length.
inline ::testing::AssertionResult listsAreConsistent(const VoiceManager& manager) {
    const int32_t capacity = manager.capacity();
    int32_t sounding = 0;
    const Voice* previous = nullptr;
    const Voice* voice = manager.soundingHead();
    for (; voice != nullptr && sounding <= capacity; voice = voice->next, ++sounding) {
        if (voice->previous != previous)
            return ::testing::AssertionFailure() << "broken back link in sounding list";
        if (voice->state != VoiceState::Sounding && voice->state != VoiceState::Finished)
            return ::testing::AssertionFailure() << "idle voice in sounding list";
        if (voice->manager != &manager)
            return ::testing::AssertionFailure() << "foreign voice";
        previous = voice;
    }
    if (voice != nullptr)
        return ::testing::AssertionFailure() << "sounding list longer than the capacity";
    if (manager.soundingTail() != previous)
        return ::testing::AssertionFailure() << "tail is not the last voice";
    if (sounding != manager.soundingCount())
        return ::testing::AssertionFailure()
               << "count " << manager.soundingCount() << " but " << sounding << " listed";
    int32_t idle = 0;
    previous = nullptr;
    for (voice = manager.freeList(); voice != nullptr && idle <= capacity;
         voice = voice->next, ++idle) {
        if (voice->previous != previous)
            return ::testing::AssertionFailure() << "broken back link in free list";
        if (voice->state != VoiceState::Idle)
            return ::testing::AssertionFailure() << "non-idle voice in free list";
        previous = voice;
    }
    if (sounding + idle != capacity)
        return ::testing::AssertionFailure()
               << sounding << " sounding + " << idle << " free != capacity " << capacity;
    return ::testing::AssertionSuccess();
}
