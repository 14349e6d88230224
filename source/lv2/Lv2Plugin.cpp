#include "lv2/Lv2Plugin.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include "Common/BoundedText.h"
#include "Common/Limits.h"
#include "instrument/BundledKits.h"
#include "lv2/AtomReader.h"
#include "lv2/Lv2KitFolder.h"
#include "lv2/PortValues.h"
#include "platform/Platform.h"
#include "samples/SampleZone.h"

namespace tamo_lv2 {

namespace {

// The worker's answer to a release; shorter than any load's answer.
const uint8_t kReleasedAnswer = 1;

// A native absolute path in the engine's form: a leading double backslash
// stands for the root, every separator a backslash.
bool engineForm(const char* native, char* out, size_t capacity) noexcept {
    // The 2 extra bytes are the second leading backslash and the terminator: "/a/b" has 4
    // characters and becomes 5 plus the terminator.
    if (native[0] != '/' || std::strlen(native) + 2 > capacity)
        return false;
    size_t o = 0;
    out[o++] = '\\';
    for (const char* c = native; *c != '\0'; ++c)
        out[o++] = *c == '/' ? '\\' : *c;
    out[o] = '\0';
    return true;
}

// The list ends with a null entry. A feature that carries null data gives the same answer as an
// absent one.
const void* feature(const LV2_Feature* const* features, const char* uri) noexcept {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0)
            return features[i]->data;
    return nullptr;
}

// Gives back a path the host's map-path feature made, through its free-path
// feature where it offers one.
void releaseHostPath(const LV2_Feature* const* features, char* path) noexcept {
    if (path == nullptr)
        return;
    // Without this feature the path counts as allocated with malloc and goes to free.
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath));
    if (freePath != nullptr)
        freePath->free_path(freePath->handle, path);
    else
        std::free(path);
}

// True for a file that exists and is larger than any sample map: it is
// refused without being read.
bool tooLargeForAMap(const char* enginePath) noexcept {
    const PlatformFile file = platformOpenRead(enginePath, nullptr);
    if (file == kPlatformNoFile)
        return false; // missing: the map reader says so as for any map
    const int64_t size = platformFileSize(file, nullptr);
    platformClose(file);
    return size > kMaxSampleMapBytes;
}

