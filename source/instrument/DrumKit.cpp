#include "instrument/DrumKit.h"

#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "instrument/BundledKits.h"

namespace {

// A new kit, and every program past the bundled kits, starts as the first.
const char* const kDefaultKitName = kBundledKitNames[0];
static_assert(kBundledKitCount <= kKitCount, "every bundled kit has a program");

// One block of 18 pad parameters. The names are padded with blanks to a
// fixed width: a one-digit pad number gets one more leading blank than a
// two-digit one, so every name of a block has the same length.
struct PadBlock {
    int32_t firstIndex;
    const char* stem;
    const char* tail;
    const char* label;
    float defaultValue;
};

const PadBlock kPadBlocks[] = {
    {kParamPadVolume, "Vol", "  ", "dB", 0.75f},
    {kParamPadTune, "Tune", " ", "Percent", 0.5f},
    {kParamPadPan, "Pan", " ", "pos", 0.5f},
    {kParamPadOutput, "Out", " ", "out", 0.0f},
};

// "  Vol1  ", " Vol10  ": put together by hand, as every instance makes 1440.
void padParameterName(const PadBlock& block, int32_t number, char* text, size_t capacity) {
    // Works for numbers 0 to 99. Below 10, digits + 1 skips the leading zero: 7 gives "07" here
    // and "7" in the name.
    const char digits[] = {static_cast<char>('0' + number / 10),
                           static_cast<char>('0' + number % 10), '\0'};
    const char* const parts[] = {number < 10 ? "  " : " ", block.stem,
                                 number < 10 ? digits + 1 : digits, block.tail};
    size_t length = 0;
    for (const char* part : parts)
        length += copyBounded(text + length, part, capacity - length);
}

} // namespace

KitParameter::KitParameter(int32_t index, float defaultValue, const char* name,
                           const char* label) noexcept
    : value(defaultValue), index(index) {
    copyBounded(this->label, label, kParamLabelSize);
    copyBounded(this->name, name, kParamNameSize);
}

DrumKit::DrumKit() {
    copyBounded(name, kDefaultKitName, kKitNameSize);
    // A slot whose allocation fails stays null, which is what isComplete looks for.
    for (KitParameter*& parameter : parameters)
        parameter = nullptr;
    parameters[kParamVolume] =
        new (std::nothrow) KitParameter(kParamVolume, 0.75f, " Volume", "dB");
    parameters[kParamVelocity] =
        new (std::nothrow) KitParameter(kParamVelocity, 0.5f, "Velocit", "wave");
    for (const PadBlock& block : kPadBlocks) {
        for (int32_t pad = 0; pad < kPadCount; ++pad) {
            char text[kParamNameSize];
            padParameterName(block, pad + 1, text, sizeof text);
            // Blocks follow each other without gaps: the tune block starts at 20, so its last pad
            // (17) lands in slot 37, just before pan at 38.
            const int32_t index = block.firstIndex + pad;
            parameters[index] =
                new (std::nothrow) KitParameter(index, block.defaultValue, text, block.label);
        }
    }
}

DrumKit::~DrumKit() {
    for (KitParameter* parameter : parameters)
        delete parameter;
}

bool DrumKit::isComplete() const noexcept {
    for (const KitParameter* parameter : parameters)
        if (parameter == nullptr)
            return false;
    return true;
}

void DrumKit::setName(const char* text) noexcept {
    if (text != nullptr)
        copyBounded(name, text, kKitNameSize);
}

void DrumKit::copyFrom(const DrumKit& other) noexcept {
    if (&other == this)
        return;
    copyBounded(name, other.name, kKitNameSize);
    // Each value is loaded and stored atomically on its own, not the kit as a whole: a thread
    // reading meanwhile can see some old and some new values.
    for (int32_t i = 0; i < kKitParameterCount; ++i)
        if (parameters[i] != nullptr && other.parameters[i] != nullptr)
            parameters[i]->value.store(other.parameters[i]->value.load());
}

const char* kitBankName(int32_t kit) noexcept {
    if (kit < 0 || kit >= kKitCount)
        return nullptr;
    return kit < kBundledKitCount ? kBundledKitNames[kit] : kDefaultKitName;
}
