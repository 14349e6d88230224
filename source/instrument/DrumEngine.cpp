/*
 * Turns a host's event lists and the queued requests into audio by driving one voice manager over
 * one loaded key map. An audio cycle is handleEvents, which sorts events into blockEvents_, then
 * renderAdd or renderReplace, which plays them while rendering and empties that list. Key maps
 * move through kit_ and retired_: loadKitMap and adoptKit stop the voices under the raised gate,
 * while swapKit only moves pointers and leaves the old map to its notes until takeUnusedKit hands
 * it out. isComplete() has to hold before anything plays, because the audio path uses the voice
 * manager without a null test.
 */
#include "instrument/DrumEngine.h"

#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "samples/SampleZone.h"
#include "voice/DrumVoice.h"
#include "voice/GroupEntryPool.h"
#include "voice/VoiceGroup.h"
#include "voice/VoiceManager.h"

namespace {

// Stands only until the first kit arrives: applyGroupLimits() then gives every group the limit
// from its map.
constexpr int32_t kInitialGroupLimit = 128;

bool validProgram(int32_t program) {
    return program >= 0 && program < kProgramCount;
}
bool validParameter(int32_t index) {
    return index >= 0 && index < kKitParameterCount;
}

} // namespace

DrumEngine::DrumEngine(EchoTarget* echo) noexcept : echo_(echo) {
    for (auto& group : voiceGroups_)
        group = nullptr;
    // playedList_ is tied to playedEvent_ once, so playEvent() only has to change the message
    // bytes.
    holdOneMidiEvent(&playedList_, &playedEvent_);

    for (auto& kit : kits_)
        kit = new (std::nothrow) DrumKit();
    kit_ = new (std::nothrow) KitMap();

    // The voices: manager, 32 voices, the pool and the 32 groups.
    voiceManager_ = new (std::nothrow) VoiceManager(0, kOutputCount);
    if (voiceManager_ != nullptr) {
        // A voice that cannot be allocated is skipped, and isComplete() finds the gap by comparing
        // the manager's capacity with kVoiceCount.
        for (int32_t i = 0; i < kVoiceCount; ++i)
            if (auto* voice = new (std::nothrow) DrumVoice(this))
                voiceManager_->addVoice(voice);
        // Every voice of this manager is a drum voice.
        voiceManager_->setPairRenderer(&DrumVoice::renderPair);
    }
    groupEntryPool_ = new (std::nothrow) GroupEntryPool();
    if (groupEntryPool_ != nullptr)
        for (auto& group : voiceGroups_)
            group = new (std::nothrow) VoiceGroup(groupEntryPool_, kInitialGroupLimit);

    // The names are written through the kit pointers, so the loop below may run only when every
    // allocation succeeded.
    if (!isComplete())
        return;
    for (int32_t i = 0; i < kProgramCount; ++i)
        copyBounded(kits_[i]->name, kitBankName(i), kKitNameSize);
}

bool DrumEngine::isComplete() const noexcept {
    for (const auto* kit : kits_)
        if (kit == nullptr || !kit->isComplete())
            return false;
    for (const auto* group : voiceGroups_)
        if (group == nullptr)
            return false;
    return voiceManager_ != nullptr && voiceManager_->capacity() == kVoiceCount &&
           groupEntryPool_ != nullptr && kit_ != nullptr;
}

DrumEngine::~DrumEngine() {
    for (auto& kit : kits_) {
        delete kit;
        kit = nullptr;
    }
    releaseSamples();
}

