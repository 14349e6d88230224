// The plug-in object the entry function creates: the drum instrument with its
// editor panel. The one place where the instrument and the panel meet; it is
// built into the module itself, so that neither library needs the other.
#pragma once

#include "editor/PanelModel.h"
#include "instrument/DrumInstrument.h"

class DrumEditor;

// The panel's view of the instrument, answered from the instrument itself.
class InstrumentPanelModel final : public PanelModel {
  public:
    explicit InstrumentPanelModel(DrumInstrument& instrument) : instrument_(instrument) {}

    float parameterValue(int32_t index) override;
    void changeParameter(int32_t index, float value) override;
    bool padSounding(int32_t pad) override;
    bool padLabel(int32_t pad, PadLabel* label) override;
    void playPad(int32_t pad) override;
    bool echoEnabled() override;
    void setEchoEnabled(bool enabled) override;

  private:
    DrumInstrument& instrument_;
};

class DrumPlugin : public DrumInstrument {
  public:
    // Creates the editor last; without memory for it the plug-in has none.
    explicit DrumPlugin(HostCallback host);
    ~DrumPlugin() override;

    // The panel; null when there was no memory for it.
    DrumEditor* panel() const { return panel_; }

  protected:
    // A kit was loaded: the editor rewrites its pad labels.
    void padLabelsChanged() override;

  private:
    InstrumentPanelModel model_{*this};
    DrumEditor* panel_ = nullptr; // owned through the editor slot of the base
};

// What the exported `main` does: asks the host's version, builds a plug-in and
// answers its descriptor; null when the host answers 0 or memory runs out.
PluginDescriptor* createPluginInstance(HostCallback host);
