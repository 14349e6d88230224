/*
 * Turns note events into drum audio on six outputs and exchanges the samples underneath while the
 * host keeps calling. Program, name and rate changes mark a reload; idle calls run a one-second
 * countdown and then load the map named after the current program. The load holds the audio gate
 * from before the voices stop until the pad and group tables are rebuilt, and the audio entry
 * points ask the same gate, through an AudioCall, before they touch the voice manager. Auditions
 * and the voice release of suspend() wait in a queue that the next event or audio call drains.
 */
#include "instrument/DrumInstrument.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "host/PluginEditor.h"
#include "platform/Platform.h"
#include "samples/SampleMap.h"
#include "samples/SampleZone.h"
#include "voice/DrumVoice.h"
#include "voice/GroupEntryPool.h"
#include "voice/VoiceGroup.h"
#include "voice/VoiceManager.h"

namespace {

constexpr int32_t kKitNameCapacity = kKitNameSize; // 63 characters and the terminator
// In force from construction until the first kit load, which sets every group to kLoadGroupLimit
// before it applies the limits of the zones.
constexpr int32_t kInitialGroupLimit = 128;
constexpr int32_t kLoadGroupLimit = 32;
const char kFallbackMapName[] = "Drums.smps";
const char kMapSuffix[] = ".txt";

bool validProgram(int32_t program) {
    return program >= 0 && program < kProgramCount;
}
bool validParameter(int32_t index) {
    return index >= 0 && index < kKitParameterCount;
}

} // namespace

DrumInstrument::DrumInstrument(HostCallback host)
    : ExtendedEffect(host, kProgramCount, kKitParameterCount) {
    for (auto& indicator : padSounding_)
        indicator.store(0, std::memory_order_relaxed);
    // One event and a one-entry list are set up here for good; sendEcho() refills only the delta
    // and the MIDI bytes before each send.
    std::memset(&outgoingEvent_, 0, sizeof outgoingEvent_);
    outgoingEvent_.type = kEventTypeMidi;
    outgoingEvent_.byteSize = kMidiEventByteSize;
    outgoingList_.count = 1;
    outgoingList_.reserved = 0;
    outgoingList_.events[0] = &outgoingEvent_;
    outgoingList_.events[1] = nullptr;
    for (auto& cell : padFirstCell_)
        cell = -1;
    for (auto& cell : zoneTable_)
        cell = nullptr;
    for (auto& group : voiceGroups_)
        group = nullptr;
    lastMapName_[0] = '\0';

    // Allocation failures leave null pointers instead of throwing. Nothing may use the kits or the
    // engine until isComplete() has confirmed that they all exist.
    for (auto& kit : kits_)
        kit = new (std::nothrow) DrumKit();
    reloadPending_.store(true);

    // The engine: manager, 32 voices, the pool and the 32 groups.
    voiceManager_ = new (std::nothrow) VoiceManager(this);
    if (voiceManager_ != nullptr)
        for (int32_t i = 0; i < kVoiceCount; ++i)
            if (auto* voice = new (std::nothrow) DrumVoice(this))
                voiceManager_->addVoice(voice);
    groupEntryPool_ = new (std::nothrow) GroupEntryPool();
    if (groupEntryPool_ != nullptr)
        for (auto& group : voiceGroups_)
            group = new (std::nothrow) VoiceGroup(groupEntryPool_, kInitialGroupLimit);

    setInputCount(0);
    setOutputCount(kOutputCount);
    setInstrument(true);
    setCanReplace(true);
    setUniqueId(kDrumUniqueId);

    // The lines below dereference every kit, so an instrument that ran out of memory stops here.
    if (!isComplete())
        return;
    // The names matter beyond display: updateKitSamples() builds the map file name from them.
    for (int32_t i = 0; i < kProgramCount; ++i)
        copyBounded(kits_[i]->name, kitBankName(i), kKitNameCapacity);
    setProgram(0);
}