// A port's value as bits, read once: a host may write it meanwhile.
uint32_t portBits(const float* port) noexcept {
    uint32_t bits;
    std::memcpy(&bits, port, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) noexcept {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Size of a request or result up to the end of its path text.
template <typename Message> uint32_t usedSize(const Message& message) noexcept {
    return static_cast<uint32_t>(offsetof(Message, path) + std::strlen(message.path) + 1);
}

} // namespace

Lv2Plugin::Lv2Plugin(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule)
    : map_(map), schedule_(schedule) {
    const auto urid = [map](const char* uri) { return map->map(map->handle, uri); };
    urids_.atomBool = urid(LV2_ATOM__Bool);
    urids_.atomInt = urid(LV2_ATOM__Int);
    urids_.atomFloat = urid(LV2_ATOM__Float);
    urids_.atomPath = urid(LV2_ATOM__Path);
    urids_.atomString = urid(LV2_ATOM__String);
    urids_.atomTuple = urid(LV2_ATOM__Tuple);
    urids_.atomObject = urid(LV2_ATOM__Object);
    urids_.atomBlank = urid(LV2_ATOM__Blank);
    urids_.atomSequence = urid(LV2_ATOM__Sequence);
    urids_.atomUrid = urid(LV2_ATOM__URID);
    urids_.atomEventTransfer = urid(LV2_ATOM__eventTransfer);
    urids_.midiEvent = urid(LV2_MIDI__MidiEvent);
    urids_.patchSet = urid(LV2_PATCH__Set);
    urids_.patchGet = urid(LV2_PATCH__Get);
    urids_.patchProperty = urid(LV2_PATCH__property);
    urids_.patchValue = urid(LV2_PATCH__value);
    urids_.sampleMap = urid(kSampleMap);
    urids_.audition = urid(kAudition);
    urids_.pad = urid(kPad);
    urids_.echo = urid(kEcho);
    urids_.enabled = urid(kEnabled);
    urids_.panelState = urid(kPanelState);
    urids_.padLights = urid(kPadLights);
    urids_.padLabels = urid(kPadLabels);
    urids_.labels = urid(kLabels);
    urids_.groups = urid(kGroups);
    urids_.stateProgram = urid(kStateProgram);
    urids_.stateProgramNames = urid(kStateProgramNames);
    // The forge maps its URIs here: a host's map may lock or allocate.
    lv2_atom_forge_init(&notifyForge_, const_cast<LV2_URID_Map*>(map));
    // A port that never held a number plays its parameter's default.
    for (uint32_t i = 0; i < kParameterPortCount; ++i)
        appliedValues_[i] = engine_.kitValue(static_cast<int32_t>(i));
    for (int32_t i = 0; i < kMaxBlockEvents; ++i) {
        eventStore_[i].type = kEventTypeMidi;
        eventStore_[i].byteSize = kMidiEventByteSize;
        blockEvents_.events[i] = &eventStore_[i];
    }
}

Lv2Plugin::~Lv2Plugin() {
    for (KitMap* kit : pendingReleases_)
        DrumEngine::releaseKit(kit);
    for (std::atomic<KitMap*>& kit : kitsInTransit_)
        DrumEngine::releaseKit(kit.exchange(nullptr));
}

// Lock-free: the worker and the audio thread both hand kits over.
void Lv2Plugin::holdInTransit(KitMap* kit) noexcept {
    if (kit == nullptr)
        return;
    for (std::atomic<KitMap*>& slot : kitsInTransit_) {
        KitMap* empty = nullptr;
        if (slot.compare_exchange_strong(empty, kit, std::memory_order_acq_rel))
            return;
    }
    // No room: the kit is released only if its message arrives. Unreachable
    // while one load and at most a few releases are under way at once.
}

void Lv2Plugin::endTransit(KitMap* kit) noexcept {
    if (kit == nullptr)
        return;
    for (std::atomic<KitMap*>& slot : kitsInTransit_) {
        KitMap* expected = kit;
        if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            return;
    }
}

Lv2Plugin* Lv2Plugin::create(double sampleRate, const char* bundlePath,
                             const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* schedule =
        static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
    if (map == nullptr || schedule == nullptr || bundlePath == nullptr || !(sampleRate > 0.0))
        return nullptr;
    // The bundle path ends in a separator; kit maps are joined to it directly.
    const size_t bundleLength = std::strlen(bundlePath);
    if (bundleLength == 0 || bundleLength + kKitNameSize + 16 >= kMapPathCapacity)
        return nullptr;
    auto* plugin = new (std::nothrow) Lv2Plugin(map, schedule);
    if (plugin == nullptr)
        return nullptr;
    if (!plugin->engine_.isComplete()) {
        delete plugin;
        return nullptr;
    }
    if (!findKitFolder(bundlePath, plugin->kitFolder_, sizeof plugin->kitFolder_)) {
        delete plugin;
        return nullptr;
    }
    // The rate as the module takes it from its host, in single precision.
    plugin->sampleRate_ = static_cast<float>(sampleRate);
    return plugin;
}

// --- ports ---------------------------------------------------------------------

void Lv2Plugin::connectPort(uint32_t port, void* data) noexcept {
    if (port == kControlInPort)
        control_ = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kNotifyOutPort)
        notify_ = static_cast<LV2_Atom_Sequence*>(data);
    else if (port >= kFirstAudioPort && port < kFirstAudioPort + kAudioPortCount)
        audio_[port - kFirstAudioPort] = static_cast<float*>(data);
    else if (port == kKitPort)
        kitPort_ = static_cast<const float*>(data);
    else if (port >= kFirstParameterPort && port < kPortCount)
        parameterPorts_[port - kFirstParameterPort] = static_cast<const float*>(data);
}

// --- stream --------------------------------------------------------------------

