// The drum engine: everything that makes the sound, apart from the host
// interface that carries it.
//
// Owns, for its whole life: the 20 kits and the current one, the key map of
// the loaded kit (a KitMap) and the zones in it, the voice manager
// with its 32 drum voices, the 32 voice groups and their shared entry pool,
// the pad lights, the gate that hands the engine to a kit load and the queue
// of requests from the user-interface side. The module's instrument and the
// LV2 plug-in each own one and reach it only through the operations below;
// what goes back to a host (echoed pad notes) goes through an EchoTarget.
//
// Event timing: the deltas of an event list are frame offsets into the next
// rendered block. The events are kept until that block is rendered, and the
// block is rendered in pieces that end at the events' frames: each event
// reaches the voices at its own frame, after every voice has played the
// frames before it. So a choke, a steal or a retrigger is decided against
// voices exactly as they stand at that frame, and a host's block length
// never changes what is heard. A delta below 0 counts as 0, one at or beyond
// the block's length as its last frame; events of one frame keep their list
// order.
//
// Threads. The audio side calls handleEvents, renderAdd and renderReplace;
// the user-interface side everything else. The audio side never waits:
// - a kit load takes the engine through the AudioGate (loadingCounter plus
//   "audio call in progress"); audio calls meanwhile render silence;
// - auditions and the release of all voices are queued and carried out by
//   the audio side at the start of its next call;
// - parameter values, the current kit and the pad lights are atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "Common/Limits.h"
#include "host/PluginTypes.h"
#include "instrument/AudioHandOver.h"
#include "instrument/DrumKit.h"
#include "instrument/KitMap.h"

class GroupEntryPool;
class VoiceGroup;
class VoiceManager;
struct SampleZone;

constexpr int32_t kProgramCount = kKitCount;
constexpr int32_t kOutputCount = 6;
constexpr int32_t kAuditionVelocity = 96;
constexpr int32_t kEchoNoteOffDelta = 100;
// MIDI events one block keeps for its frames; later ones are dropped.
constexpr int32_t kMaxKeptEvents = 1024;

// Where the engine sends the notes a pad audition echoes to the host: a
// note-on (velocity 1..127) or, with velocity 0, the note's end. `delta` is
// the frame offset from the audition.
class EchoTarget {
  public:
    virtual void echoNote(int32_t key, int32_t velocity, int32_t delta) = 0;

  protected:
    ~EchoTarget() = default;
};

class DrumEngine {
  public:
    // `echo` (may be null) receives the echoed audition notes.
    explicit DrumEngine(EchoTarget* echo) noexcept;
    ~DrumEngine();

    // False when memory ran out while the engine was set up.
    bool isComplete() const noexcept;

    // --- kits and parameters (any thread) -----------------------------------
    DrumKit& kit(int32_t program) noexcept { return *kits_[program]; }
    const DrumKit& kit(int32_t program) const noexcept { return *kits_[program]; }
    int32_t currentKit() const noexcept { return currentKit_.load(std::memory_order_relaxed); }
    // Makes `program` (0..19) the current kit; its samples are not loaded.
    void selectKit(int32_t program) noexcept;
    // Parameter `index` (0..73) of the current kit; 0 outside that range.
    float kitValue(int32_t index) const noexcept;
    // Stores the value in parameter `index` of the current kit; false for an
    // index outside 0..73.
    bool setKitValue(int32_t index, float value) noexcept;
    // The pad's gain towards one side: volume x pan share x 2 x master.
    float padGain(int32_t pad, bool right) const noexcept;

    // --- audio side -----------------------------------------------------------
    // Carries out the queued requests, then keeps the list's MIDI events for
    // the next rendered block; a null list only carries out the requests.
    // Nothing while a kit load holds the engine.
    void handleEvents(EventList* events) noexcept;
    // Adds the voices into the six outputs. Nothing while a kit load holds
    // the engine.
    void renderAdd(float** outputs, int32_t frames) noexcept;
    // Writes the voices over the six outputs; silence while a kit load holds
    // the engine.
    void renderReplace(float** outputs, int32_t frames) noexcept;

    // --- requests (any thread; carried out by the audio side) -----------------
    // Plays the pad's zone at velocity 96 and, with echo on, sends the note
    // and its end to the echo target.
    void auditionPad(int32_t pad);
    // Silences every voice at once.
    void requestFreeAllVoices() noexcept;
    bool echoEnabled() const noexcept { return echoToHost_.load(); }
    void setEchoEnabled(bool enabled) noexcept { echoToHost_.store(enabled); }

