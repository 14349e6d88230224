#include "instrument/DrumPlugin.h"

#include <new>

DrumPlugin::DrumPlugin(HostCallback host) : DrumInstrument(host) {}

DrumPlugin::~DrumPlugin() = default;

PluginDescriptor* createPluginInstance(HostCallback host) {
    if (host == nullptr || host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* plugin = new (std::nothrow) DrumPlugin(host);
    if (plugin == nullptr)
        return nullptr;
    if (!plugin->isComplete()) {
        delete plugin;
        return nullptr;
    }
    return plugin->descriptor();
}