void Lv2Plugin::activate() {
    // A Kit port already connected chooses the first kit, which saves the
    // first run() a second load.
    if (mapPath_[0] == '\0' && kitPort_ != nullptr)
        engine_.selectKit(heldKitProgram(*kitPort_, engine_.currentKit(), kProgramCount));
    if (mapPath_[0] == '\0') {
        char path[kMapPathCapacity];
        char fallback[kMapPathCapacity];
        programMapPath(engine_.currentKit(), path, sizeof path);
        fallbackMapPath(fallback, sizeof fallback);
        const char* const paths[] = {path, fallback};
        LoadResult result;
        if (loadMap(paths, 2, generation_.load(), &result) && result.kit != nullptr) {
            engine_.adoptKit(result.kit);
            adoptResult(result, usedSize(result));
            publishChoice(engine_.currentKit(), mapPath_);
        }
    }
    kitPortProgram_ = engine_.currentKit();
    applyAllParameters_ = true;
    active_ = true;
}

void Lv2Plugin::deactivate() {
    active_ = false;
    engine_.requestFreeAllVoices();
}

void Lv2Plugin::run(uint32_t frames) noexcept {
    const auto length = static_cast<int32_t>(frames);
    if (!active_ || length < 0) {
        for (float* bus : audio_)
            if (bus != nullptr)
                std::memset(bus, 0, sizeof(float) * frames);
        return;
    }
    readControls();
    blockEvents_.count = 0;
    readMessages(frames);
    if (blockEvents_.count > 0)
        engine_.handleEvents(reinterpret_cast<EventList*>(&blockEvents_));
    engine_.renderReplace(audio_, length);
    if (KitMap* unused = engine_.takeUnusedKit())
        releaseLater(unused);
    sendReleases();
    requestLoad();
    writeNotifications(frames);
}

void Lv2Plugin::readControls() noexcept {
    // A port that holds the bits it held at the last look asks for what it
    // asked for then: only a changed one is read again, and every one after
    // a kit change, an activation or a restore (which set the values anew).
    const uint32_t kitBits = kitPort_ != nullptr ? portBits(kitPort_) : 0;
    if (kitPort_ != nullptr && (applyAllParameters_ || kitBits != kitPortBits_)) {
        kitPortBits_ = kitBits;
        const int32_t program = heldKitProgram(floatOf(kitBits), kitPortProgram_, kProgramCount);
        if (program != kitPortProgram_) {
            kitPortProgram_ = program;
            engine_.selectKit(kitPortProgram_);
            applyAllParameters_ = true;
            wantedProgram_ = kitPortProgram_;
            wantedPath_[0] = '\0';
            publishChoice(kitPortProgram_, "");
        }
    }
    // The ports are the parameters' values: what a port holds goes into the
    // current kit, all of them after a kit change. Most blocks change none,
    // which one pass without branches on the values tells.
    // Unrolled, the loads from the host's port memory overlap: about a
    // twelfth of run() at 64-frame blocks.
    uint32_t changed = applyAllParameters_ ? 1 : 0;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < kParameterPortCount; ++i)
        if (parameterPorts_[i] != nullptr)
            changed |= portBits(parameterPorts_[i]) ^ parameterPortBits_[i];
    if (changed == 0)
        return;
    for (uint32_t i = 0; i < kParameterPortCount; ++i) {
        if (parameterPorts_[i] == nullptr)
            continue;
        const uint32_t bits = portBits(parameterPorts_[i]);
        if (bits == parameterPortBits_[i] && !applyAllParameters_)
            continue;
        parameterPortBits_[i] = bits;
        const float value = heldParameterValue(floatOf(bits), appliedValues_[i]);
        if (applyAllParameters_ || std::memcmp(&value, &appliedValues_[i], sizeof value) != 0) {
            appliedValues_[i] = value;
            engine_.setKitValue(static_cast<int32_t>(i), value);
        }
    }
    applyAllParameters_ = false;
}

void Lv2Plugin::readMessages(uint32_t frames) noexcept {
    if (control_ == nullptr)
        return;
    // Inside the block; a block of no frames takes its events at 0.
    const int64_t last = frames > 0 ? static_cast<int64_t>(frames) - 1 : 0;
    forEachEvent(*control_, urids_.atomSequence, [&](const LV2_Atom_Event& event) {
        if (event.body.type == urids_.midiEvent) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&event + 1);
            if (event.body.size == 0 || event.body.size > 3 || bytes[0] >= 0xF0 ||
                blockEvents_.count >= kMaxBlockEvents)
                return;
            MidiEvent& midi = eventStore_[blockEvents_.count++];
            const int64_t frame = event.time.frames;
            midi.deltaFrames = static_cast<int32_t>(frame < 0 ? 0 : frame > last ? last : frame);
            for (uint32_t b = 0; b < 4; ++b)
                midi.midiData[b] = b < event.body.size ? bytes[b] : 0;
        } else if (const LV2_Atom_Object* object =
                       atomObject(event.body, urids_.atomObject, urids_.atomBlank)) {
            readObject(*object);
        }
    });
}

