/*
 * Turns the host's numbered opcodes into calls of virtual handlers, and the plug-in's own
 * questions into numbered requests to the host. Incoming calls enter through dispatch, which
 * unpacks the generic index, value, ptr and opt arguments, calls one handler and folds its result
 * into an int32_t; opcodes without a case go on to EffectBase. Outgoing calls pack their arguments
 * the same way for callHost. The handlers here are mostly neutral defaults that decline or answer
 * 0, so a derived plug-in overrides just what it supports. The shared state is the sample rate,
 * block size and flags inherited from EffectBase.
 */
#include "host/ExtendedEffect.h"

#include <cstdint>

ExtendedEffect::ExtendedEffect(HostCallback host, int32_t programCount, int32_t paramCount)
    : EffectBase(host, programCount, paramCount) {}

ExtendedEffect::~ExtendedEffect() = default;

// The step through intptr_t brings the integer to pointer width before the cast. An answer of 0,
// which is also what a missing callback gives, comes out as a null pointer, so callers test for
// null.
void* ExtendedEffect::answerAsPointer(int32_t answer) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(answer));
}

// Opposite direction of answerAsPointer, for pointers that must travel in an integer argument or
// result. Null becomes 0, which is how the default getIcon and getOfflineBuffer reach the host as
// "nothing".
int32_t ExtendedEffect::pointerAsValue(void* pointer) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

bool ExtendedEffect::sendEventsToHost(EventList* events) {
    // Stricter than the other yes/no requests, which accept any nonzero answer: a host answer of 2
    // is false here but would be true in hostIoChanged.
    return callHost(kHostSendEvents, 0, 0, events, 0.0f) == 1;
}

int32_t ExtendedEffect::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                 float opt) {
    // Casting a null ptr gives a null text, so this can be done ahead of the switch for every
    // opcode; the cases that use text test it themselves.
    auto* text = static_cast<char*>(ptr);
    switch (opcode) {
    case kOpEvents:
        // A null list is answered with 0 here, so an override of processEventList can rely on a
        // list being present when called from dispatch.
        return ptr != nullptr ? processEventList(static_cast<EventList*>(ptr)) : 0;
    case kOpParamAutomatable:
        return canAutomateParameter(index) ? 1 : 0;
    case kOpParamFromText:
        // The && binds tighter than the ?:, so this reads as (text present and handler succeeded)
        // ? 1 : 0. With a null text the handler isn't called at all. The cases below with the same
        // shape work alike.
        return text != nullptr && parameterFromText(index, text) ? 1 : 0;
    case kOpCategoryCount:
        return getProgramCategoryCount();
    case kOpProgramNameAt:
        // The category travels in value and the program's place in index, so the two swap order on
        // the way to the handler: index 5, value 0 asks for program 5 of category 0.
        return text != nullptr && getProgramNameAt(value, index, text) ? 1 : 0;
    case kOpCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case kOpInputConnected:
        inputConnected(index, value != 0);
        // The handler returns nothing, so the opcode is acknowledged with 1 whatever an override
        // does.
        return 1;
    case kOpOutputConnected:
        outputConnected(index, value != 0);
        return 1;
    case kOpInputInfo:
        return ptr != nullptr && getInputInfo(index, ptr) ? 1 : 0;
    case kOpOutputInfo:
        return ptr != nullptr && getOutputInfo(index, static_cast<OutputInfo*>(ptr)) ? 1 : 0;
    case kOpGetKind:
        return getCategory();
    case kOpOfflinePosition:
        return getOfflinePosition();
    case kOpOfflineBuffer:
        return pointerAsValue(getOfflineBuffer());
    case kOpOfflineAnnounce:
        // Here index is a flag, not a position: nonzero means start. The file count comes in
        // value.
        return offlineAnnounce(ptr, value, index != 0) ? 1 : 0;
    case kOpOfflinePrepare:
        return offlinePrepare(ptr, value) ? 1 : 0;
    case kOpOfflineExecute:
        return offlineExecute(ptr, value) ? 1 : 0;
    case kOpVariableIo:
        return processVariableIo(ptr) ? 1 : 0;
    case kOpSetSpeakers:
        // Two pointers have to fit one call: the input layout arrives as an integer in value, the
        // output layout in ptr. hostSpeakerLayout packs its request the same way.
        return setSpeakerLayout(answerAsPointer(value), ptr) ? 1 : 0;
    case kOpSetBlockAndRate:
        setBlockSizeAndRate(value, opt);
        return 1;
    case kOpSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case kOpGetEffectName:
        return text != nullptr && getEffectName(text) ? 1 : 0;
    case kOpGetErrorText:
        return text != nullptr && getErrorText(text) ? 1 : 0;
    case kOpGetVendorName:
        return text != nullptr && getVendorName(text) ? 1 : 0;
    case kOpGetProductName:
        return text != nullptr && getProductName(text) ? 1 : 0;
    case kOpGetVendorVersion:
        return getVendorVersion();
    case kOpVendorCall:
        // All four arguments and the result pass through untouched, since their meaning is private
        // to the two sides.
        return vendorCall(index, value, ptr, opt);
    case kOpCanDo:
        return text != nullptr ? canDo(text) : 0;
    case kOpGetTailLength:
        return getTailLength();
    case kOpIdle:
        return periodicIdle();
    case kOpGetIcon:
        return pointerAsValue(getIcon());
    case kOpSetViewPos:
        return setViewPosition(index, value) ? 1 : 0;
    case kOpParamProperties:
        return getParameterProperties(index, ptr) ? 1 : 0;
    case kOpNeedsKeys:
        // The answer is inverted: 1 tells the host that no keys are needed. The default needsKeys
        // returns false, so an unmodified plug-in answers 1.
        return needsKeys() ? 0 : 1;
    case kOpInterfaceVersion:
        return getInterfaceVersion();
    default:
        // Reached by any opcode without a case above, both those below kOpEvents and unknown ones,
        // so a new case here takes that opcode away from EffectBase.
        return EffectBase::dispatch(opcode, index, value, ptr, opt);
    }
}

