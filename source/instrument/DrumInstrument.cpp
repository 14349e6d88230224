/*
 * Answers the host's plug-in calls by passing parameters, event lists and audio blocks to a drum
 * engine, and decides when a kit's samples are loaded again. A change of program, program name or
 * sample rate loads nothing itself: it raises a pending flag, which the idle timer turns into a
 * load after a delay. The host's resume takes the same path without the wait. Suspend closes a
 * gate that keeps host events from the engine, and the end of that load path opens it again.
 */
#include "instrument/DrumInstrument.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "host/PluginEditor.h"
#include "instrument/BundledKits.h"
#include "platform/Platform.h"

namespace {

constexpr int32_t kKitNameCapacity = kKitNameSize; // 63 characters and the terminator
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
    // Ties the list to the one event for good; sendEcho then only refills the event's fields
    // before sending.
    holdOneMidiEvent(&outgoingList_, &outgoingEvent_);
    // An empty name means that no map counts as loaded, so the first updateKitSamples is certain
    // to load.
    lastMapName_[0] = '\0';
    reloadPending_.store(true);

    setInputCount(0);
    setOutputCount(kOutputCount);
    setInstrument(true);
    setCanReplace(true);
    setUniqueId(kDrumUniqueId);

    // setProgram reads through every parameter pointer of the kit, and these can be null when
    // memory ran out.
    if (!isComplete())
        return;
    // Selects the first kit and leaves the reload pending; no samples are read during
    // construction.
    setProgram(0);
}

// The engine goes with the members: its kits first, then its zones and voices.
DrumInstrument::~DrumInstrument() = default;

// --- parameters -------------------------------------------------------------------

void DrumInstrument::setParameter(int32_t index, float value) {
    if (!engine_.setKitValue(index, value))
        return;
    if (editor_ != nullptr)
        editor_->requestUpdate();
}

float DrumInstrument::getParameter(int32_t index) {
    return kitValue(index);
}

float DrumInstrument::getChannelParameter(int32_t, int32_t index) {
    return kitValue(index);
}

void DrumInstrument::getParameterLabel(int32_t index, char* label) {
    // An index outside 0..73 leaves the caller's buffer untouched.
    if (validParameter(index))
        copyBounded(label, engine_.kit(currentKitIndex()).parameters[index]->label, kParamNameSize);
}

void DrumInstrument::getParameterName(int32_t index, char* text) {
    if (validParameter(index))
        copyBounded(text, engine_.kit(currentKitIndex()).parameters[index]->name, kParamNameSize);
}

// Prints the raw 0..1 value: a volume of 0.75 is shown as that number, although its label says dB.
void DrumInstrument::getParameterText(int32_t index, char* text) {
    floatToText(getParameter(index), text);
}

// --- programs ---------------------------------------------------------------------

void DrumInstrument::setProgram(int32_t program) {
    if (!validProgram(program))
        return;
    ExtendedEffect::setProgram(program);
    // Must precede the loop below, because setParameter works on the engine's current kit; in the
    // other order the new values would land in the kit being left.
    engine_.selectKit(program);
    for (int32_t i = 0; i < kKitParameterCount; ++i)
        setParameter(i, engine_.kit(program).parameters[i]->value.load(std::memory_order_relaxed));
    reloadPending_.store(true);
    // Disarming restarts the full delay, so stepping quickly through several programs loads only
    // the last one.
    reloadArmed_ = false;
}

void DrumInstrument::setProgramName(char* name) {
    char bounded[kKitNameCapacity];
    copyBounded(bounded, name, sizeof bounded);
    DrumKit& kit = engine_.kit(currentKitIndex());
    // An unchanged name must not cause a reload; a changed one does, since the map's file name is
    // built from it.
    if (std::strcmp(bounded, kit.name) == 0)
        return;
    copyBounded(kit.name, bounded, kKitNameCapacity);
    reloadPending_.store(true);
}

void DrumInstrument::getProgramName(char* name) {
    const DrumKit& kit = engine_.kit(currentKitIndex());
    // Kits named "Init" are told apart by their program number: program 4 gives "Init 5", and
    // updateKitSamples then looks for "Init 5.txt". getProgramNameAt returns the bare name.
    if (std::strcmp(kit.name, "Init") == 0) {
        char numbered[kKitNameCapacity + 16];
        std::snprintf(numbered, sizeof numbered, "%s %d", kit.name,
                      static_cast<int>(getProgram() + 1));
        copyBounded(name, numbered, kKitNameCapacity);
    } else {
        copyBounded(name, kit.name, kKitNameCapacity);
    }
}

