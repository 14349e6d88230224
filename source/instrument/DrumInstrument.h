// The drum instrument: 20 kits of 74 parameters, no inputs, six outputs.
//
// The module's face of the drum engine (DrumEngine), which it owns for its
// whole life. Parameter and program opcodes are answered from the engine's
// current kit; event lists and audio blocks go to the engine; a kit's
// samples are (re)loaded outside the audio path, from resume or, after a
// program change, from the host's idle calls one second later. Echoed pad
// notes go to the host as event lists.
//
// Event timing: the deltas of an event list are frame offsets into the next
// rendered block; each event is played at its frame (see DrumEngine).
//
// Threads. The host's audio side calls processAdd, processReplace and
// kOpEvents; its user-interface side calls everything else (programs, names,
// rate, resume and suspend, idle, the editor's pad auditions). The two may
// overlap. The audio side never waits:
// - a kit load takes the engine from the audio side (see DrumEngine); audio
//   calls meanwhile render silence;
// - auditions and suspend's voice release are queued by the engine and
//   carried out by the audio side at the start of its next call;
// - the flags that cross threads are atomics.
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
#include "instrument/DrumEngine.h"

constexpr int32_t kDrumUniqueId = fourCharCode("aLin");
static_assert(kDrumUniqueId == 0x614C696E, "unique id");

// Milliseconds between a program change and the load of its samples.
constexpr uint32_t kReloadDelayMs = 1000;
constexpr int32_t kMapNameLength = 256;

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

    // --- the engine's state, for the editor, the host layer and tests --------
    float padGain(int32_t pad, bool right) const noexcept { return engine_.padGain(pad, right); }
    float kitValue(int32_t index) const noexcept { return engine_.kitValue(index); }
    const SampleZone* zoneAt(int32_t key, int32_t velocity) const noexcept {
        return engine_.zoneAt(key, velocity);
    }
    VoiceGroup* voiceGroup(int32_t group) const noexcept { return engine_.voiceGroup(group); }
    int32_t loadingCounter() const noexcept { return engine_.loadingCounter(); }
    bool padSounding(int32_t pad) const noexcept { return engine_.padSounding(pad); }
    const SampleZone* padZone(int32_t pad) const noexcept { return engine_.padZone(pad); }
    // The key-map cell of the pad's first playable zone; -1 when it has none.
    int32_t padFirstCell(int32_t pad) const noexcept { return engine_.padFirstCell(pad); }
    // Plays the pad's zone at velocity 96 (queued for the audio side) and,
    // with echo on, sends the note to the host.
    void auditionPad(int32_t pad) { engine_.auditionPad(pad); }
    // Whether auditions are echoed to the host as notes (the panel's logo).
    bool echoEnabled() const noexcept { return engine_.echoEnabled(); }
    void setEchoEnabled(bool enabled) noexcept { engine_.setEchoEnabled(enabled); }
    const DrumKit& kit(int32_t program) const { return engine_.kit(program); }
    int32_t currentKitIndex() const noexcept { return engine_.currentKit(); }
    int32_t loadedZoneCount() const noexcept { return engine_.loadedZoneCount(); }
    VoiceManager* engine() const noexcept { return engine_.voices(); }
    DrumEngine& drumEngine() noexcept { return engine_; }

    // --- state, for the host layer and tests -----------------------------------
    // A new rate forces a reload of the current map.
    void checkSampleRate(double rate);
    // False when memory ran out while the instrument was set up.
    bool isComplete() const noexcept { return engine_.isComplete(); }
    bool eventGateClosed() const noexcept { return eventGate_.load(); }
    bool isReloadPending() const noexcept { return reloadPending_.load(); }
    const char* loadedMapName() const noexcept { return lastMapName_; }

    // --- kit loading (user-interface thread; not re-entrant) ----------------
    // Sends the host's event and idle requests, loads the current kit's map
    // unless it is the one loaded last (falling back to "Drums.smps"), then
    // refreshes the editor and opens the event gate.
    void updateKitSamples();
    // Rebuilds the engine's key map from one map file (audio renders silence
    // meanwhile), at the host's current rate.
    void loadKitMap(const char* mapFileName);
    // Lets host events through, as updateKitSamples does after its load: for
    // a host layer that chooses and loads its maps itself.
    void openEventGate() noexcept { eventGate_.store(false); }

  protected:
    // Notifies the editor that the pad labels changed (a kit was loaded).
    virtual void padLabelsChanged() {}
    AudioGate& audioGate() noexcept { return engine_.audioGate(); }

  private:
    // Echoed notes leave as one-event lists through the host callback.
    class HostEcho final : public EchoTarget {
      public:
        explicit HostEcho(DrumInstrument& instrument) : instrument_(instrument) {}
        void echoNote(int32_t key, int32_t velocity, int32_t delta) override {
            instrument_.sendEcho(key, velocity, delta);
        }

      private:
        DrumInstrument& instrument_;
    };
    void sendEcho(int32_t key, int32_t velocity, int32_t delta);

    double loadedSampleRate_ = 44100.0;
    MidiEvent outgoingEvent_;
    EventList outgoingList_;
    // Tick count at which an armed reload runs; armed from the first idle
    // call that finds a reload pending.
    uint32_t reloadDeadline_ = 0;
    bool reloadArmed_ = false;
    char lastMapName_[kMapNameLength];
    std::atomic<bool> reloadPending_{true};
    std::atomic<bool> eventGate_{true}; // true = closed: host events are dropped

    HostEcho hostEcho_{*this};
    DrumEngine engine_{&hostEcho_};
};