int32_t ExtendedEffect::hostWantEvents(int32_t filter) {
    return callHost(kHostWantEvents, 0, filter, nullptr, 0.0f);
}

void* ExtendedEffect::hostGetTime(int32_t filter) {
    return answerAsPointer(callHost(kHostGetTime, 0, filter, nullptr, 0.0f));
}

int32_t ExtendedEffect::hostTempoAt(int32_t position) {
    return callHost(kHostTempoAt, 0, position, nullptr, 0.0f);
}

int32_t ExtendedEffect::processEventList(EventList* events) {
    (void)events;
    return 0;
}

int32_t ExtendedEffect::hostAutomatableCount() {
    return callHost(kHostAutomatableCount, 0, 0, nullptr, 0.0f);
}

int32_t ExtendedEffect::hostParamQuantization() {
    return callHost(kHostParamQuantization, 0, 0, nullptr, 0.0f);
}

// One of the few defaults that says yes: each parameter counts as automatable until an override
// excludes some by index.
bool ExtendedEffect::canAutomateParameter(int32_t index) {
    (void)index;
    return true;
}

bool ExtendedEffect::parameterFromText(int32_t index, char* text) {
    (void)index;
    (void)text;
    return false;
}

float ExtendedEffect::getChannelParameter(int32_t channel, int32_t index) {
    (void)channel;
    (void)index;
    return 0.0f;
}

int32_t ExtendedEffect::getProgramCategoryCount() {
    return 1;
}

bool ExtendedEffect::getProgramNameAt(int32_t category, int32_t index, char* text) {
    (void)category;
    (void)index;
    (void)text;
    return false;
}

bool ExtendedEffect::copyProgram(int32_t destination) {
    (void)destination;
    return false;
}

bool ExtendedEffect::hostIoChanged() {
    return callHost(kHostIoChanged, 0, 0, nullptr, 0.0f) != 0;
}

bool ExtendedEffect::hostNeedIdle() {
    return callHost(kHostNeedIdle, 0, 0, nullptr, 0.0f) != 0;
}

// Width goes in index and height in value; 640 by 400 is sent as index 640, value 400.
bool ExtendedEffect::hostResizeWindow(int32_t width, int32_t height) {
    return callHost(kHostResizeWindow, width, height, nullptr, 0.0f) != 0;
}

// The host's direct answer is dropped and the stored rate returned. The result is therefore new
// only if the host updates the field during the request, for instance by calling back with
// kOpSetBlockAndRate; otherwise the previous rate comes back.
float ExtendedEffect::refreshSampleRate() {
    callHost(kHostGetSampleRate, 0, 0, nullptr, 0.0f);
    return sampleRate_;
}

