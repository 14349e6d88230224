/*
 * Connects the host's plain function calls to a C++ effect object and supplies default behaviour
 * for it. The constructor fills a descriptor with the forwarding functions and a pointer to the
 * object; each forwarder uses that pointer to reach the matching virtual method. Opcodes pass
 * through dispatch, which checks indexes and pointers for many requests before calling a virtual
 * method or the editor. Requests in the other direction go through callHost. The text helpers turn
 * gains, frame counts and plain numbers into short texts for the host's display.
 */
#include "host/EffectBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Common/BoundedText.h"
#include "host/PluginEditor.h"

namespace {

// Each of these texts is exactly 8 characters long, padded with blanks to fill the field.
const char kHugeText[] = " Huge!  ";
const char kMinusInfinityText[] = "  -oo   ";
const char kNotANumberText[] = "  NaN   ";

extern "C" {
// Closing runs dispatch first, so that onClose is still called on the complete object, and then
// deletes it. The descriptor is a member of that object, so it is gone too once this returns 1.
int32_t TAMO_CALL dispatchForward(PluginDescriptor* d, int32_t opcode, int32_t index, int32_t value,
                                  void* ptr, float opt) {
    EffectBase* effect = EffectBase::fromDescriptor(d);
    if (opcode == kOpClose) {
        effect->dispatch(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatch(opcode, index, value, ptr, opt);
}

void TAMO_CALL accumulateForward(PluginDescriptor* d, float** inputs, float** outputs,
                                 int32_t frames) {
    EffectBase::fromDescriptor(d)->processAdd(inputs, outputs, frames);
}

void TAMO_CALL replaceForward(PluginDescriptor* d, float** inputs, float** outputs,
                              int32_t frames) {
    EffectBase::fromDescriptor(d)->processReplace(inputs, outputs, frames);
}

// Parameter calls are defined for 0..paramCount-1 only; anything else is
// ignored here so that no derived class indexes outside its parameters.
void TAMO_CALL setParameterForward(PluginDescriptor* d, int32_t index, float value) {
    EffectBase* effect = EffectBase::fromDescriptor(d);
    if (index >= 0 && index < effect->paramCount())
        effect->setParameter(index, value);
}

// An index out of range reads as 0 and never reaches the object.
float TAMO_CALL getParameterForward(PluginDescriptor* d, int32_t index) {
    EffectBase* effect = EffectBase::fromDescriptor(d);
    if (index < 0 || index >= effect->paramCount())
        return 0.0f;
    return effect->getParameter(index);
}
}

// The number texts go into buffers of kParamTextLength + 1 bytes.
void copyText(char* text, const char* source) {
    // The extra byte is for the terminator.
    copyBounded(text, source, kParamTextLength + 1);
}

} // namespace

// Every result fits in 8 characters plus the terminator.
void formatFloatText(double v, char* text) {
    // Tested first because NaN fails every comparison below and would reach the integer
    // conversion, which is undefined for it.
    if (std::isnan(v)) {
        copyText(text, kNotANumberText);
        return;
    }
    // The sign takes one of the 8 places, so the limit for negative values is one digit shorter: 7
    // digits instead of 8. Infinities of either sign exceed their limit and end as the huge text.
    const bool negative = v < 0.0;
    if (negative) {
        v = -v;
        if (v > 9999999.0) {
            copyText(text, kHugeText);
            return;
        }
    } else if (v > 99999999.0) {
        copyText(text, kHugeText);
        return;
    }

    const auto whole = static_cast<int64_t>(std::floor(v));
    char digits[12];
    int digitCount = 0;
    // Collects the digits from the lowest up, so they are written out backwards later. The test
    // for digitCount lets 0 still produce one digit.
    for (int64_t rest = whole; digitCount == 0 || rest > 0; rest /= 10)
        digits[digitCount++] = static_cast<char>('0' + rest % 10);

    int count = 1 + (negative ? 1 : 0); // the point, the sign
    char* out = text;
    if (negative)
        *out++ = '-';

    // The digit budget leaves 8 - count places. Where the integer part needs
    // more than that (8-digit positive, 7-digit negative values), all its
    // digits are shown and the point is left out: still 8 characters, and
    // never a wrong number.
    if (count + digitCount > kParamTextLength) {
        for (int i = digitCount - 1; i >= 0; --i)
            *out++ = digits[i];
        *out = '\0';
        return;
    }
    for (int i = digitCount - 1; i >= 0; --i)
        *out++ = digits[i];
    // A 7-digit positive value fills the field with its point and gets no decimals: 1234567
    // becomes "1234567.".
    count += digitCount;
    *out++ = '.';
    if (count < kParamTextLength) {
        // The decimals take all places left: 2.5 has used 2 characters, so 6 remain and the text
        // is "2.500000". Further decimals are cut off, not rounded.
        const int places = kParamTextLength - count;
        const double scale = std::pow(10.0, places);
        auto fraction = static_cast<int64_t>(std::floor(std::fmod(v, 1.0) * scale));
        const auto limit = static_cast<int64_t>(scale) - 1;
        // The multiplication can round a fraction just below 1 up to the full scale. That number
        // has one digit too many, and the loop below would write only zeros.
        if (fraction > limit)
            fraction = limit;
        // Filling from the right keeps leading zeros: 1.0625 gives the fraction 62500, written in
        // 6 places as 062500.
        for (int i = places - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += places;
    }
    *out = '\0';
}

void formatIntText(int32_t value, char* text) {
    // The first number with nine digits; 99999999 still fits.
    if (value >= 100000000) {
        copyText(text, kHugeText);
        return;
    }
    char wide[16];
    // Shorter numbers are right-aligned in 7 places, so 42 gets five blanks in front.
    std::snprintf(wide, sizeof wide, "%7d", static_cast<int>(value));
    wide[kParamTextLength] = '\0';
    copyText(text, wide);
}

EffectBase::EffectBase(HostCallback host, int32_t programCount, int32_t paramCount)
    : host_(host), programCount_(programCount), paramCount_(paramCount) {
    // Clearing comes first, so that fields not set below, such as the latency and the quality
    // values, start at zero.
    std::memset(&descriptor_, 0, sizeof descriptor_);
    descriptor_.magic = kDescriptorMagic;
    descriptor_.dispatchEntry = dispatchForward;
    descriptor_.accumulateEntry = accumulateForward;
    descriptor_.setParameterEntry = setParameterForward;
    descriptor_.getParameterEntry = getParameterForward;
    descriptor_.programCount = programCount;
    descriptor_.paramCount = paramCount;
    descriptor_.inputCount = 1;
    descriptor_.outputCount = 2;
    descriptor_.flags = 0;
    descriptor_.ioRatio = 1.0f;
    // fromDescriptor reads this to find the object again; every forwarder depends on it.
    descriptor_.owner = this;
    descriptor_.uniqueId = kDefaultUniqueId;
    descriptor_.version = 1;
    descriptor_.replaceEntry = replaceForward;
}

EffectBase::~EffectBase() {
    // The derived parts of the effect are already destroyed here, so the editor's destructor must
    // not rely on them.
    delete editor_;
}

int32_t EffectBase::callHost(int32_t request, int32_t index, int32_t value, void* ptr, float opt) {
    if (host_ == nullptr)
        return 0;
    return host_(&descriptor_, request, index, value, ptr, opt);
}

void EffectBase::setFlag(int32_t bit, bool state) {
    if (state)
        descriptor_.flags |= bit;
    else
        descriptor_.flags &= ~bit;
}

void EffectBase::attachEditor(PluginEditor* editor) {
    editor_ = editor;
    setFlag(kFlagHasEditor, editor != nullptr);
}

void EffectBase::setParameter(int32_t, float) {}
float EffectBase::getParameter(int32_t) {
    return 0.0f;
}

// Stores the value before telling the host, so a host that reads the parameter back during the
// callback finds the new one. The index is passed on without the range check of
// setParameterForward, so callers must keep it within 0..paramCount-1.
void EffectBase::setParameterAndNotify(int32_t index, float value) {
    setParameter(index, value);
    callHost(kHostAutomate, index, 0, nullptr, value);
}

// Leaves the outputs untouched. The constructor starts with all flags clear, so a class that
// overrides this has to announce it with setCanReplace(true).
void EffectBase::processReplace(float**, float**, int32_t) {}

int32_t EffectBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    auto* text = static_cast<char*>(ptr);
    // Shared by the three parameter text requests; with a bad index the buffer is left as it was
    // and the answer is 0.
    const bool validParam = index >= 0 && index < paramCount_;
    switch (opcode) {
    case kOpOpen:
        onOpen();
        return 0;
    // Only onClose runs here; the object is deleted by dispatchForward.
    case kOpClose:
        onClose();
        return 0;
    // The program number arrives in value, not in index.
    case kOpSetProgram:
        if (value >= 0 && value < programCount_)
            setProgram(value);
        return 0;
    case kOpGetProgram:
        return getProgram();
    case kOpSetProgramName:
        if (text != nullptr)
            setProgramName(text);
        return 0;
    case kOpGetProgramName:
        if (text != nullptr)
            getProgramName(text);
        return 0;
    case kOpGetParamLabel:
        if (text != nullptr && validParam)
            getParameterLabel(index, text);
        return 0;
    case kOpGetParamText:
        if (text != nullptr && validParam)
            getParameterText(index, text);
        return 0;
    case kOpGetParamName:
        if (text != nullptr && validParam)
            getParameterName(index, text);
        return 0;
    case kOpGetMeter: {
        const double level = static_cast<double>(getMeterLevel()) * 32767.0;
        // Written as a negated range test so that NaN is refused as well; converting it or a
        // number outside the int32_t range would be undefined. A level of 0.5 gives 16383.
        if (!(level > -2147483647.0 && level < 2147483647.0))
            return 0;
        return static_cast<int32_t>(level);
    }
    case kOpSetSampleRate:
        setSampleRate(opt);
        return 0;
    case kOpSetBlockSize:
        setBlockSize(value);
        return 0;
    case kOpSetActive:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    // Without an editor, the four editor requests do nothing and answer 0.
    case kOpEditorRect:
        if (editor_ != nullptr && ptr != nullptr)
            return editor_->getPanelRect(static_cast<void**>(ptr));
        return 0;
    case kOpEditorOpen:
        if (editor_ != nullptr)
            return editor_->openPanel(ptr);
        return 0;
    case kOpEditorClose:
        if (editor_ != nullptr)
            editor_->closePanel();
        return 0;
    case kOpEditorIdle:
        if (editor_ != nullptr)
            editor_->idle();
        return 0;
    case kOpIdentify:
        return kIdentifyAnswer;
    case kOpGetState:
        // A non-zero index selects the preset form of the state, here and in kOpSetState.
        return getState(static_cast<void**>(ptr), index != 0);
    case kOpSetState:
        return setState(ptr, value, index != 0);
    default:
        return 0;
    }
}

void EffectBase::onOpen() {}
void EffectBase::onClose() {}

int32_t EffectBase::getProgram() {
    return currentProgram_;
}
void EffectBase::setProgram(int32_t program) {
    currentProgram_ = program;
}
void EffectBase::setProgramName(char* name) {
    name[0] = '\0';
}
// Ends the text at once, so that a host reading the buffer finds an empty string and not leftover
// bytes. The parameter texts below do the same.
void EffectBase::getProgramName(char* name) {
    name[0] = '\0';
}

void EffectBase::getParameterLabel(int32_t, char* label) {
    label[0] = '\0';
}
void EffectBase::getParameterText(int32_t, char* text) {
    text[0] = '\0';
}
void EffectBase::getParameterName(int32_t, char* text) {
    text[0] = '\0';
}

float EffectBase::getMeterLevel() {
    return 0.0f;
}

int32_t EffectBase::getState(void**, bool) {
    return 0;
}
int32_t EffectBase::setState(void*, int32_t, bool) {
    return 0;
}

// Only stores the rate; a class with values derived from it has to override this and recompute
// them.
void EffectBase::setSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
}
void EffectBase::setBlockSize(int32_t blockSize) {
    blockSize_ = blockSize;
}
void EffectBase::suspend() {}
void EffectBase::resume() {}

// This and the setters below write straight into the descriptor the host holds, and send the host
// no message about the change.
void EffectBase::setUniqueId(int32_t id) {
    descriptor_.uniqueId = id;
}
void EffectBase::setInputCount(int32_t count) {
    descriptor_.inputCount = count;
}
void EffectBase::setOutputCount(int32_t count) {
    descriptor_.outputCount = count;
}
void EffectBase::setHasMeter(bool state) {
    setFlag(kFlagHasMeter, state);
}
void EffectBase::setHasClip(bool state) {
    setFlag(kFlagHasClip, state);
}
void EffectBase::setMonoCapable(bool state) {
    setFlag(kFlagMonoCapable, state);
}
void EffectBase::setCanReplace(bool state) {
    setFlag(kFlagCanReplace, state);
}
void EffectBase::setProgramsAsState(bool state) {
    setFlag(kFlagProgramsAsState, state);
}
void EffectBase::setRealtimeQuality(int32_t value) {
    descriptor_.realtimeQuality = value;
}
void EffectBase::setOfflineQuality(int32_t value) {
    descriptor_.offlineQuality = value;
}
void EffectBase::setLatency(int32_t frames) {
    descriptor_.latencyFrames = frames;
}
float EffectBase::getSampleRate() {
    return sampleRate_;
}
int32_t EffectBase::getBlockSize() {
    return blockSize_;
}

int32_t EffectBase::hostVersion() {
    const int32_t answer = callHost(kHostVersion, 0, 0, nullptr, 0.0f);
    // An answer of 0, which is also what callHost gives without a callback, counts as version 1.
    return answer == 0 ? 1 : answer;
}

int32_t EffectBase::hostCurrentId() {
    return callHost(kHostCurrentId, 0, 0, nullptr, 0.0f);
}
int32_t EffectBase::hostIdle() {
    return callHost(kHostIdle, 0, 0, nullptr, 0.0f);
}

bool EffectBase::isInputConnected(int32_t input) {
    // The host answers 0 for a connected pin, so without a callback every pin counts as connected.
    // The value argument tells inputs (0) from outputs (1).
    return callHost(kHostIsConnected, input, 0, nullptr, 0.0f) == 0;
}

bool EffectBase::isOutputConnected(int32_t output) {
    return callHost(kHostIsConnected, output, 1, nullptr, 0.0f) == 0;
}

void EffectBase::gainToText(float gain, char* text) {
    // Zero and negative gains have no logarithm. Others are shown in decibels: a gain of 10 gives
    // 20, written "20.00000".
    if (gain <= 0.0f)
        copyText(text, kMinusInfinityText);
    else
        floatToText(static_cast<float>(20.0 * std::log10(static_cast<double>(gain))), text);
}

void EffectBase::framesToHzText(float frames, char* text) {
    // Avoids dividing by zero. Otherwise the frames are taken as one period: 100 frames at 44100
    // give "441.0000".
    if (frames == 0.0f)
        floatToText(0.0f, text);
    else
        floatToText(getSampleRate() / frames, text);
}

void EffectBase::framesToMsText(float frames, char* text) {
    // At 44100, 441 frames give "10.00000".
    floatToText(static_cast<float>((1000.0 / getSampleRate()) * frames), text);
}

void EffectBase::floatToText(float value, char* text) {
    formatFloatText(static_cast<double>(value), text);
}

void EffectBase::intToText(int32_t value, char* text) {
    formatIntText(value, text);
}
