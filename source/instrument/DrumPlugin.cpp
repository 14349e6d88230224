/*
 * Joins the drum instrument to its editor panel and creates the finished plug-in for the host. The
 * panel reads and changes the instrument only through the model, whose methods forward to it. In
 * the other direction the instrument calls padLabelsChanged, which marks the panel's labels for a
 * refresh.
 */
#include "instrument/DrumPlugin.h"

#include <cstring>
#include <new>

#include "editor/DrumEditor.h"
#include "samples/SampleZone.h"

float InstrumentPanelModel::parameterValue(int32_t index) {
    return instrument_.getParameter(index);
}

void InstrumentPanelModel::changeParameter(int32_t index, float value) {
    instrument_.setParameterAndNotify(index, value);
}

bool InstrumentPanelModel::padSounding(int32_t pad) {
    return instrument_.padSounding(pad);
}

// On false the label is left untouched, so the caller must not read it then.
bool InstrumentPanelModel::padLabel(int32_t pad, PadLabel* label) {
    const SampleZone* zone = instrument_.padZone(pad);
    if (zone == nullptr)
        return false;
    // The zone's name is bounded by its field, which the label's matches.
    static_assert(sizeof label->name == sizeof zone->name, "label holds a zone name");
    std::memcpy(label->name, zone->name, sizeof label->name - 1);
    label->name[sizeof label->name - 1] = '\0';
    label->group = zone->group;
    return true;
}

void InstrumentPanelModel::playPad(int32_t pad) {
    instrument_.auditionPad(pad);
}

bool InstrumentPanelModel::echoEnabled() {
    return instrument_.echoEnabled();
}

void InstrumentPanelModel::setEchoEnabled(bool enabled) {
    instrument_.setEchoEnabled(enabled);
}

// model_ is already initialised when the body runs, so the editor can be given its address.
DrumPlugin::DrumPlugin(HostCallback host) : DrumInstrument(host) {
    // The editor attaches itself, which also sets kFlagHasEditor.
    if (isComplete())
        panel_ = new (std::nothrow) DrumEditor(&model_, this);
}

DrumPlugin::~DrumPlugin() {
    // The panel's window goes before the instrument it shows.
    if (panel_ != nullptr && editor() == panel_)
        panel_->closePanel();
}

// panel_ is still null while the editor is being constructed, so a call at that time does nothing.
void DrumPlugin::padLabelsChanged() {
    if (panel_ != nullptr && editor() == panel_)
        panel_->markLabelsForRefresh();
}

PluginDescriptor* createPluginInstance(HostCallback host) {
    // There is no plug-in yet, so the version is asked with a null descriptor.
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
