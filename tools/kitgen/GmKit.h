#pragma once

// The General MIDI drum layout shared by the drum kits: which sound sits on
// which pad and key, and how a kit's recipe fills it.
//
// Pads: 1 kick, 2 snare, 3 side stick, 4 clap, 5-7 closed, pedal and open
// hi-hat (one group, limit 1, so each cuts the other), 8-13 toms from low to
// high, 14 crash, 15 ride, 16 ride bell, 17 tambourine, 18 cowbell. Further
// General MIDI keys sound through the pad of their family: electric snare
// 40 on the snare pad, china 52, splash 55 and crash 2 57 on the crash pad,
// ride 2 59 on the ride pad.

#include "KitBuilder.h"

namespace kitgen {

struct DrumKitRecipe {
    std::string mapFile; // "<kit name>.txt" or "Drums.smps"
    std::string folder;  // below "Kits"
    SampleFormat drums;  // format of the drum samples
    SampleFormat metal;  // format of hats, cymbals and percussion
    bool extras = true;  // also the keys 40, 52, 55, 57, 59

    // A soft layer (velocities 1..79) is made where one is given.
    Renderer kickSoft, kick;
    Renderer snareSoft, snare, snare2;
    Renderer sideStick, clap;
    Renderer hatClosedSoft, hatClosed, hatPedal, hatOpen;
    Renderer toms[6];
    Renderer crash, china, splash, crash2;
    Renderer ride, ride2, rideBell;
    Renderer tambourine, cowbell;
};

// Velocity split between the soft and hard layers.
constexpr int kSoftLayerTop = 79;

bool buildGmKit(const DrumKitRecipe& recipe, const FileSink& sink,
                std::vector<std::string>& errors);

} // namespace kitgen