bool DrumInstrument::isComplete() const noexcept {
    for (const auto* kit : kits_)
        if (kit == nullptr || !kit->isComplete())
            return false;
    for (const auto* group : voiceGroups_)
        if (group == nullptr)
            return false;
    return voiceManager_ != nullptr && voiceManager_->capacity() == kVoiceCount &&
           groupEntryPool_ != nullptr;
}

DrumInstrument::~DrumInstrument() {
    for (auto& kit : kits_) {
        delete kit;
        kit = nullptr;
    }
    releaseSamples();
}

// Tears the engine down in order of dependence: voices, zones, manager, groups, and last the entry
// pool, because each group was constructed with a pointer to it. The gate stays raised throughout,
// so no audio call can be inside the engine while its parts disappear.
void DrumInstrument::releaseSamples() {
    audioGate_.raise();
    // Voices still sounding leave their groups through their zones, so they
    // are stopped before the zones go.
    if (voiceManager_ != nullptr)
        voiceManager_->freeAllVoices();
    releaseZones(zoneTable_);
    delete voiceManager_;
    voiceManager_ = nullptr;
    for (auto& group : voiceGroups_) {
        delete group;
        group = nullptr;
    }
    delete groupEntryPool_;
    groupEntryPool_ = nullptr;
    audioGate_.lower();
}

// --- parameters -------------------------------------------------------------------

float DrumInstrument::kitValue(int32_t index) const noexcept {
    if (!validParameter(index))
        return 0.0f;
    // Both loads are relaxed: a reader gets a whole value, but two successive calls may straddle a
    // program change and answer from different kits.
    return kits_[currentKit_.load(std::memory_order_relaxed)]->parameters[index]->value.load(
        std::memory_order_relaxed);
}

void DrumInstrument::setParameter(int32_t index, float value) {
    if (!validParameter(index))
        return;
    kits_[currentKit_.load(std::memory_order_relaxed)]->parameters[index]->value.store(
        value, std::memory_order_relaxed);
    // The value is stored before the editor is told, so an update it triggers finds the new one.
    if (editor_ != nullptr)
        editor_->requestUpdate();
}

float DrumInstrument::getParameter(int32_t index) {
    return kitValue(index);
}

float DrumInstrument::getChannelParameter(int32_t, int32_t index) {
    return kitValue(index);
}

// The factor 2 makes a centred pan neutral. With volume 0.8, master 0.5 and pan 0.5 both sides get
// 0.8 x 0.5 x 2 x 0.5 = 0.4; with pan 0.75 the right side gets 0.6 and the left 0.2. The pad must
// be valid, since kitValue() rejects only indexes outside the whole parameter range.
float DrumInstrument::padGain(int32_t pad, bool right) const noexcept {
    const float volume = kitValue(kParamPadVolume + pad);
    const float pan = kitValue(kParamPadPan + pad);
    const double share = right ? static_cast<double>(pan) : 1.0 - static_cast<double>(pan);
    return static_cast<float>(volume * share * 2.0 * kitValue(kParamVolume));
}

void DrumInstrument::getParameterLabel(int32_t index, char* label) {
    if (validParameter(index))
        copyBounded(label, kits_[currentKitIndex()]->parameters[index]->label, kParamNameSize);
}

void DrumInstrument::getParameterName(int32_t index, char* text) {
    if (validParameter(index))
        copyBounded(text, kits_[currentKitIndex()]->parameters[index]->name, kParamNameSize);
}

void DrumInstrument::getParameterText(int32_t index, char* text) {
    floatToText(getParameter(index), text);
}

// --- programs ---------------------------------------------------------------------

