#pragma once

// The General MIDI drum layout shared by the drum kits, and the table form
// in which a kit describes its sounds.
//
// Pads: 1 kick (key 36, and the acoustic bass drum on key 35 with a sample
// of its own), 2 snare, 3 side stick, 4 clap, 5-7 closed, pedal and open
// hi-hat (one group, limit 1, so each cuts the other), 8-13 toms from low to
// high, 14 crash, 15 ride, 16 ride bell, 17 tambourine, 18 cowbell. Further
// General MIDI keys sound through the pad of their family: electric snare
// 40 on the snare pad, china 52, splash 55 and crash 2 57 on the crash pad,
// ride 2 59 on the ride pad.
//
// Drums and cymbals are recorded in velocity layers: the model is played
// at a lower strength for each lower layer, and all layers of a sound share
// one gain, so a soft layer is quieter and darker as struck.

#include "KitBuilder.h"
#include "Models.h"
#include "Reverb.h"

#include <vector>

namespace kitgen {

enum class Slot {
    Kick,
    BassDrum, // key 35
    Snare,
    Snare2,
    SideStick,
    Clap,
    HatClosed,
    HatPedal,
    HatOpen,
    Tom1, // lowest floor tom
    Tom2,
    Tom3,
    Tom4,
    Tom5,
    Tom6, // high tom
    Crash,
    China,
    Splash,
    Crash2,
    Ride,
    Ride2,
    RideBell,
    Tambourine,
    Cowbell,
};

// What happens to a rendered sound before it is levelled, in this order.
struct Finish {
    double drive = 1.0;     // tape-like saturation (1: none) ...
    double lowpassHz = 0.0; // ... and a rounding of the highs (0: none)
    int crushBits = 0;      // bit reduction (0: none)
    double ringHz = 0.0;    // ring modulation
    double ringMix = 0.0;
    double wet = 0.0;      // send to the kit's space
    double gateHold = 0.0; // gated space: seconds the gate stays open
};

struct Part {
    Slot slot;
    Model model;
    Finish finish = {};
};

struct DrumKitStyle {
    const char* mapFile; // "<kit name>.txt" or "Drums.smps"
    const char* folder;  // below "Kits"
    SampleFormat drums;  // kicks and toms
    SampleFormat bright; // everything with much above 10 kHz
    bool extras;         // also the keys 40, 52, 55, 57, 59
    ReverbSettings space;
    double spaceTail; // seconds the space may ring on
    bool gatedSpace;  // the space is gated per part (Finish::gateHold)
    std::vector<Part> parts;
    double trimDb = 0.0; // the whole kit, for kits whose hits pile up louder
    // Width (side over middle) of the hats and of the cymbals rendered in
    // one channel, as overhead microphones spread them; 0: as rendered.
    double overheads = 0.0;
    // Members of each set of alternatives (the leader included) on every
    // layer of the kicks, the snare, the hats, the toms and the ride; 0:
    // every layer has one sample.
    int alternatives = 0;
};

bool buildGmKit(const DrumKitStyle& kit, const FileSink& sink, std::vector<std::string>& errors);

// The six toms of a kit from one model: pitches from low to high, each tom
// a little shorter than the one below.
std::vector<Part> tomParts(const TomParams& model, const double (&hz)[6], double decayStep,
                           const Finish& finish);

} // namespace kitgen
