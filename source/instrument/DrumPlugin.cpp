#include "instrument/DrumPlugin.h"

#include <new>

DrumPlugin::DrumPlugin(HostCallback host) : ExtendedEffect(host, kProgramCount, kParameterCount) {
    setInputCount(0);
    setOutputCount(kOutputCount);
    setInstrument(true);
    setCanReplace(true);
    setUniqueId(kDrumUniqueId);
}

DrumPlugin::~DrumPlugin() = default;

void DrumPlugin::processAdd(float**, float**, int32_t) {}

PluginDescriptor* createPluginInstance(HostCallback host) {
    if (host == nullptr || host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* plugin = new (std::nothrow) DrumPlugin(host);
    return plugin != nullptr ? plugin->descriptor() : nullptr;
}
