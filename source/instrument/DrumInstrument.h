// The drum instrument: 20 kits of 74 parameters, no inputs, six outputs.
//
// Owns, for its whole life: the kits, the key map `zoneTable` and the zones in
// it, the voice manager with its 32 drum voices, the 32 voice groups and
// their shared entry pool. Parameter and program opcodes are answered from the
// current kit; event lists and audio blocks go to the voice manager; a kit's
// samples are (re)loaded outside the audio path, from resume or, after a
// program change, from the host's idle calls one second later.
//
// Event timing: the deltas of an event list are frame offsets into the next
// rendered block, in order, each below that block's length.
//
// Threads. The host's audio side calls processAdd, processReplace and
// kOpEvents; its user-interface side calls everything else (programs, names,
// rate, resume and suspend, idle, the editor's pad auditions). The two may
// overlap. The audio side never waits:
// - a kit load takes the engine through the AudioGate (loadingCounter plus
//   "audio call in progress"); audio calls meanwhile render silence;
// - auditions and suspend's voice release are queued and carried out by the
//   audio side at the start of its next call;
// - parameter values, the current kit, the pad lights and the flags that
//   cross threads are atomics.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <atomic>
#include <cstdint>

#include "Common/Limits.h"
#include "host/ExtendedEffect.h"
#include "instrument/AudioHandOver.h"
#include "instrument/DrumKit.h"

class GroupEntryPool;
class VoiceGroup;
class VoiceManager;
struct SampleZone;

constexpr int32_t kProgramCount = kKitCount;
constexpr int32_t kOutputCount = 6;
constexpr int32_t kDrumUniqueId = fourCharCode("aLin");
static_assert(kDrumUniqueId == 0x614C696E, "unique id");

// Milliseconds between a program change and the load of its samples.
constexpr uint32_t kReloadDelayMs = 1000;
constexpr int32_t kMapNameLength = 256;
constexpr int32_t kAuditionVelocity = 96;
constexpr int32_t kEchoNoteOffDelta = 100;

class DrumInstrument : public ExtendedEffect {
  public:
    explicit DrumInstrument(HostCallback host);
    ~DrumInstrument() override; // 0

    // --- parameters (any thread) -------------------------------------------
    void setParameter(int32_t index, float value) override; // 1
    float getParameter(int32_t index) override;             // 2

    // --- processing (audio thread) -----------------------------------------
    void processAdd(float** inputs, float** outputs, int32_t frames) override;     // 4
    void processReplace(float** inputs, float** outputs, int32_t frames) override; // 5

    // --- programs and texts (user-interface thread) -------------------------
    void setProgram(int32_t program) override;                   // 10
    void setProgramName(char* name) override;                    // 11
    void getProgramName(char* name) override;                    // 12
    void getParameterLabel(int32_t index, char* label) override; // 13
    void getParameterText(int32_t index, char* text) override;   // 14
    void getParameterName(int32_t index, char* text) override;   // 15

    // --- stream set-up (user-interface thread) ------------------------------
    void setSampleRate(float sampleRate) override; // 19
    void setBlockSize(int32_t blockSize) override; // 20
    void suspend() override;                       // 21
    void resume() override;                        // 22

    // --- extended operations ------------------------------------------------
    int32_t processEventList(EventList* events) override;                        // 49 (audio)
    float getChannelParameter(int32_t channel, int32_t index) override;          // 54
    bool getProgramNameAt(int32_t category, int32_t index, char* text) override; // 56
    bool copyProgram(int32_t destination) override;                              // 57
    bool getOutputInfo(int32_t index, OutputInfo* info) override;                // 70
    bool getEffectName(char* text) override;                                     // 107
    bool getVendorName(char* text) override;                                     // 109
    bool getProductName(char* text) override;                                    // 110
    int32_t getVendorVersion() override;                                         // 111
    int32_t canDo(const char* text) override;                                    // 113
    int32_t periodicIdle() override;                                             // 117

    // --- used by the voices (audio thread) ------------------------------------
    // The pad's gain towards one side: volume x pan share x 2 x master.
    float padGain(int32_t pad, bool right) const noexcept;
    // Parameter `index` (0..73) of the current kit; 0 outside that range.
    float kitValue(int32_t index) const noexcept;
    // The key map's zone for a key and velocity (each 0..127); null for an
    // empty cell or arguments outside the map.
    const SampleZone* zoneAt(int32_t key, int32_t velocity) const noexcept;
    // Voice group `group` (0..31); null outside that range.
    VoiceGroup* voiceGroup(int32_t group) const noexcept;
    // A voice of the pad starts (true) or ends (false); the pad's light. Every
    // block of a sounding voice sets it: stored only on a change, so that the
    // panel's thread does not see the line written over and over.
    void setPadSounding(int32_t pad, bool sounding) noexcept {
        const uint8_t value = sounding ? 1 : 0;
        if (pad >= 0 && pad < kPadCount &&
            padSounding_[pad].load(std::memory_order_relaxed) != value)
            padSounding_[pad].store(value, std::memory_order_relaxed);
    }
    // Non-zero while a kit load holds the engine.
    int32_t loadingCounter() const noexcept { return audioGate_.loadingCounter(); }

