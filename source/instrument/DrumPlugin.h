// The plug-in object the entry function creates: the drum instrument with its
// editor panel.
#pragma once

#include "instrument/DrumInstrument.h"

class DrumEditor;

class DrumPlugin : public DrumInstrument {
  public:
    // Creates the editor last; without memory for it the plug-in has none.
    explicit DrumPlugin(HostCallback host);
    ~DrumPlugin() override;

  protected:
    // A kit was loaded: the editor rewrites its pad labels.
    void padLabelsChanged() override;

  private:
    DrumEditor* panel_ = nullptr; // owned through the editor slot of the base
};

// What the exported `main` does: asks the host's version, builds a plug-in and
// answers its descriptor; null when the host answers 0 or memory runs out.
PluginDescriptor* createPluginInstance(HostCallback host);
