// A SoundFont drum preset as FluidSynth plays it: every key rendered through
// libfluidsynth at a ladder of velocities into one-shot samples, which become
// the key's velocity layers. Whatever sounds for the key sounds in them
// (layered zones, stereo pairs, tuning, envelopes, filters, loops and
// modulators); exclusive classes become choke groups.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "KitDescription.h"

namespace kitimport {

// How the keys are rendered: at this rate, with reverb and chorus off and
// the synthesizer's gain at 1; each note is released after kNoteHoldSeconds
// (a sixteenth at 120 beats a minute) and rendered until it has fallen below
// kSilenceDbfs, or for kLongestNoteSeconds at most (then faded out over its
// last kFadeSeconds).
constexpr int kRenderRate = 44100;
constexpr double kNoteHoldSeconds = 0.125;
constexpr double kLongestNoteSeconds = 10.0;
constexpr double kFadeSeconds = 0.01;
constexpr double kSilenceDbfs = -90.0;
// Neighbouring layers differ by at most this much in the synthesizer's level.
constexpr double kLayerStepDb = 1.5;
// The kit's Velocity setting that follows the synthesizer's velocity
// response: the module's level is then linear in velocity, and the layers
// carry the rest of the synthesizer's curve.
constexpr double kRenderedVelocitySetting = 1.0;

// One velocity layer of a key: the velocities it plays and the velocity it
// was rendered at.
struct VelocityLayer {
    int low = 1;
    int high = 127;
    int rendered = 127;
};

// The layers of a key from its level at each velocity (levelDb[v] in dB for
// v = 1..127; -infinity where nothing sounds): rendered velocities whose
// levels lie at most kLayerStepDb apart, each velocity played by the layer
// whose level, scaled linearly by velocity as the module does at Velocity 1,
// comes nearest to the synthesizer's.
std::vector<VelocityLayer> velocityLayersFor(const std::array<double, 128>& levelDb);

// The preset `choice` of `file` (as readSoundFontKit chooses it), rendered.
// `threads` renders keys in parallel (0: as many as the machine has, at most
// four, each with a copy of the font); the result is the same for any
// number. False with a message when the file cannot be read or the
// synthesizer cannot load it.
bool renderSoundFontKit(const std::string& file, const std::string& choice, Kit* kit,
                        std::string* error, int threads = 0);

} // namespace kitimport