    // --- key map and voices ------------------------------------------------------
    // The key map's zone for a key and velocity (each 0..127); null for an
    // empty cell or arguments outside the map.
    const SampleZone* zoneAt(int32_t key, int32_t velocity) const noexcept {
        return kit_->zoneAt(key, velocity);
    }
    // The kit that plays: new notes are looked up in it.
    KitMap* kitMap() const noexcept { return kit_; }
    // The zone at the pad's first cell, if it has sample data; else null.
    const SampleZone* padZone(int32_t pad) const noexcept;
    // The key-map cell of the pad's first playable zone; -1 when it has none.
    int32_t padFirstCell(int32_t pad) const noexcept;
    // Voice group `group` (0..31); null outside that range.
    VoiceGroup* voiceGroup(int32_t group) const noexcept;
    VoiceManager* voices() const noexcept { return voiceManager_; }
    // True while a voice of the pad (0..17) sounds.
    bool padSounding(int32_t pad) const noexcept;
    // Bit n set while a voice of pad n sounds.
    int32_t soundingPads() const noexcept {
        return static_cast<int32_t>(soundingPads_.load(std::memory_order_relaxed));
    }
    // A voice of the pad starts (true) or ends (false); the pad's light. Every
    // block of a sounding voice sets it: stored only on a change, so that the
    // panel's thread does not see the line written over and over.
    // Only the audio side writes the lights (a load with the audio held off
    // clears them), so a plain store suffices.
    void setPadSounding(int32_t pad, bool sounding) noexcept {
        if (pad < 0 || pad >= kPadCount)
            return;
        const uint32_t bit = 1u << pad;
        const uint32_t lights = soundingPads_.load(std::memory_order_relaxed);
        const uint32_t wanted = sounding ? lights | bit : lights & ~bit;
        if (wanted != lights)
            soundingPads_.store(wanted, std::memory_order_relaxed);
    }
    // Non-zero while a kit load holds the engine.
    int32_t loadingCounter() const noexcept { return audioGate_.loadingCounter(); }
    AudioGate& audioGate() noexcept { return audioGate_; }

    // --- kit loading (user-interface thread; not re-entrant) ----------------
    // Rebuilds the key map from one map file, its samples made for
    // `sampleRate`, with the engine taken from the audio side for the whole
    // load (audio renders silence meanwhile). The only writer of the key map,
    // the pads' first cells and the group limits. Answers the zones read.
    int32_t loadKitMap(const char* mapFileName, double sampleRate);
    // Zones read by the last load.
    int32_t loadedZoneCount() const noexcept { return kit_->zoneCount; }

    // --- kits built aside ---------------------------------------------------------
    // A face that cannot stop the sound for a load builds the new kit on
    // another thread (buildKit), hands it to the audio side between blocks
    // (swapKit), and releases each kit the audio side gives back
    // (takeUnusedKit) on that other thread again (releaseKit). Notes of the
    // old kit play on to their end; new notes play the new kit.
    //
    // Any thread: a new kit read from one map, or null when memory ran out.
    static KitMap* buildKit(const char* mapFileName, double sampleRate);
    static void releaseKit(KitMap* kit) noexcept { delete kit; }
    // Audio side, between blocks: `kit` plays from now on, and the kit it
    // replaces waits until its last note has ended. False (nothing changes)
    // when kMaxRetiredKits kits are waiting already.
    bool swapKit(KitMap* kit) noexcept;
    // Audio side: whether swapKit would take a kit now.
    bool canSwapKit() const noexcept;
    // Audio side: asks every voice still playing a replaced kit to give way,
    // so that those kits are free within 64 frames.
    void fadeReplacedKits() noexcept;
    // Audio side, after a block: a replaced kit whose notes have all ended,
    // to be released off the audio side; null when there is none.
    KitMap* takeUnusedKit() noexcept;
    // The other side, while it holds the engine (no audio call runs): `kit`
    // plays from now on, every voice stopped at once, and every kit it
    // replaces released.
    void adoptKit(KitMap* kit);

  private:
    static constexpr int32_t kDiscardFrames = 8192;
    static constexpr int32_t kMaxRetiredKits = 2;
    float** usableOutputs(float** outputs, int32_t frames, float** substitutes) noexcept;
    void releaseSamples();
    // Stops every voice and empties the groups; with the engine held.
    void stopVoicesForLoad() noexcept;
    void applyGroupLimits() noexcept;
    bool kitPlaying(const KitMap* kit) const noexcept;
    void drainRequests() noexcept;
    void keepEvents(EventList* events) noexcept;
    // Adds the voices into `buses` over the block, the kept events played at
    // their frames; the events are used up.
    void renderBlock(float** buses, int32_t frames) noexcept;
    void playEvent(const uint8_t* bytes) noexcept;

    // A MIDI event kept for the next block. A message that continued the
    // running status is kept with its status byte, so that playing the
    // events in frame order reads every message as the list meant it.
    struct BlockEvent {
        int32_t frame;
        uint8_t bytes[4];
    };

    // The key map, the pads' first cells and the group limits change only
    // inside loadKitMap, with the engine held.
    std::atomic<uint32_t> soundingPads_{0}; // bit n: pad n's light
    KitMap* kit_ = nullptr;
    KitMap* retired_[kMaxRetiredKits] = {}; // replaced, with notes still playing
    VoiceGroup* voiceGroups_[kVoiceGroupCount];
    GroupEntryPool* groupEntryPool_ = nullptr;
    DrumKit* kits_[kProgramCount];
    VoiceManager* voiceManager_ = nullptr;
    EchoTarget* echo_;
    std::atomic<bool> echoToHost_{false};
    std::atomic<int32_t> currentKit_{0};

    AudioGate audioGate_;
    EngineRequestQueue requests_;
    float discardBuffer_[kDiscardFrames]; // written by voices routed to a null output
    std::atomic<bool> freeAllRequested_{false};

    // Audio side only.
    BlockEvent blockEvents_[kMaxKeptEvents];
    int32_t blockEventCount_ = 0;
    uint8_t runningStatus_ = 0; // of the events kept so far, in list order; 0 = none
    MidiEvent playedEvent_;     // one event at a time goes to the voices, at delta 0
    EventList playedList_;

    DrumEngine(const DrumEngine&) = delete;
    DrumEngine& operator=(const DrumEngine&) = delete;
};
