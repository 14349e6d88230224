// The drum instrument as an LV2 plug-in: a drum engine of its own (the kits,
// the key map, the voices) behind LV2 ports, atom messages, the worker and
// the state extension.
//
// Threads, as LV2 names them:
// - instantiation (instantiate, activate, deactivate, save, restore, the
//   destructor): may load a kit directly; never runs together with run();
// - audio (run, work_response): never waits, locks or allocates. A kit change
//   (the Kit port, a patch:Set of the sample map) becomes one worker request.
//   run() plays on meanwhile, new notes included, with the kit it has; the
//   new kit takes over between two blocks, in work_response. Notes of the
//   old kit play on to their end, and the worker releases the old kit once
//   none is left;
// - worker (work): builds the new kit aside, and releases the kits run()
//   hands back. It never touches the engine, so a host may call it from
//   inside run();
// - save may come at any time beside run() and work(): it stores the kit last
//   chosen, which run(), work_response and restore hand over through a
//   LatestValue, so a save never waits for a load.
//
// Every load carries the generation it was asked in. A restore starts a new
// one: a load asked before it that is still on the worker is skipped or, when
// already running, its answer is dropped, so the restored kit is the one that
// plays, that save() stores and that patch:Get reports; a kit built for a
// dropped answer goes back to the worker for release.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "host/PluginTypes.h"
#include "instrument/DrumEngine.h"
#include "lv2/LatestValue.h"
#include "lv2/Lv2Protocol.h"
#include "samples/SampleZone.h"