bool DrumInstrument::getProgramNameAt(int32_t, int32_t index, char* text) {
    if (!validProgram(index))
        return false;
    copyBounded(text, engine_.kit(index).name, kKitNameCapacity);
    return true;
}

bool DrumInstrument::copyProgram(int32_t destination) {
    if (!validProgram(destination))
        return false;
    const int32_t current = currentKitIndex();
    // The destination is never the current kit here, so the loaded samples still fit and no reload
    // is needed.
    if (destination != current)
        engine_.kit(destination).copyFrom(engine_.kit(current));
    return true;
}

// --- identity -----------------------------------------------------------------------

bool DrumInstrument::getOutputInfo(int32_t index, OutputInfo* info) {
    if (index < 0 || index >= kOutputCount)
        return false;
    std::snprintf(info->label, kOutputLabelSize, "Tamo. %1d", static_cast<int>(index + 1));
    // Outputs 0 and 1 form the stereo pair; the others are only marked active.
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
    // Any text that doesn't match exactly, case included, is answered with a definite no.
    return -1;
}

// --- stream -------------------------------------------------------------------------

void DrumInstrument::setSampleRate(float sampleRate) {
    ExtendedEffect::setSampleRate(sampleRate);
    checkSampleRate(sampleRate);
}

void DrumInstrument::setBlockSize(int32_t blockSize) {
    ExtendedEffect::setBlockSize(blockSize);
    checkSampleRate(sampleRate_);
}

void DrumInstrument::checkSampleRate(double rate) {
    // Exact comparison works because both sides are floats widened to double.
    if (rate == loadedSampleRate_)
        return;
    loadedSampleRate_ = rate;
    // Without this, updateKitSamples would find the same map name and keep samples made for the
    // old rate.
    lastMapName_[0] = '\0';
    reloadPending_.store(true);
}

void DrumInstrument::suspend() {
    eventGate_.store(true);
    engine_.requestFreeAllVoices();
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
    if (!reloadArmed_) {
        reloadDeadline_ = now + kReloadDelayMs;
        reloadArmed_ = true;
        return 1;
    }
    // Armed at 0xFFFFFF00, the deadline wraps to 0x2E8. At 0xFFFFFFF0 the signed difference is
    // -760, so the wait goes on; at 0x2E8 it is 0 and the load runs.
    if (static_cast<int32_t>(now - reloadDeadline_) < 0)
        return 1;
    reloadPending_.store(false);
    reloadArmed_ = false;
    resume();
    return 1;
}

// --- audio side -----------------------------------------------------------------------

int32_t DrumInstrument::processEventList(EventList* events) {
    // The engine is called even with the gate closed, only without the host's list.
    engine_.handleEvents(eventGate_.load() ? nullptr : events);
    return 1;
}

void DrumInstrument::processAdd(float**, float** outputs, int32_t frames) {
    engine_.renderAdd(outputs, frames);
}

void DrumInstrument::processReplace(float**, float** outputs, int32_t frames) {
    engine_.renderReplace(outputs, frames);
}

// --- echo -------------------------------------------------------------------------------

void DrumInstrument::sendEcho(int32_t key, int32_t velocity, int32_t delta) {
    outgoingEvent_.deltaFrames = delta;
    // Note-on status for the first MIDI channel.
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
    if (lastMapName_[0] == '\0' || std::strcmp(lastMapName_, mapName) != 0) {
        loadKitMap(mapName);
        // loadKitMap records the name it is given, so after a fallback the kit's own map is tried
        // again on the next call.
        if (loadedZoneCount() == 0)
            loadKitMap(kFallbackMapName);
    }
    // A direct resume has done the timer's work, so a reload still waiting is cancelled.
    reloadPending_.store(false);
    if (editor_ != nullptr)
        editor_->applyUpdate();
    // Opened last, so that after a suspend no host event gets through before the load is over.
    eventGate_.store(false);
}

void DrumInstrument::loadKitMap(const char* mapFileName) {
    if (!isComplete())
        return;
    copyBounded(lastMapName_, mapFileName, sizeof lastMapName_);
    hostDirectory();
    // The rate may have arrived with the block size, unannounced; it is the
    // rate these samples are made for, and the one a later rate is compared with.
    loadedSampleRate_ = static_cast<double>(getSampleRate());
    engine_.loadKitMap(mapFileName, loadedSampleRate_);
    padLabelsChanged();
}