// Tears down in order of dependence: voices first, then the maps they play from, then the groups,
// and last the pool those groups were built on. The gate stays raised throughout, so an audio call
// that arrives meanwhile finds the engine unavailable.
void DrumEngine::releaseSamples() {
    audioGate_.raise();
    // Voices still sounding leave their groups through their zones, so they
    // are stopped before the zones go.
    if (voiceManager_ != nullptr)
        voiceManager_->freeAllVoices();
    for (auto& retired : retired_) {
        delete retired;
        retired = nullptr;
    }
    delete kit_;
    kit_ = nullptr;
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

// --- kits and parameters ------------------------------------------------------------

void DrumEngine::selectKit(int32_t program) noexcept {
    // Other values are ignored, which keeps currentKit_ a valid index; kitValue() and
    // setKitValue() use it on kits_ without a check of their own.
    if (validProgram(program))
        currentKit_.store(program, std::memory_order_relaxed);
}

float DrumEngine::kitValue(int32_t index) const noexcept {
    if (!validParameter(index))
        return 0.0f;
    return kits_[currentKit()]->parameters[index]->value.load(std::memory_order_relaxed);
}

bool DrumEngine::setKitValue(int32_t index, float value) noexcept {
    if (!validParameter(index))
        return false;
    kits_[currentKit()]->parameters[index]->value.store(value, std::memory_order_relaxed);
    return true;
}

// Pan divides the volume between the sides, and the factor 2 makes the centre neutral. With volume
// 0.8, pan 0.25 and master 1, the right side gets 0.8 x 0.25 x 2 = 0.4 and the left 0.8 x 0.75 x 2
// = 1.2; at pan 0.5 both get 0.8. The caller keeps pad within the pads, since kitValue() checks
// only the summed index.
float DrumEngine::padGain(int32_t pad, bool right) const noexcept {
    const float volume = kitValue(kParamPadVolume + pad);
    const float pan = kitValue(kParamPadPan + pad);
    const double share = right ? static_cast<double>(pan) : 1.0 - static_cast<double>(pan);
    return static_cast<float>(volume * share * 2.0 * kitValue(kParamVolume));
}

// --- audio side -----------------------------------------------------------------------

void DrumEngine::drainRequests() noexcept {
    EngineRequest request;
    // Silencing every voice also drops the notes still waiting for their
    // frame: they would have been silenced with the voices they start.
    while (requests_.pop(&request)) {
        if (request.kind == EngineRequest::Kind::FreeAllVoices) {
            blockEventCount_ = 0;
            voiceManager_->freeAllVoices();
        } else {
            // An audition goes straight to the voices instead of into blockEvents_, so it starts
            // ahead of the events kept for the block.
            voiceManager_->noteOn(0, request.key, request.velocity, 0);
        }
    }
    // Looked at first, so that a block without a request takes no locked
    // exchange.
    if (freeAllRequested_.load(std::memory_order_acquire) && freeAllRequested_.exchange(false)) {
        blockEventCount_ = 0;
        voiceManager_->freeAllVoices();
    }
}

void DrumEngine::handleEvents(EventList* events) noexcept {
    // Held to the end of the function; its destructor leaves the gate on every return path.
    AudioCall call(audioGate_);
    if (!call.engineAvailable())
        return;
    drainRequests();
    if (events != nullptr)
        keepEvents(events);
}

// Program change and channel pressure have one data byte, every other
// channel message two (as the voice manager reads them).
void DrumEngine::keepEvents(EventList* events) noexcept {
    for (int32_t i = 0; i < events->count; ++i) {
        const MidiEvent* event = eventAt(events, i);
        if (event == nullptr || event->type != kEventTypeMidi)
            continue;
        BlockEvent kept;
        kept.frame = event->deltaFrames > 0 ? event->deltaFrames : 0;
        const uint8_t first = event->midiData[0];
        if (first >= 0x80) {
            runningStatus_ = first < 0xF0 ? first : 0;
            std::memcpy(kept.bytes, event->midiData, sizeof kept.bytes);
        } else if (runningStatus_ != 0) {
            // Rebuilds the full message. After 90 24 64 (hex), an event that starts 26 50 is kept
            // as 90 26 50 00. Without this, sorting by frame could put it behind a message with a
            // different status.
            const int32_t kind = runningStatus_ & 0xF0;
            const bool oneDataByte = kind == 0xC0 || kind == 0xD0;
            kept.bytes[0] = runningStatus_;
            kept.bytes[1] = first;
            kept.bytes[2] = oneDataByte ? 0 : event->midiData[1];
            kept.bytes[3] = 0;
        } else {
            std::memcpy(kept.bytes, event->midiData, sizeof kept.bytes);
        }
        // Tested after the running status is updated, so even a dropped event's status byte counts
        // for later lists; runningStatus_ carries over from block to block.
        if (blockEventCount_ >= kMaxKeptEvents)
            continue;
        // In frame order, after the events of the same frame kept before.
        int32_t at = blockEventCount_++;
        // Insertion from the back: with frames 0, 10, 10 kept, a new 5 moves both tens up and
        // lands at index 1, while a new 10 stays last. The strict comparison is what preserves
        // list order within a frame. A list already in order moves nothing.
        for (; at > 0 && blockEvents_[at - 1].frame > kept.frame; --at)
            blockEvents_[at] = blockEvents_[at - 1];
        blockEvents_[at] = kept;
    }
}

void DrumEngine::playEvent(const uint8_t* bytes) noexcept {
    std::memcpy(playedEvent_.midiData, bytes, sizeof playedEvent_.midiData);
    voiceManager_->processEvents(&playedList_);
}

void DrumEngine::renderBlock(float** buses, int32_t frames) noexcept {
    // Clamping to the last frame leaves at least one frame to render after each event. For 256
    // frames with events at 0, 100 and 300, the pieces are 0 to 99, 100 to 254 and 255, with the
    // third event played before frame 255. With no frames, the events are still played and nothing
    // is rendered.
    const int32_t last = frames > 0 ? frames - 1 : 0;
    int32_t rendered = 0;
    float* shifted[kOutputCount];
    const auto renderUpTo = [&](int32_t frame) {
        // Several events on one frame, or one on frame 0, need no rendering between them.
        if (frame <= rendered)
            return;
        // Each piece is rendered from the start of the pointers it is given, so they are moved
        // past the frames already done.
        for (int32_t bus = 0; bus < kOutputCount; ++bus)
            shifted[bus] = buses[bus] + rendered;
        voiceManager_->render(nullptr, shifted, frame - rendered);
        rendered = frame;
    };
    for (int32_t i = 0; i < blockEventCount_; ++i) {
        renderUpTo(blockEvents_[i].frame < last ? blockEvents_[i].frame : last);
        playEvent(blockEvents_[i].bytes);
    }
    blockEventCount_ = 0;
    renderUpTo(frames);
}

// A host may pass null for an output it does not use. Such outputs get the
// discard buffer, so voices routed there advance without writing anywhere;
// a block longer than that buffer is then rendered as silence instead.
float** DrumEngine::usableOutputs(float** outputs, int32_t frames, float** substitutes) noexcept {
    bool substituted = false;
    for (int32_t bus = 0; bus < kOutputCount; ++bus) {
        substitutes[bus] = outputs[bus] != nullptr ? outputs[bus] : discardBuffer_;
        substituted = substituted || outputs[bus] == nullptr;
    }
    // With no null output the host's own array is used, and the discard buffer's length sets no
    // limit on the block.
    if (!substituted)
        return outputs;
    return frames <= kDiscardFrames ? substitutes : nullptr;
}

void DrumEngine::renderAdd(float** outputs, int32_t frames) noexcept {
    AudioCall call(audioGate_);
    if (!call.engineAvailable() || outputs == nullptr)
        return;
    float* substitutes[kOutputCount];
    float** buses = usableOutputs(outputs, frames, substitutes);
    if (buses == nullptr)
        return;
    drainRequests();
    renderBlock(buses, frames);
}

void DrumEngine::renderReplace(float** outputs, int32_t frames) noexcept {
    AudioCall call(audioGate_);
    if (outputs == nullptr)
        return;
    float* substitutes[kOutputCount];
    // This only chooses pointers and touches no voice or kit, so it may come before the gate's
    // answer is looked at.
    float** buses = usableOutputs(outputs, frames, substitutes);
    if (call.engineAvailable() && buses != nullptr) {
        drainRequests();
        // renderBlock() adds to what is there, so the buses are cleared first, the discard buffer
        // included when it stands in.
        for (int32_t bus = 0; bus < kOutputCount; ++bus)
            for (int32_t i = 0; i < frames; ++i)
                buses[bus][i] = 0.0f;
        renderBlock(buses, frames);
        return;
    }
    // Reached when a load holds the engine or the block is too long for the discard buffer. It
    // writes through the host's own pointers, hence the null test.
    for (int32_t bus = 0; bus < kOutputCount; ++bus)
        if (outputs[bus] != nullptr)
            for (int32_t i = 0; i < frames; ++i)
                outputs[bus][i] = 0.0f;
}

// --- requests -----------------------------------------------------------------------------

void DrumEngine::auditionPad(int32_t pad) {
    const SampleZone* zone = padZone(pad);
    if (zone == nullptr)
        return;
    const int16_t key = zone->rootKey;
    requests_.push({EngineRequest::Kind::Audition, key, static_cast<int16_t>(kAuditionVelocity)});
    if (echoToHost_.load() && echo_ != nullptr) {
        echo_->echoNote(key, kAuditionVelocity, 0);
        echo_->echoNote(key, 0, kEchoNoteOffDelta);
    }
}

void DrumEngine::requestFreeAllVoices() noexcept {
    // A full queue must not lose this request, so it falls back to a flag that drainRequests()
    // reads after the queue. Several such requests merge into one.
    if (!requests_.push({EngineRequest::Kind::FreeAllVoices, 0, 0}))
        freeAllRequested_.store(true);
}

// --- key map --------------------------------------------------------------------------------

const SampleZone* DrumEngine::padZone(int32_t pad) const noexcept {
    return kit_ != nullptr ? kit_->padZone(pad) : nullptr;
}

int32_t DrumEngine::padFirstCell(int32_t pad) const noexcept {
    return pad >= 0 && pad < kPadCount && kit_ != nullptr ? kit_->padFirstCell[pad] : -1;
}

bool DrumEngine::padSounding(int32_t pad) const noexcept {
    // The range test comes first because shifting by a negative or too large count is undefined.
    return pad >= 0 && pad < kPadCount && (soundingPads() & (1 << pad)) != 0;
}

VoiceGroup* DrumEngine::voiceGroup(int32_t group) const noexcept {
    return group >= 0 && group < kVoiceGroupCount ? voiceGroups_[group] : nullptr;
}

// --- kit loading ------------------------------------------------------------------------------

void DrumEngine::stopVoicesForLoad() noexcept {
    // Carry out what the user-interface side queued, then stop every voice
    // (with the counter raised each drum voice leaves its group and is freed
    // at once).
    drainRequests();
    // Events kept for a block not yet rendered are dropped, or they would start notes on the new
    // map.
    blockEventCount_ = 0;
    voiceManager_->allNotesOff();
    soundingPads_.store(0, std::memory_order_relaxed);
    for (auto* group : voiceGroups_)
        group->clear();
    groupEntryPool_->reset();
    // No voice plays a replaced kit any more.
    for (auto& retired : retired_) {
        delete retired;
        retired = nullptr;
    }
}

void DrumEngine::applyGroupLimits() noexcept {
    for (int32_t group = 0; group < kVoiceGroupCount; ++group)
        voiceGroups_[group]->setLimit(kit_->groupLimits[group]);
}

int32_t DrumEngine::loadKitMap(const char* mapFileName, double sampleRate) {
    if (!isComplete())
        return 0;
    audioGate_.raise();
    // The engine is ours until lower().
    stopVoicesForLoad();
    // The same KitMap object is refilled, which is why no voice may still be reading its zones
    // here.
    kit_->load(mapFileName, sampleRate);
    applyGroupLimits();
    audioGate_.lower();
    return kit_->zoneCount;
}

// Uses no engine state, so it needs no gate; the caller owns the result until adoptKit() or
// swapKit() takes it.
KitMap* DrumEngine::buildKit(const char* mapFileName, double sampleRate) {
    auto* kit = new (std::nothrow) KitMap();
    if (kit != nullptr)
        kit->load(mapFileName, sampleRate);
    return kit;
}

void DrumEngine::adoptKit(KitMap* kit) {
    // On this early return the kit still belongs to the caller.
    if (kit == nullptr || !isComplete())
        return;
    audioGate_.raise();
    stopVoicesForLoad();
    delete kit_;
    kit_ = kit;
    applyGroupLimits();
    audioGate_.lower();
}

// The groups keep the entries of the old kit's notes, so that a new note
// still cuts an old one of its group; only the limits are the new kit's.
bool DrumEngine::swapKit(KitMap* kit) noexcept {
    if (kit == nullptr || !isComplete())
        return false;
    // Looks for a free waiting place and otherwise only exchanges pointers, with no allocation or
    // release on the audio side. With A playing, taking B and then C leaves A and B waiting; a
    // further kit is refused, and stays the caller's, until takeUnusedKit() empties a place.
    for (auto& retired : retired_) {
        if (retired != nullptr)
            continue;
        retired = kit_;
        kit_ = kit;
        applyGroupLimits();
        return true;
    }
    return false;
}

bool DrumEngine::canSwapKit() const noexcept {
    for (const auto* retired : retired_)
        if (retired == nullptr)
            return true;
    return false;
}

bool DrumEngine::kitPlaying(const KitMap* kit) const noexcept {
    const Voice* voice = voiceManager_->soundingHead();
    // The guard ends the walk after as many steps as there are voices, whatever the links say. The
    // cast holds because the constructor adds only DrumVoice objects.
    for (int32_t guard = 0; voice != nullptr && guard < kVoiceCount; ++guard) {
        if (voice->state == VoiceState::Sounding &&
            static_cast<const DrumVoice*>(voice)->kitMap() == kit)
            return true;
        voice = voice->next;
    }
    return false;
}

void DrumEngine::fadeReplacedKits() noexcept {
    Voice* voice = voiceManager_->soundingHead();
    for (int32_t guard = 0; voice != nullptr && guard < kVoiceCount; ++guard) {
        const KitMap* kit = static_cast<const DrumVoice*>(voice)->kitMap();
        // A voice already giving way is not asked again, and it is marked only when steal()
        // accepts.
        if (voice->state == VoiceState::Sounding && !voice->stealing && kit != kit_ &&
            voice->steal())
            voice->stealing = true;
        voice = voice->next;
    }
}

// Hands out at most one kit per call, so a caller repeats it until null to collect them all.
// Clearing the place passes ownership to the caller and makes room for another swapKit().
KitMap* DrumEngine::takeUnusedKit() noexcept {
    for (auto& retired : retired_) {
        if (retired == nullptr || kitPlaying(retired))
            continue;
        KitMap* unused = retired;
        retired = nullptr;
        return unused;
    }
    return nullptr;
}
