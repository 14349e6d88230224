// Kits: the instrument's programs. A kit is a name plus 74 automatable
// parameters, all plain floats 0..1 as exchanged with the host; what a value
// means is decided where the sound path reads it.
//
// Kits are created at start-up and live as long as the plug-in. Reading and
// writing values is allocation-free and may happen on any thread; the name and
// the parameter texts are written only at construction and by setName.
#pragma once

#include <atomic>
#include <cstdint>

#include "Common/Limits.h"

// Parameter indices. Pad parameters are the base plus the pad number 0..17.
constexpr int32_t kParamVolume = 0;
constexpr int32_t kParamVelocity = 1;
constexpr int32_t kParamPadVolume = 2;
constexpr int32_t kParamPadTune = kParamPadVolume + kPadCount;      // 20
constexpr int32_t kParamPadPan = kParamPadTune + kPadCount;         // 38
constexpr int32_t kParamPadOutput = kParamPadPan + kPadCount;       // 56
constexpr int32_t kKitParameterCount = kParamPadOutput + kPadCount; // 74
static_assert(kParamPadTune == 20 && kParamPadPan == 38 && kParamPadOutput == 56 &&
                  kKitParameterCount == 74,
              "parameter numbering");

constexpr int32_t kKitCount = 20;

// Text sizes including the terminator.
constexpr int32_t kParamNameSize = 12;
constexpr int32_t kParamLabelSize = 12;

// One automatable value with its host texts.
struct KitParameter {
    // Both texts are copied, cut to 11 characters.
    KitParameter(int32_t index, float defaultValue, const char* name, const char* label) noexcept;

    // 0..1 as exchanged with the host; nothing clamps it. Atomic because the
    // host and the editor write it while the audio side reads it.
    std::atomic<float> value;
    int32_t index; // equal to the parameter's slot in its kit
    char label[kParamLabelSize];
    char name[kParamNameSize];
};

class DrumKit {
  public:
    // The default kit "GM Real Drumset" with every parameter at its default.
    DrumKit();
    ~DrumKit();

    // False when memory ran out while the parameters were created; such a kit
    // holds null slots and must not be used.
    bool isComplete() const noexcept;

    // Replaces the name; at most 63 characters are kept. Null is ignored.
    void setName(const char* text) noexcept;
    // Copies the other kit's name and values (texts and indices are equal in
    // every kit).
    void copyFrom(const DrumKit& other) noexcept;

    // Slot i holds the parameter whose index is i; the kit owns them.
    KitParameter* parameters[kKitParameterCount];
    char name[kKitNameSize];

  private:
    DrumKit(const DrumKit&) = delete;
    DrumKit& operator=(const DrumKit&) = delete;
};

// Name of kit 0..19 of the bank the instrument builds at start-up; null for
// any other number.
const char* kitBankName(int32_t kit) noexcept;