void Lv2Plugin::readObject(const LV2_Atom_Object& object) noexcept {
    const LV2_URID type = object.body.otype;
    if (type == urids_.patchGet) {
        sendMapPath_ = sendLabels_ = sendPanelState_ = true;
    } else if (type == urids_.patchSet) {
        int32_t property = 0;
        const char* path = nullptr;
        bool haveProperty = false;
        forEachProperty(object, [&](LV2_URID key, const LV2_Atom& value) {
            if (key == urids_.patchProperty && !haveProperty)
                haveProperty = atomInt32(value, urids_.atomUrid, &property);
            else if (key == urids_.patchValue && path == nullptr)
                path = atomText(value, urids_.atomPath);
        });
        if (!haveProperty || static_cast<LV2_URID>(property) != urids_.sampleMap ||
            path == nullptr || std::strlen(path) >= kMapPathCapacity)
            return;
        // A path, or a kit's name, which the worker looks up as it does the
        // programs' maps.
        if (path[0] == '\0' || (path[0] != '/' && std::strchr(path, '/') != nullptr))
            return;
        copyBounded(wantedPath_, path, sizeof wantedPath_);
        wantedProgram_ = -1;
        // A kit's name is handed over once the worker has found its map.
        if (wantedPath_[0] == '/')
            publishChoice(engine_.currentKit(), wantedPath_);
    } else if (type == urids_.audition) {
        int32_t pad = -1;
        forEachProperty(object, [&](LV2_URID key, const LV2_Atom& value) {
            if (key == urids_.pad)
                atomInt32(value, urids_.atomInt, &pad);
        });
        if (pad >= 0 && pad < kPadCount)
            engine_.auditionPad(pad);
    } else if (type == urids_.echo) {
        int32_t enabled = 0;
        bool haveEnabled = false;
        forEachProperty(object, [&](LV2_URID key, const LV2_Atom& value) {
            if (key == urids_.enabled && !haveEnabled)
                haveEnabled = atomInt32(value, urids_.atomBool, &enabled);
        });
        if (haveEnabled) {
            engine_.setEchoEnabled(enabled != 0);
            sendPanelState_ = true;
        }
    }
}

// One load at a time: a change made while the worker is busy waits for its
// answer, and only the latest one is carried out. It also waits while the
// engine keeps as many replaced kits as it can (quick changes under long
// notes): their notes are faded then, so that they soon make room.
void Lv2Plugin::requestLoad() noexcept {
    if (workInFlight_ || (wantedProgram_ < 0 && wantedPath_[0] == '\0'))
        return;
    if (!engine_.canSwapKit()) {
        engine_.fadeReplacedKits();
        return;
    }
    request_.release = nullptr;
    request_.generation = generation_.load(std::memory_order_acquire);
    request_.program = wantedProgram_;
    copyBounded(request_.path, wantedPath_, sizeof request_.path);
    wantedProgram_ = -1;
    wantedPath_[0] = '\0';
    workInFlight_ = true;
    if (schedule_->schedule_work(schedule_->handle, usedSize(request_), &request_) !=
        LV2_WORKER_SUCCESS)
        workInFlight_ = false; // the host refused: the kit stays as it is
}