// Works like refreshSampleRate: the returned size is the stored field, not the answer to the
// request.
int32_t ExtendedEffect::refreshBlockSize() {
    callHost(kHostGetBlockSize, 0, 0, nullptr, 0.0f);
    return blockSize_;
}

int32_t ExtendedEffect::hostInputLatency() {
    return callHost(kHostInputLatency, 0, 0, nullptr, 0.0f);
}

int32_t ExtendedEffect::hostOutputLatency() {
    return callHost(kHostOutputLatency, 0, 0, nullptr, 0.0f);
}

void* ExtendedEffect::hostPreviousPlugin(int32_t input) {
    (void)input;
    return answerAsPointer(callHost(kHostPreviousPlugin, 0, 0, nullptr, 0.0f));
}

void* ExtendedEffect::hostNextPlugin(int32_t output) {
    (void)output;
    return answerAsPointer(callHost(kHostNextPlugin, 0, 0, nullptr, 0.0f));
}

void ExtendedEffect::inputConnected(int32_t index, bool state) {
    (void)index;
    (void)state;
}

void ExtendedEffect::outputConnected(int32_t index, bool state) {
    (void)index;
    (void)state;
}

bool ExtendedEffect::getInputInfo(int32_t index, void* info) {
    (void)index;
    (void)info;
    return false;
}

bool ExtendedEffect::getOutputInfo(int32_t index, OutputInfo* info) {
    (void)index;
    (void)info;
    return false;
}

int32_t ExtendedEffect::getCategory() {
    // Derived from the descriptor flag, not stored separately: after setInstrument(true)
    // kOpGetKind answers 2, and after setInstrument(false) it answers 0 again.
    return hasFlag(kFlagInstrument) ? 2 : 0;
}

int32_t ExtendedEffect::hostReplaceOrAdd() {
    return callHost(kHostReplaceOrAdd, 0, 0, nullptr, 0.0f);
}

int32_t ExtendedEffect::hostProcessLevel() {
    return callHost(kHostProcessLevel, 0, 0, nullptr, 0.0f);
}

int32_t ExtendedEffect::hostAutomationState() {
    return callHost(kHostAutomationState, 0, 0, nullptr, 0.0f);
}

void ExtendedEffect::setAsync(bool state) {
    setFlag(kFlagAsync, state);
}

void ExtendedEffect::setExternalBuffer(bool state) {
    setFlag(kFlagExternalBuffer, state);
}

int32_t ExtendedEffect::getOfflinePosition() {
    return 0;
}

void* ExtendedEffect::getOfflineBuffer() {
    return nullptr;
}

bool ExtendedEffect::hostOfflineRead(void* task, int32_t option, bool fromSource) {
    return callHost(kHostOfflineRead, fromSource ? 1 : 0, option, task, 0.0f) != 0;
}

bool ExtendedEffect::hostOfflineWrite(void* task, int32_t option) {
    return callHost(kHostOfflineWrite, 0, option, task, 0.0f) != 0;
}

bool ExtendedEffect::hostOfflineStart(void* files, int32_t count, int32_t newCount) {
    // The counts are not sent in parameter order: newCount takes index and count takes value, so
    // count 3 with newCount 1 goes out as index 1, value 3.
    return callHost(kHostOfflineStart, newCount, count, files, 0.0f) != 0;
}

bool ExtendedEffect::hostOfflinePass() {
    return callHost(kHostOfflinePass, 0, 0, nullptr, 0.0f) != 0;
}

bool ExtendedEffect::hostOfflineMetaPass() {
    return callHost(kHostOfflineMetaPass, 0, 0, nullptr, 0.0f) != 0;
}

bool ExtendedEffect::offlineAnnounce(void* files, int32_t count, bool start) {
    (void)files;
    (void)count;
    (void)start;
    return false;
}

bool ExtendedEffect::offlinePrepare(void* task, int32_t count) {
    (void)task;
    (void)count;
    return false;
}

bool ExtendedEffect::offlineExecute(void* task, int32_t count) {
    (void)task;
    (void)count;
    return false;
}

int32_t ExtendedEffect::getOfflinePassCount() {
    return 0;
}

int32_t ExtendedEffect::getOfflineMetaPassCount() {
    return 0;
}

bool ExtendedEffect::hostSetOutputRate(float rate) {
    // The rate is a float, so it travels in opt, the one floating-point argument of a request.
    return callHost(kHostSetOutputRate, 0, 0, nullptr, rate) != 0;
}