void DrumInstrument::setProgram(int32_t program) {
    if (!validProgram(program))
        return;
    ExtendedEffect::setProgram(program);
    // Must precede the loop, because setParameter() writes to the current kit. The loop then
    // stores each value of the new kit back onto itself, which leaves the kit as it was but sends
    // every parameter through setParameter() and so to the editor.
    currentKit_.store(program, std::memory_order_relaxed);
    for (int32_t i = 0; i < kKitParameterCount; ++i)
        setParameter(i, kits_[program]->parameters[i]->value.load(std::memory_order_relaxed));
    reloadPending_.store(true);
    // Restarts the delay, so stepping quickly through programs loads only the last one. With a
    // deadline of 6000 and a program change at 5400, an idle call at 5420 moves the deadline to
    // 6420.
    reloadArmed_ = false;
}

void DrumInstrument::setProgramName(char* name) {
    char bounded[kKitNameCapacity];
    // Shortened before the comparison, so a long name that is cut down to the present one counts
    // as unchanged and causes no reload.
    copyBounded(bounded, name, sizeof bounded);
    DrumKit* kit = kits_[currentKitIndex()];
    if (std::strcmp(bounded, kit->name) == 0)
        return;
    copyBounded(kit->name, bounded, kKitNameCapacity);
    // A new name means a new map file. A countdown already running is not restarted here, unlike
    // in setProgram().
    reloadPending_.store(true);
}

void DrumInstrument::getProgramName(char* name) {
    const DrumKit* kit = kits_[currentKitIndex()];
    // Kits still called "Init" are told apart by their program number, counted from 1: program 2
    // reads "Init 3", and its map file is therefore "Init 3.txt".
    if (std::strcmp(kit->name, "Init") == 0) {
        char numbered[kKitNameCapacity + 16];
        std::snprintf(numbered, sizeof numbered, "%s %d", kit->name,
                      static_cast<int>(getProgram() + 1));
        copyBounded(name, numbered, kKitNameCapacity);
    } else {
        copyBounded(name, kit->name, kKitNameCapacity);
    }
}

bool DrumInstrument::getProgramNameAt(int32_t, int32_t index, char* text) {
    if (!validProgram(index))
        return false;
    // Gives the stored name as it is, without the number that getProgramName() adds to "Init". The
    // category is ignored.
    copyBounded(text, kits_[index]->name, kKitNameCapacity);
    return true;
}

bool DrumInstrument::copyProgram(int32_t destination) {
    if (!validProgram(destination))
        return false;
    const int32_t current = currentKitIndex();
    // Copying a kit onto itself is skipped but still reported as success. The current kit never
    // changes here, so no reload is needed.
    if (destination != current)
        kits_[destination]->copyFrom(*kits_[current]);
    return true;
}

// --- identity -----------------------------------------------------------------------

bool DrumInstrument::getOutputInfo(int32_t index, OutputInfo* info) {
    if (index < 0 || index >= kOutputCount)
        return false;
    std::snprintf(info->label, kOutputLabelSize, "Tamo. %1d", static_cast<int>(index + 1));
    // Only the first two outputs are marked as a stereo pair.
    info->flags = kOutputActive | (index < 2 ? kOutputStereoPair : 0);
    return true;
}

bool DrumInstrument::getEffectName(char* text) {
    copyBounded(text, "Tamo", kKitNameCapacity);
    return true;
}

bool DrumInstrument::getVendorName(char* text) {
    copyBounded(text, "Brenmoria", kKitNameCapacity);
    return true;
}

bool DrumInstrument::getProductName(char* text) {
    copyBounded(text, "Tamo Drums", kKitNameCapacity);
    return true;
}

int32_t DrumInstrument::getVendorVersion() {
    return 1;
}