LV2_Worker_Status Lv2Plugin::work(LV2_Worker_Respond_Function respond,
                                  LV2_Worker_Respond_Handle handle, uint32_t size,
                                  const void* data) {
    if (data == nullptr || size < offsetof(LoadRequest, path) + 1 || size > sizeof(LoadRequest))
        return LV2_WORKER_ERR_UNKNOWN;
    LoadRequest request;
    std::memcpy(&request, data, size);
    request.path[size - offsetof(LoadRequest, path) - 1] = '\0';
    if (request.release != nullptr) {
        endTransit(request.release);
        DrumEngine::releaseKit(request.release);
        // Answered too, so that a host sees every request through.
        return respond(handle, sizeof kReleasedAnswer, &kReleasedAnswer);
    }
    // A request a restore has superseded loads nothing; it is still
    // answered, so that run() knows the worker is free again.
    bool loaded = false;
    if (request.program >= 0) {
        char path[kMapPathCapacity];
        char fallback[kMapPathCapacity];
        {
            std::lock_guard<std::mutex> guard(loadLock_);
            programMapPath(request.program, path, sizeof path);
        }
        fallbackMapPath(fallback, sizeof fallback);
        const char* const paths[] = {path, fallback};
        loaded = loadMap(paths, 2, request.generation, &result_);
    } else if (request.path[0] != '/') {
        char path[kMapPathCapacity];
        if (!kitMapPath(kitFolder_, request.path, path, sizeof path))
            path[0] = '\0';
        const char* const paths[] = {path};
        loaded = loadMap(paths, 1, request.generation, &result_);
    } else {
        const char* const paths[] = {request.path};
        loaded = loadMap(paths, 1, request.generation, &result_);
    }
    if (!loaded) {
        result_.kit = nullptr;
        result_.zones = 0;
        result_.path[0] = '\0';
    }
    result_.generation = request.generation;
    holdInTransit(result_.kit);
    const LV2_Worker_Status status = respond(handle, usedSize(result_), &result_);
    if (status != LV2_WORKER_SUCCESS) {
        endTransit(result_.kit);
        DrumEngine::releaseKit(result_.kit); // never to be played
    }
    return status;
}