    // --- used by the editor (user-interface thread) ---------------------------
    // True while a voice of the pad (0..17) sounds.
    bool padSounding(int32_t pad) const noexcept;
    // The zone at the pad's first cell, if it has sample data; else null.
    const SampleZone* padZone(int32_t pad) const noexcept;
    // Plays the pad's zone at velocity 96 (queued for the audio side) and,
    // with echo on, sends the note to the host.
    void auditionPad(int32_t pad);
    // Whether auditions are echoed to the host as notes (the panel's logo).
    bool echoEnabled() const noexcept { return echoToHost_.load(); }
    void setEchoEnabled(bool enabled) noexcept { echoToHost_.store(enabled); }

    // --- state, for the host layer and tests -----------------------------------
    // A new rate forces a reload of the current map.
    void checkSampleRate(double rate);
    // False when memory ran out while the instrument was set up.
    bool isComplete() const noexcept;
    const DrumKit& kit(int32_t program) const { return *kits_[program]; }
    int32_t currentKitIndex() const noexcept { return currentKit_.load(std::memory_order_relaxed); }
    bool eventGateClosed() const noexcept { return eventGate_.load(); }
    bool isReloadPending() const noexcept { return reloadPending_.load(); }
    const char* loadedMapName() const noexcept { return lastMapName_; }
    int32_t loadedZoneCount() const noexcept { return zonesLoaded_; }
    // The key-map cell of the pad's first playable zone; -1 when it has none.
    int32_t padFirstCell(int32_t pad) const noexcept;
    VoiceManager* engine() const noexcept { return voiceManager_; }

    // --- kit loading (user-interface thread; not re-entrant) ----------------
    // Sends the host's event and idle requests, loads the current kit's map
    // unless it is the one loaded last (falling back to "Drums.smps"), then
    // refreshes the editor and opens the event gate.
    void updateKitSamples();
    // Rebuilds the key map from one map file, with the engine taken from the
    // audio side for the whole load (audio renders silence meanwhile). The
    // only writer of the key map, the pads' first cells and the group limits.
    void loadKitMap(const char* mapFileName);
    // Lets host events through, as updateKitSamples does after its load: for
    // a host layer that chooses and loads its maps itself.
    void openEventGate() noexcept { eventGate_.store(false); }

  protected:
    // Notifies the editor that the pad labels changed (a kit was loaded).
    virtual void padLabelsChanged() {}
    AudioGate& audioGate() noexcept { return audioGate_; }

  private:
    static constexpr int32_t kDiscardFrames = 8192;
    float** usableOutputs(float** outputs, int32_t frames, float** substitutes) noexcept;
    void releaseSamples();
    void drainEngineRequests() noexcept;
    void sendEcho(int32_t key, int32_t velocity, int32_t delta);

    // The instrument's data model. The key map, the pads' first cells and the
    // group limits change only inside loadKitMap, with the engine held.
    std::atomic<uint8_t> padSounding_[kPadCount];
    double loadedSampleRate_ = 44100.0;
    MidiEvent outgoingEvent_;
    EventList outgoingList_;
    int32_t padFirstCell_[kPadCount];
    SampleZone* zoneTable_[kKeyMapCells];
    VoiceGroup* voiceGroups_[kVoiceGroupCount];
    GroupEntryPool* groupEntryPool_ = nullptr;
    DrumKit* kits_[kProgramCount];
    VoiceManager* voiceManager_ = nullptr;
    int32_t zonesLoaded_ = 0;
    // Tick count at which an armed reload runs; armed from the first idle
    // call that finds a reload pending.
    uint32_t reloadDeadline_ = 0;
    bool reloadArmed_ = false;
    char lastMapName_[kMapNameLength];
    std::atomic<bool> reloadPending_{true};
    std::atomic<bool> echoToHost_{false};
    std::atomic<bool> eventGate_{true}; // true = closed: host events are dropped

    AudioGate audioGate_;
    EngineRequestQueue engineRequests_;
    float discardBuffer_[kDiscardFrames]; // written by voices routed to a null output
    std::atomic<bool> freeAllRequested_{false};
    std::atomic<int32_t> currentKit_{0};
};
