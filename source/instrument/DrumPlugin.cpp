#include "instrument/DrumPlugin.h"

#include <new>

#include "editor/DrumEditor.h"

DrumPlugin::DrumPlugin(HostCallback host) : DrumInstrument(host) {
    // The editor attaches itself, which also sets kFlagHasEditor.
    if (isComplete())
        panel_ = new (std::nothrow) DrumEditor(this);
}

DrumPlugin::~DrumPlugin() {
    // The panel's window goes before the instrument it shows.
    if (panel_ != nullptr && editor() == panel_)
        panel_->closePanel();
}

void DrumPlugin::padLabelsChanged() {
    if (panel_ != nullptr && editor() == panel_)
        panel_->markLabelsForRefresh();
}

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
