#pragma once

// Every sound source of the generator as one value: a model's parameter set,
// rendered by renderModel. The kits and sound sets are tables of these.

#include "DrumSynth.h"
#include "EffectSynth.h"

#include <variant>

namespace kitgen {

// A burst of noise (colour as noiseBurst takes it), optionally high-passed
// and folded to one channel: the machines' shaker and the sets' noises.
struct NoiseHitParams {
    int colour = 0;
    double length = 0.08;
    double attack = 0.002;
    double decay = 0.05;
    double highPassHz = 0.0; // 0: none
    bool mono = false;
    double strength = 1.0;
};

using Model =
    std::variant<KickParams, SnareParams, HeadSnareParams, TomParams, HatParams, MetalHatParams,
                 CymbalParams, ClapParams, StickParams, BellParams, TambourineParams, BrushParams,
                 NoiseHitParams, ToneSweepParams, NoiseSweepParams, GlitchParams>;

// Renders the model at a strength (0..1, scaling the set's own strength
// where the model has one).
Sound renderModel(const Model& model, double strength, int rate, uint32_t seed);

} // namespace kitgen
