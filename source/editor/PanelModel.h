// Everything the drum panel reads from and does to its instrument, and
// nothing more: DrumEditor reaches the instrument only through this
// interface. Inside the module the plug-in answers it from the instrument
// itself; a panel that runs apart from the engine (in a process or thread of
// its own) answers it from what the engine reports and forwards the changes,
// so the panel library never needs the instrument library.
//
// Threads: every call comes from the user-interface side. An implementation
// answers from state it already has; none of the calls waits for the engine.
#pragma once

#include <cstdint>

#include "samples/SampleZone.h"

// What a pad's label shows.
struct PadLabel {
    char name[kZoneNameSize]; // terminated; at most kZoneNameSize - 1 characters
    int32_t group;            // voice group 1..32 for the label colour; 0 for none
};

class PanelModel {
  public:
    virtual ~PanelModel() = default;

    // Parameter `index` (0..73) of the current kit; 0 outside that range.
    virtual float parameterValue(int32_t index) = 0;
    // Sets parameter `index` as the user moved it and tells the host, so that
    // it can record the move as automation.
    virtual void changeParameter(int32_t index, float value) = 0;

    // True while a note of the pad (0..17) sounds: the pad's light.
    virtual bool padSounding(int32_t pad) = 0;
    // The pad's label: false, with `label` untouched, when the pad has no
    // playable sound in the loaded kit.
    virtual bool padLabel(int32_t pad, PadLabel* label) = 0;
    // Plays the pad as a click on it does: velocity 96, and echoed to the host
    // while echo is on. A pad without a sound does nothing.
    virtual void playPad(int32_t pad) = 0;

    // The logo switch: whether pad clicks are echoed to the host as notes.
    virtual bool echoEnabled() = 0;
    virtual void setEchoEnabled(bool enabled) = 0;
};