LV2_Worker_Status Lv2Plugin::workResponse(uint32_t size, const void* data) noexcept {
    if (size == sizeof kReleasedAnswer && data != nullptr)
        return LV2_WORKER_SUCCESS;
    workInFlight_ = false;
    if (data == nullptr || size < offsetof(LoadResult, path) + 1 || size > sizeof(LoadResult))
        return LV2_WORKER_ERR_UNKNOWN;
    const auto* result = static_cast<const LoadResult*>(data);
    if (std::memchr(result->path, '\0', size - offsetof(LoadResult, path)) == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    endTransit(result->kit); // from here the engine or releaseLater holds it
    // An answer to a request made before a restore: the restored kit stays.
    if (result->generation != generation_.load(std::memory_order_acquire)) {
        if (result->kit != nullptr)
            releaseLater(result->kit);
        return LV2_WORKER_SUCCESS;
    }
    if (result->kit == nullptr) {
        // The map gave no zones: the kit stays, and the panel hears it again.
        sendMapPath_ = sendLabels_ = sendPanelState_ = true;
    } else if (!engine_.swapKit(result->kit)) {
        releaseLater(result->kit);
        return LV2_WORKER_SUCCESS;
    } else {
        adoptResult(*result, size);
    }
    // A choice made meanwhile is what save() keeps until its own answer.
    if (wantedProgram_ < 0 && wantedPath_[0] == '\0')
        publishChoice(engine_.currentKit(), mapPath_);
    return LV2_WORKER_SUCCESS;
}

void Lv2Plugin::adoptResult(const LoadResult& result, size_t size) noexcept {
    // Copied by field: the answer holds only the used part of the path.
    for (int32_t pad = 0; pad < kPadCount; ++pad) {
        copyBounded(labels_[pad], result.labels[pad], sizeof labels_[pad]);
        groups_[pad] = result.groups[pad];
    }
    const size_t pathBytes = size - offsetof(LoadResult, path);
    std::memcpy(mapPath_, result.path, pathBytes);
    mapPath_[pathBytes - 1] = '\0';
    sendMapPath_ = sendLabels_ = sendPanelState_ = true;
}

void Lv2Plugin::releaseLater(KitMap* kit) noexcept {
    for (KitMap*& pending : pendingReleases_)
        if (pending == nullptr) {
            pending = kit;
            return;
        }
    // No room: kept by no one. Unreachable while at most two kits wait to be
    // replaced and one is being built.
}

void Lv2Plugin::sendReleases() noexcept {
    for (KitMap*& pending : pendingReleases_) {
        if (pending == nullptr)
            continue;
        LoadRequest release;
        release.release = pending;
        release.generation = 0;
        release.program = -1;
        release.path[0] = '\0';
        holdInTransit(pending);
        if (schedule_->schedule_work(schedule_->handle, usedSize(release), &release) !=
            LV2_WORKER_SUCCESS) {
            endTransit(pending);
            return; // again after the next block
        }
        pending = nullptr;
    }
}

void Lv2Plugin::publishChoice(int32_t program, const char* path) noexcept {
    Choice& choice = choice_.next();
    choice.program = program;
    copyBounded(choice.path, path, sizeof choice.path);
    choice_.publish();
}

// --- kit loading (not on the audio thread) ----------------------------------------

void Lv2Plugin::programMapPath(int32_t program, char* path, size_t capacity) {
    char name[kKitNameSize + 16];
    copyBounded(name, program >= 0 && program < kProgramCount ? engine_.kit(program).name : "",
                kKitNameSize);
    if (std::strcmp(name, "Init") == 0)
        std::snprintf(name, sizeof name, "Init %d", static_cast<int>(program + 1));
    if (!kitMapPath(kitFolder_, name, path, capacity))
        path[0] = '\0';
}

// The kit folder's path leaves room for the name (see create).
void Lv2Plugin::fallbackMapPath(char* path, size_t capacity) const {
    char joined[kMapPathCapacity + sizeof kFallbackMapName];
    std::snprintf(joined, sizeof joined, "%s%s", kitFolder_, kFallbackMapName);
    copyBounded(path, joined, capacity);
}

bool Lv2Plugin::loadMap(const char* const* paths, int32_t count, uint32_t generation,
                        LoadResult* result) {
    std::lock_guard<std::mutex> guard(loadLock_);
    result->kit = nullptr;
    result->zones = 0;
    result->path[0] = '\0';
    if (generation != generation_.load(std::memory_order_acquire))
        return false;
    char enginePath[kMapPathCapacity + 2];
    char resolved[kPathSize];
    for (int32_t i = 0; i < count && result->kit == nullptr; ++i) {
        const char* candidate = paths[i];
        if ((i > 0 && std::strcmp(candidate, paths[i - 1]) == 0) ||
            !engineForm(candidate, enginePath, sizeof enginePath) ||
            !platformResolvePath(enginePath, resolved, sizeof resolved) ||
            !platformNativePath(resolved, result->path, sizeof result->path) ||
            tooLargeForAMap(resolved)) {
            result->path[0] = '\0';
            continue;
        }
        KitMap* kit = DrumEngine::buildKit(resolved, sampleRate_);
        if (kit != nullptr && kit->zoneCount > 0) {
            result->kit = kit;
            result->zones = kit->zoneCount;
        } else {
            DrumEngine::releaseKit(kit);
            result->path[0] = '\0';
        }
    }
    for (int32_t pad = 0; pad < kPadCount; ++pad) {
        const SampleZone* zone = result->kit != nullptr ? result->kit->padZone(pad) : nullptr;
        copyBounded(result->labels[pad], zone != nullptr ? zone->name : "",
                    sizeof result->labels[pad]);
        result->groups[pad] = zone != nullptr ? zone->group : 0;
    }
    return true;
}

// --- notifications -------------------------------------------------------------------

void Lv2Plugin::echoNote(int32_t key, int32_t velocity, int32_t delta) noexcept {
    if (echoCount_ >= kMaxPendingEchoes)
        return;
    PendingEcho& echo = echoes_[echoCount_++];
    echo.frame = delta > 0 ? delta : 0;
    // Velocity 0 goes out as the note-off it stands for.
    echo.bytes[0] = velocity == 0 ? LV2_MIDI_MSG_NOTE_OFF : LV2_MIDI_MSG_NOTE_ON;
    echo.bytes[1] = static_cast<uint8_t>(key);
    echo.bytes[2] = static_cast<uint8_t>(velocity == 0 ? 0x40 : velocity);
}

// Has the form of the patch:Set that readObject accepts, so both directions use the same message.
void Lv2Plugin::writeMapPath(LV2_Atom_Forge* forge) noexcept {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(forge, 0);
    lv2_atom_forge_object(forge, &frame, 0, urids_.patchSet);
    lv2_atom_forge_key(forge, urids_.patchProperty);
    lv2_atom_forge_urid(forge, urids_.sampleMap);
    lv2_atom_forge_key(forge, urids_.patchValue);
    lv2_atom_forge_path(forge, mapPath_, static_cast<uint32_t>(std::strlen(mapPath_)));
    lv2_atom_forge_pop(forge, &frame);
}

// Writes two tuples in pad order: entry n of the labels and entry n of the groups belong to pad n.
// The tuple frame can be used twice because the first is popped before the second opens; the
// object, opened first, is popped last.
void Lv2Plugin::writeLabels(LV2_Atom_Forge* forge) noexcept {
    LV2_Atom_Forge_Frame object;
    LV2_Atom_Forge_Frame tuple;
    lv2_atom_forge_frame_time(forge, 0);
    lv2_atom_forge_object(forge, &object, 0, urids_.padLabels);
    lv2_atom_forge_key(forge, urids_.labels);
    lv2_atom_forge_tuple(forge, &tuple);
    for (const auto& label : labels_)
        lv2_atom_forge_string(forge, label, static_cast<uint32_t>(std::strlen(label)));
    lv2_atom_forge_pop(forge, &tuple);
    lv2_atom_forge_key(forge, urids_.groups);
    lv2_atom_forge_tuple(forge, &tuple);
    for (const int32_t group : groups_)
        lv2_atom_forge_int(forge, group);
    lv2_atom_forge_pop(forge, &tuple);
    lv2_atom_forge_pop(forge, &object);
}

void Lv2Plugin::writePanelState(LV2_Atom_Forge* forge, int64_t frame, int32_t lights) noexcept {
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(forge, frame);
    lv2_atom_forge_object(forge, &object, 0, urids_.panelState);
    lv2_atom_forge_key(forge, urids_.padLights);
    lv2_atom_forge_int(forge, lights);
    lv2_atom_forge_key(forge, urids_.enabled);
    lv2_atom_forge_bool(forge, engine_.echoEnabled());
    lv2_atom_forge_pop(forge, &object);
}

void Lv2Plugin::writeNotifications(uint32_t frames) noexcept {
    const int32_t lights = engine_.soundingPads();
    const bool echo = engine_.echoEnabled();
    if (lights != lastLights_ || echo != lastEcho_)
        sendPanelState_ = true;

    if (notify_ == nullptr) {
        echoCount_ = 0;
        return;
    }
    LV2_Atom_Forge& forge = notifyForge_;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notify_),
                              sizeof(LV2_Atom) + notify_->atom.size);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);

    if (sendMapPath_ && mapPath_[0] != '\0')
        writeMapPath(&forge);
    if (sendLabels_)
        writeLabels(&forge);
    sendMapPath_ = sendLabels_ = false;

    // Echoed notes in frame order; those beyond this block move on to the next.
    const auto length = static_cast<int64_t>(frames);
    for (int64_t due = 0; due < length; ++due) {
        for (int32_t i = 0; i < echoCount_; ++i) {
            if (echoes_[i].frame != due)
                continue;
            lv2_atom_forge_frame_time(&forge, due);
            lv2_atom_forge_atom(&forge, 3, urids_.midiEvent);
            lv2_atom_forge_write(&forge, echoes_[i].bytes, 3);
        }
        bool later = false;
        for (int32_t i = 0; i < echoCount_ && !later; ++i)
            later = echoes_[i].frame > due;
        if (!later)
            break;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < echoCount_; ++i)
        if (echoes_[i].frame >= length) {
            echoes_[kept] = echoes_[i];
            echoes_[kept++].frame -= length;
        }
    echoCount_ = kept;

    if (sendPanelState_) {
        writePanelState(&forge, length > 0 ? length - 1 : 0, lights);
        lastLights_ = lights;
        lastEcho_ = echo;
        sendPanelState_ = false;
    }
    lv2_atom_forge_pop(&forge, &sequence);
}

