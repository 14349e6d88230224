#pragma once

// Sources for the sound sets: sweeps, noises, glitches and the tools to bend
// drum sounds into impacts.

#include "Sound.h"

#include <cstdint>

namespace kitgen {

struct ToneSweepParams {
    double startHz = 1200.0;
    double endHz = 80.0;
    double curve = 1.0; // > 1 holds the start pitch longer, < 1 leaves it faster
    double length = 0.4;
    double attack = 0.002;     // seconds
    double release = 0.2;      // fraction of the length over which the level falls
    double square = 0.0;       // 0 sine .. 1 square
    double fmRatio = 0.0;      // modulator frequency / carrier; 0 = no FM
    double fmIndex = 0.0;      // modulation depth in turns
    double vibratoHz = 0.0;    // pitch wobble
    double vibratoDepth = 0.0; // semitones
    double pulseHz = 0.0;      // > 0 chops the tone into pulses
    double drive = 1.0;
};

struct NoiseSweepParams {
    double startHz = 300.0; // band centre at the start ...
    double endHz = 6000.0;  // ... and at the end
    double q = 2.0;
    double length = 2.0;
    double peak = 0.9;    // fraction of the length where the level peaks
    double panFrom = 0.0; // -1 left .. 1 right
    double panTo = 0.0;
    double toneHz = 0.0; // > 0 adds a sine that follows the band centre
    double tone = 0.0;
};

struct GlitchParams {
    double length = 0.6;
    double grain = 0.03; // seconds, average grain length
    int bits = 6;        // crush depth
    double lowHz = 200.0;
    double highHz = 4000.0;
};

Sound toneSweep(const ToneSweepParams& p, int rate, uint32_t seed);

// Stereo band of noise sweeping across frequency and the stereo field.
Sound noiseSweep(const NoiseSweepParams& p, int rate, uint32_t seed);

Sound glitch(const GlitchParams& p, int rate, uint32_t seed);

// Noise colours: 0 white, 1 pink-ish (one-pole tilted), 2 crackle (sparse pops).
Sound noiseBurst(int colour, double length, double attack, double decay, int rate, uint32_t seed);

// Reduces bit depth and sample rate in place (hold = number of samples each
// value is repeated).
void crush(Sound& s, int bits, int hold);

Sound reversed(const Sound& s);

// Ring modulation of every channel by a sine.
void ringModulate(Sound& s, double hz, double mix);

} // namespace kitgen