namespace tamo_lv2 {

// Longest map path the plug-in takes (native form, terminator included).
constexpr int32_t kMapPathCapacity = 1024;
// MIDI events one run() passes on; later ones of the same block are dropped.
constexpr int32_t kMaxBlockEvents = 512;
// Sample maps larger than this are refused before a byte is read. A map is a
// line of text per zone (about 100 to 200 bytes with its file name): 1 MiB
// holds several thousand zones, more than every pad with 127 velocity layers
// and alternatives needs, while shipped and imported maps are a few
// kilobytes. A file beyond it is not a map, and reading it would hold the
// worker for seconds.
constexpr int64_t kMaxSampleMapBytes = int64_t{1} << 20;
// Echoed notes waiting for their frame (a note-off may fall into a later block).
constexpr int32_t kMaxPendingEchoes = 64;

struct Urids {
    LV2_URID atomBool, atomInt, atomFloat, atomPath, atomString, atomTuple, atomObject, atomBlank,
        atomSequence, atomUrid, atomEventTransfer;
    LV2_URID midiEvent;
    LV2_URID patchSet, patchGet, patchProperty, patchValue;
    LV2_URID sampleMap, audition, pad, echo, enabled, panelState, padLights, padLabels, labels,
        groups;
    LV2_URID stateProgram, stateProgramNames;
};

// What run() asks the worker for, and what the worker answers. Only the used
// part of `path` travels.
struct LoadRequest {
    KitMap* release;             // a kit no note plays any more, to release; or null
    uint32_t generation;         // of the kit choices the request belongs to
    int32_t program;             // the Kit port's program, or -1 for `path`
    char path[kMapPathCapacity]; // a map that gives no zones leaves the kit as it is
};
struct LoadResult {
    KitMap* kit;         // built aside, to play from the answer on; null: the kit stays
    uint32_t generation; // the request's; an answer of an older one is dropped
    int32_t zones;
    int32_t groups[kPadCount]; // each pad's voice group, for its label's colour
    char labels[kPadCount][kZoneNameSize];
    char path[kMapPathCapacity]; // the map now loaded
};

class Lv2Plugin final : private EchoTarget {
  public:
    // Null when a required feature is missing or memory ran out.
    static Lv2Plugin* create(double sampleRate, const char* bundlePath,
                             const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connectPort(uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run(uint32_t frames) noexcept;

    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           uint32_t size, const void* data);
    LV2_Worker_Status workResponse(uint32_t size, const void* data) noexcept;

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

  private:
    explicit Lv2Plugin(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule);

    void readControls() noexcept;
    void readMessages(uint32_t frames) noexcept;
    void readObject(const LV2_Atom_Object& object) noexcept;
    void requestLoad() noexcept;
    void writeNotifications(uint32_t frames) noexcept;
    void writeMapPath(LV2_Atom_Forge* forge) noexcept;
    void writeLabels(LV2_Atom_Forge* forge) noexcept;
    void writePanelState(LV2_Atom_Forge* forge, int64_t frame, int32_t lights) noexcept;
    // An audition's note (from inside run()), sent at its frame.
    void echoNote(int32_t key, int32_t velocity, int32_t delta) noexcept override;

    // Builds a kit from the first of `count` maps (native paths) that gives
    // zones and fills `result`; no kit when none does. False, with no kit,
    // when a restore has superseded `generation`. Not on the audio thread.
    bool loadMap(const char* const* paths, int32_t count, uint32_t generation, LoadResult* result);
    void programMapPath(int32_t program, char* path, size_t capacity);
    void fallbackMapPath(char* path, size_t capacity) const;
    // Hands a kit to the worker for release; kept for a later block when the
    // host cannot take the request now. Audio thread.
    void releaseLater(KitMap* kit) noexcept;
    void sendReleases() noexcept;
    // Takes a load's result of the current generation as the kit now loaded.
    void adoptResult(const LoadResult& result, size_t size) noexcept;
    // Hands the kit now chosen to save(): `path` empty for the program's own map.
    void publishChoice(int32_t program, const char* path) noexcept;

    DrumEngine engine_{this};
    double sampleRate_ = 44100.0;
    Urids urids_{};
    const LV2_URID_Map* map_;
    const LV2_Worker_Schedule* schedule_;
    // Where the kits lie (Lv2KitFolder.h), native with a trailing separator.
    char kitFolder_[kMapPathCapacity] = {};

    // Ports.
    const LV2_Atom_Sequence* control_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    float* audio_[kAudioPortCount] = {};
    const float* kitPort_ = nullptr;
    const float* parameterPorts_[kParameterPortCount] = {};

    LV2_Atom_Forge notifyForge_{};

    // Audio-thread state.
    float appliedValues_[kParameterPortCount] = {};        // held to range: the last finite values
    uint32_t parameterPortBits_[kParameterPortCount] = {}; // what the ports held at the last look
    uint32_t kitPortBits_ = 0;
    bool applyAllParameters_ = true;
    int32_t kitPortProgram_ = 0;             // the program the Kit port asked for last
    int32_t wantedProgram_ = -1;             // a program map waiting for the worker
    char wantedPath_[kMapPathCapacity] = {}; // a map path waiting for the worker
    bool workInFlight_ = false;
    bool active_ = false;
    bool sendMapPath_ = false;
    bool sendLabels_ = false;
    bool sendPanelState_ = false;
    int32_t lastLights_ = -1;
    bool lastEcho_ = false;
    char mapPath_[kMapPathCapacity] = {}; // the map loaded now
    char labels_[kPadCount][kZoneNameSize] = {};
    int32_t groups_[kPadCount] = {};

    struct BlockEvents {
        int32_t count;
        int32_t reserved;
        MidiEvent* events[kMaxBlockEvents];
    };
    BlockEvents blockEvents_{};
    MidiEvent eventStore_[kMaxBlockEvents] = {};

    struct PendingEcho {
        int64_t frame; // frames from the start of the current block
        uint8_t bytes[3];
    };
    PendingEcho echoes_[kMaxPendingEchoes] = {};
    int32_t echoCount_ = 0;

    LoadRequest request_{};
    static constexpr int32_t kMaxPendingReleases = 4;
    KitMap* pendingReleases_[kMaxPendingReleases] = {};
    // Kits on their way through the host's worker queues: built for an answer
    // or sent to be released. A host may drop what is still queued when it
    // frees the plug-in, so the destructor releases what is left here.
    static constexpr int32_t kMaxKitsInTransit = 8;
    std::atomic<KitMap*> kitsInTransit_[kMaxKitsInTransit] = {};
    void holdInTransit(KitMap* kit) noexcept;
    void endTransit(KitMap* kit) noexcept;
    LoadResult result_{}; // the worker's, written only in work()

    // One loader at a time (the worker, activate, restore), and the kit
    // names they turn into map paths.
    std::mutex loadLock_;
    std::atomic<uint32_t> generation_{0};

    // What save() stores: the kit chosen last.
    struct Choice {
        int32_t program;
        char path[kMapPathCapacity]; // empty: the program's own map
    };
    LatestValue<Choice> choice_;
};

} // namespace tamo_lv2