// --- state ----------------------------------------------------------------------------

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                 const LV2_Feature* const* features) {
    // The kit chosen last, as run() or restore() handed it over: no lock,
    // so a load in progress never holds a host's save.
    const Choice& choice = choice_.latest();
    const int32_t program = choice.program;
    store(handle, urids_.stateProgram, &program, sizeof program, urids_.atomInt,
          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

    uint8_t names[kProgramCount * (sizeof(LV2_Atom) + kKitNameSize + 8) + 64];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map_));
    lv2_atom_forge_set_buffer(&forge, names, sizeof names);
    LV2_Atom_Forge_Frame tuple;
    lv2_atom_forge_tuple(&forge, &tuple);
    for (int32_t i = 0; i < kProgramCount; ++i) {
        char name[kKitNameSize];
        copyBounded(name, engine_.kit(i).name, sizeof name);
        lv2_atom_forge_string(&forge, name, static_cast<uint32_t>(std::strlen(name)));
    }
    lv2_atom_forge_pop(&forge, &tuple);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(names);
    store(handle, urids_.stateProgramNames, LV2_ATOM_BODY_CONST(atom), atom->size, urids_.atomTuple,
          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

    char loaded[kMapPathCapacity];
    if (choice.path[0] != '\0')
        copyBounded(loaded, choice.path, sizeof loaded);
    else
        programMapPath(program, loaded, sizeof loaded);
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
    char* abstract = mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, loaded) : nullptr;
    const char* stored = abstract != nullptr ? abstract : loaded;
    store(handle, urids_.sampleMap, stored, static_cast<uint32_t>(std::strlen(stored) + 1),
          urids_.atomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    releaseHostPath(features, abstract);
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                    const LV2_Feature* const* features) {
    // First of all: whatever the worker has not yet loaded, or is loading
    // now, is no longer wanted.
    const uint32_t generation = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;

    // Names are what work() turns into map paths: written under the loaders' lock.
    const void* names = retrieve(handle, urids_.stateProgramNames, &size, &type, &flags);
    if (names != nullptr && type == urids_.atomTuple) {
        std::lock_guard<std::mutex> guard(loadLock_);
        int32_t program = 0;
        forEachTupleItem(names, size, [&](const LV2_Atom& item) {
            const char* text = atomText(item, urids_.atomString);
            if (program < kProgramCount && text != nullptr)
                copyBounded(engine_.kit(program).name, text, kKitNameSize);
            ++program;
        });
    }

    int32_t program = engine_.currentKit();
    const void* stored = retrieve(handle, urids_.stateProgram, &size, &type, &flags);
    if (stored != nullptr && type == urids_.atomInt && size == sizeof(int32_t)) {
        std::memcpy(&program, stored, sizeof program);
        if (program < 0 || program >= kProgramCount)
            program = engine_.currentKit();
    }
    engine_.selectKit(program);
    kitPortProgram_ = program;
    applyAllParameters_ = true;
    wantedProgram_ = -1;
    wantedPath_[0] = '\0';

    char programPath[kMapPathCapacity];
    programMapPath(program, programPath, sizeof programPath);
    char mapPath[kMapPathCapacity] = {};
    const void* path = retrieve(handle, urids_.sampleMap, &size, &type, &flags);
    const char* pathText = type == urids_.atomPath ? terminatedText(path, size) : nullptr;
    if (pathText != nullptr && std::strlen(pathText) < kMapPathCapacity) {
        char abstract[kMapPathCapacity];
        copyBounded(abstract, pathText, sizeof abstract);
        const auto* mapFeature =
            static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
        char* absolute = mapFeature != nullptr
                             ? mapFeature->absolute_path(mapFeature->handle, abstract)
                             : nullptr;
        const char* chosen = absolute != nullptr ? absolute : abstract;
        if (std::strlen(chosen) < sizeof mapPath)
            copyBounded(mapPath, chosen, sizeof mapPath);
        releaseHostPath(features, absolute);
    }
    char fallback[kMapPathCapacity];
    fallbackMapPath(fallback, sizeof fallback);
    const char* const paths[] = {mapPath[0] == '/' ? mapPath : programPath, programPath, fallback};
    LoadResult result;
    if (loadMap(paths, 3, generation, &result)) {
        if (result.kit != nullptr) {
            engine_.adoptKit(result.kit);
            adoptResult(result, usedSize(result));
        }
        publishChoice(program, mapPath_);
    }
    return LV2_STATE_SUCCESS;
}

} // namespace tamo_lv2