bool ExtendedEffect::hostSpeakerLayout(void* inputLayout, void* outputLayout) {
    return callHost(kHostSpeakerLayout, 0, pointerAsValue(inputLayout), outputLayout, 0.0f) != 0;
}

// No buffer length is sent along, so the caller must provide room for whatever the host writes.
// Without a callback the result is false and the buffer is left as it was.
bool ExtendedEffect::hostVendorName(char* text) {
    return callHost(kHostVendorName, 0, 0, text, 0.0f) != 0;
}

bool ExtendedEffect::hostProductName(char* text) {
    return callHost(kHostProductName, 0, 0, text, 0.0f) != 0;
}

int32_t ExtendedEffect::hostVendorVersion() {
    return callHost(kHostVendorVersion, 0, 0, nullptr, 0.0f);
}

int32_t ExtendedEffect::hostVendorCall(int32_t index, int32_t value, void* ptr, float opt) {
    return callHost(kHostVendorCall, index, value, ptr, opt);
}

bool ExtendedEffect::hostCanDo(const char* text) {
    // The const_cast is needed because callHost takes a plain void*; the text is meant to be read
    // only.
    return callHost(kHostCanDo, 0, 0, const_cast<char*>(text), 0.0f) != 0;
}

void ExtendedEffect::setInstrument(bool state) {
    setFlag(kFlagInstrument, state);
}

void ExtendedEffect::setNoTail(bool state) {
    setFlag(kFlagNoTail, state);
}

int32_t ExtendedEffect::hostLanguage() {
    return callHost(kHostLanguage, 0, 0, nullptr, 0.0f);
}

void* ExtendedEffect::hostOpenWindow(void* window) {
    return answerAsPointer(callHost(kHostOpenWindow, 0, 0, window, 0.0f));
}

bool ExtendedEffect::hostCloseWindow(void* window) {
    return callHost(kHostCloseWindow, 0, 0, window, 0.0f) != 0;
}

void* ExtendedEffect::hostDirectory() {
    return answerAsPointer(callHost(kHostDirectory, 0, 0, nullptr, 0.0f));
}

bool ExtendedEffect::hostUpdateDisplay() {
    return callHost(kHostUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

bool ExtendedEffect::processVariableIo(void* block) {
    (void)block;
    return false;
}

bool ExtendedEffect::setSpeakerLayout(void* inputLayout, void* outputLayout) {
    (void)inputLayout;
    (void)outputLayout;
    return false;
}

// Stores both values that refreshSampleRate and refreshBlockSize return. An override that reacts
// to the change should still call this one, or those fields keep their old values.
void ExtendedEffect::setBlockSizeAndRate(int32_t blockSize, float sampleRate) {
    blockSize_ = blockSize;
    sampleRate_ = sampleRate;
}

bool ExtendedEffect::setBypass(bool state) {
    (void)state;
    return false;
}

// False makes dispatch answer 0 and leaves the buffer unwritten. An override fills text and
// returns true; dispatch has already ruled out null but passes no size.
bool ExtendedEffect::getEffectName(char* text) {
    (void)text;
    return false;
}

bool ExtendedEffect::getErrorText(char* text) {
    (void)text;
    return false;
}

bool ExtendedEffect::getVendorName(char* text) {
    (void)text;
    return false;
}

bool ExtendedEffect::getProductName(char* text) {
    (void)text;
    return false;
}

int32_t ExtendedEffect::getVendorVersion() {
    return 0;
}

int32_t ExtendedEffect::vendorCall(int32_t index, int32_t value, void* ptr, float opt) {
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    return 0;
}

// The result goes to the host as it is, so an override can answer with more than yes or no. The
// default gives 0 for each name, as dispatch does for a null text.
int32_t ExtendedEffect::canDo(const char* text) {
    (void)text;
    return 0;
}

void* ExtendedEffect::getIcon() {
    return nullptr;
}

bool ExtendedEffect::setViewPosition(int32_t x, int32_t y) {
    (void)x;
    (void)y;
    return false;
}

int32_t ExtendedEffect::getTailLength() {
    return 0;
}

int32_t ExtendedEffect::periodicIdle() {
    return 0;
}

// Dispatch hands properties over without a null test, unlike the text handlers, so an override has
// to check it before writing.
bool ExtendedEffect::getParameterProperties(int32_t index, void* properties) {
    (void)index;
    (void)properties;
    return false;
}

bool ExtendedEffect::needsKeys() {
    return false;
}

int32_t ExtendedEffect::getInterfaceVersion() {
    return 2;
}