int32_t DrumInstrument::canDo(const char* text) {
    static const char* const kCapabilities[] = {"receiveMoxEvents", "receiveMoxMidiEvent",
                                                "sendMoxEvents", "sendMoxMidiEvent"};
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

// --- stream -------------------------------------------------------------------------

void DrumInstrument::setSampleRate(float sampleRate) {
    ExtendedEffect::setSampleRate(sampleRate);
    checkSampleRate(sampleRate);
}

void DrumInstrument::setBlockSize(int32_t blockSize) {
    ExtendedEffect::setBlockSize(blockSize);
    // The rate is compared here too, because a host may change it together with the block size.
    checkSampleRate(sampleRate_);
}

void DrumInstrument::checkSampleRate(double rate) {
    if (rate == loadedSampleRate_)
        return;
    loadedSampleRate_ = rate;
    // An empty name makes updateKitSamples() load even when the kit's map name is unchanged, since
    // the samples are made for one particular rate.
    lastMapName_[0] = '\0';
    reloadPending_.store(true);
}

void DrumInstrument::suspend() {
    // The gate closes before the release is queued, so an event list that arrives after the
    // release cannot start new voices. resume() opens it again.
    eventGate_.store(true);
    // A full queue refuses the request, but a release must not be lost, so it then goes through a
    // flag that drainEngineRequests() checks as well.
    if (!engineRequests_.push({EngineRequest::Kind::FreeAllVoices, 0, 0}))
        freeAllRequested_.store(true);
}

void DrumInstrument::resume() {
    updateKitSamples();
}

// The reload timer. Tick counts wrap after 49.7 days, so they are compared by
// their difference rather than by size.
int32_t DrumInstrument::periodicIdle() {
    if (!reloadPending_.load())
        return 1;
    const uint32_t now = platformTickCount();
    // The first idle call that finds a reload pending only starts the countdown; the delay thus
    // runs from that call, not from the change itself.
    if (!reloadArmed_) {
        reloadDeadline_ = now + kReloadDelayMs;
        reloadArmed_ = true;
        return 1;
    }
    // Armed at 0xFFFFFF00, the deadline wraps to 744. At tick 16 the difference is -728, so the
    // wait goes on, although 16 is far smaller than the arming tick.
    if (static_cast<int32_t>(now - reloadDeadline_) < 0)
        return 1;
    reloadPending_.store(false);
    reloadArmed_ = false;
    resume();
    return 1;
}

// --- audio side -----------------------------------------------------------------------

void DrumInstrument::drainEngineRequests() noexcept {
    // The caller must hold the engine, either inside an AudioCall that found it available or
    // between raise() and lower(), because the queue allows one consumer at a time. Requests run
    // in the order they were queued; the overflow flag comes last, so it also silences auditions
    // drained just before it.
    EngineRequest request;
    while (engineRequests_.pop(&request)) {
        if (request.kind == EngineRequest::Kind::FreeAllVoices)
            voiceManager_->freeAllVoices();
        else
            voiceManager_->noteOn(0, request.key, request.velocity, 0);
    }
    // Looked at first, so that a block without a request takes no locked
    // exchange.
    if (freeAllRequested_.load(std::memory_order_acquire) && freeAllRequested_.exchange(false))
        voiceManager_->freeAllVoices();
}

int32_t DrumInstrument::processEventList(EventList* events) {
    AudioCall call(audioGate_);
    if (call.engineAvailable()) {
        drainEngineRequests();
        // Queued requests are carried out even while the event gate is closed, so the release from
        // suspend() and pad auditions still work; only the host's events are dropped.
        if (!eventGate_.load())
            voiceManager_->processEvents(events);
    }
    return 1;
}

// A host may pass null for an output it does not use. Such outputs get the
// discard buffer, so voices routed there advance without writing anywhere;
// a block longer than that buffer is then rendered as silence instead.
float** DrumInstrument::usableOutputs(float** outputs, int32_t frames,
                                      float** substitutes) noexcept {
    bool substituted = false;
    for (int32_t bus = 0; bus < kOutputCount; ++bus) {
        substitutes[bus] = outputs[bus] != nullptr ? outputs[bus] : discardBuffer_;
        substituted = substituted || outputs[bus] == nullptr;
    }
    // With no null output the host's own array is returned and the block length is not limited.
    // With one null output, a block of 10000 frames exceeds the 8192 of the discard buffer and
    // yields null.
    if (!substituted)
        return outputs;
    return frames <= kDiscardFrames ? substitutes : nullptr;
}

void DrumInstrument::processAdd(float** inputs, float** outputs, int32_t frames) {
    AudioCall call(audioGate_);
    // Returning without writing is silence here, since this call adds to what the buffers already
    // hold. Queued requests stay in place for the next call.
    if (!call.engineAvailable() || outputs == nullptr)
        return;
    float* substitutes[kOutputCount];
    float** buses = usableOutputs(outputs, frames, substitutes);
    if (buses == nullptr)
        return;
    drainEngineRequests();
    voiceManager_->render(inputs, buses, frames);
}

void DrumInstrument::processReplace(float** inputs, float** outputs, int32_t frames) {
    AudioCall call(audioGate_);
    if (outputs == nullptr)
        return;
    float* substitutes[kOutputCount];
    float** buses = usableOutputs(outputs, frames, substitutes);
    if (call.engineAvailable() && buses != nullptr) {
        drainEngineRequests();
        voiceManager_->renderReplacing(inputs, buses, frames);
        return;
    }
    // A replacing call owns the contents of the buffers, so silence has to be written; otherwise
    // the host would play whatever was left in them.
    for (int32_t bus = 0; bus < kOutputCount; ++bus)
        if (outputs[bus] != nullptr)
            for (int32_t i = 0; i < frames; ++i)
                outputs[bus][i] = 0.0f;
}

// --- pads -------------------------------------------------------------------------------

const SampleZone* DrumInstrument::padZone(int32_t pad) const noexcept {
    if (pad < 0 || pad >= kPadCount || padFirstCell_[pad] < 0)
        return nullptr;
    // The table holds a cell number rather than a zone pointer, so the zone is looked up afresh on
    // each call.
    const SampleZone* zone = zoneTable_[padFirstCell_[pad]];
    return zone != nullptr && zone->samples != nullptr ? zone : nullptr;
}

int32_t DrumInstrument::padFirstCell(int32_t pad) const noexcept {
    return pad >= 0 && pad < kPadCount ? padFirstCell_[pad] : -1;
}

bool DrumInstrument::padSounding(int32_t pad) const noexcept {
    return pad >= 0 && pad < kPadCount && padSounding_[pad].load(std::memory_order_relaxed) != 0;
}

const SampleZone* DrumInstrument::zoneAt(int32_t key, int32_t velocity) const noexcept {
    if (key < 0 || key >= kMidiKeyCount || velocity < 0 || velocity >= kMidiVelocityCount)
        return nullptr;
    // The map is laid out key by key, with 128 velocities each: key 36 at velocity 100 is cell 36
    // x 128 + 100 = 4708.
    return zoneTable_[key * kMidiVelocityCount + velocity];
}

VoiceGroup* DrumInstrument::voiceGroup(int32_t group) const noexcept {
    return group >= 0 && group < kVoiceGroupCount ? voiceGroups_[group] : nullptr;
}

void DrumInstrument::auditionPad(int32_t pad) {
    const SampleZone* zone = padZone(pad);
    if (zone == nullptr)
        return;
    const int16_t key = zone->rootKey;
    // The voice manager belongs to the audio side, so the note is only queued. If the queue is
    // full the note is dropped, while the echo below is still sent.
    engineRequests_.push(
        {EngineRequest::Kind::Audition, key, static_cast<int16_t>(kAuditionVelocity)});
    if (echoToHost_.load()) {
        sendEcho(key, kAuditionVelocity, 0);
        // Velocity 0 on a note-on message is the MIDI form of a note-off; it lies 100 frames after
        // the note.
        sendEcho(key, 0, kEchoNoteOffDelta);
    }
}

void DrumInstrument::sendEcho(int32_t key, int32_t velocity, int32_t delta) {
    outgoingEvent_.deltaFrames = delta;
    outgoingEvent_.midiData[0] = 0x90;
    outgoingEvent_.midiData[1] = static_cast<uint8_t>(key);
    outgoingEvent_.midiData[2] = static_cast<uint8_t>(velocity);
    outgoingEvent_.midiData[3] = 0;
    sendEventsToHost(&outgoingList_);
}

// --- kit loading --------------------------------------------------------------------------

void DrumInstrument::updateKitSamples() {
    hostWantEvents(1);
    hostNeedIdle();

    char mapName[kMapNameLength];
    char programName[kKitNameCapacity + 16];
    getProgramName(programName);
    std::snprintf(mapName, sizeof mapName, "%s%s", programName, kMapSuffix);
    // Resuming with the same map already loaded skips the load. After a fallback the remembered
    // name is "Drums.smps", so the next call tries the kit's own map again.
    if (lastMapName_[0] == '\0' || std::strcmp(lastMapName_, mapName) != 0) {
        loadKitMap(mapName);
        if (zonesLoaded_ == 0)
            loadKitMap(kFallbackMapName);
    }
    reloadPending_.store(false);
    if (editor_ != nullptr)
        editor_->applyUpdate();
    // Opened last, so after a suspend the host's events get through only once the load has
    // finished.
    eventGate_.store(false);
}

void DrumInstrument::loadKitMap(const char* mapFileName) {
    // Checked before the gate is raised, so this early return leaves no raise() without its
    // lower().
    if (!isComplete())
        return;
    audioGate_.raise();
    // The engine is ours until lower(): carry out what the user-interface side
    // queued, then stop every voice (with the counter raised each drum voice
    // leaves its group and is freed at once).
    drainEngineRequests();
    voiceManager_->allNotesOff();

    zonesLoaded_ = 0;
    copyBounded(lastMapName_, mapFileName, sizeof lastMapName_);
    for (auto& indicator : padSounding_)
        indicator.store(0, std::memory_order_relaxed);
    for (auto& cell : padFirstCell_)
        cell = -1;
    // Groups are emptied before the pool they share is reset, so none keeps entries that the pool
    // is about to hand out again.
    for (auto* group : voiceGroups_) {
        group->clear();
        group->setLimit(kLoadGroupLimit);
    }
    groupEntryPool_->reset();
    hostDirectory();

    // The rate may have arrived with the block size, unannounced; it is the
    // rate these samples are made for, and the one a later rate is compared with.
    loadedSampleRate_ = static_cast<double>(getSampleRate());
    zonesLoaded_ = loadSampleMap(mapFileName, zoneTable_, loadedSampleRate_);

    // Cells are visited in ascending order, so a pad's first cell is its lowest key and, within
    // that key, its lowest velocity. Zones without sample data are passed over; a pad that has no
    // others keeps -1 and cannot be auditioned.
    for (int32_t cell = 0; cell < kKeyMapCells; ++cell) {
        SampleZone* zone = zoneTable_[cell];
        if (zone == nullptr)
            continue;
        if (zone->pad >= 0 && zone->pad < kPadCount && padFirstCell_[zone->pad] == -1 &&
            zone->samples != nullptr)
            padFirstCell_[zone->pad] = cell;
        if (zone->groupLimit != 0) {
            if (zone->group >= 0 && zone->group < kVoiceGroupCount) {
                // When several zones of one group carry a limit, the one in the highest cell wins.
                voiceGroups_[zone->group]->setLimit(zone->groupLimit);
            } else {
                // A limit for a group that does not exist is discarded and the zone joins group 0:
                // group 40 with limit 4 becomes group 0 with limit 0, which leaves the limit of
                // group 0 untouched.
                zone->group = 0;
                zone->groupLimit = 0;
            }
        }
    }
    // The engine goes back before the editor is notified, so the silence does not last through the
    // label update.
    audioGate_.lower();
    padLabelsChanged();
}
