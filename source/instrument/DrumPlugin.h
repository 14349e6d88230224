// The plug-in object the entry function creates: the drum instrument with its
// editor panel.
#pragma once

#include "instrument/DrumInstrument.h"

class DrumPlugin : public DrumInstrument {
  public:
    explicit DrumPlugin(HostCallback host);
    ~DrumPlugin() override;
};

// What the exported `main` does: asks the host's version, builds a plug-in and
// answers its descriptor; null when the host answers 0 or memory runs out.
PluginDescriptor* createPluginInstance(HostCallback host);
