// The plug-in object the entry function creates.
#pragma once

#include "host/ExtendedEffect.h"

constexpr int32_t kProgramCount = 20;
constexpr int32_t kParameterCount = 74;
constexpr int32_t kOutputCount = 6;
constexpr int32_t kDrumUniqueId = fourCharCode("aLin");
static_assert(kDrumUniqueId == 0x614C696E, "unique id");

class DrumPlugin : public ExtendedEffect {
  public:
    explicit DrumPlugin(HostCallback host);
    ~DrumPlugin() override;

    void processAdd(float** inputs, float** outputs, int32_t frames) override;
};

// What the exported `main` does: asks the host's version, builds a plug-in and
// answers its descriptor, or null when the host answers 0 or memory runs out.
PluginDescriptor* createPluginInstance(HostCallback host);
