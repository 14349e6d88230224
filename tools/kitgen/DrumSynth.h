#pragma once

// The drum voices. Each takes a parameter set, the sample rate and a seed
// for its noise, and renders a raw sound; the kits level and trim it.

#include "Sound.h"

#include <cstdint>

namespace kitgen {

struct KickParams {
    double startHz = 180.0; // pitch at the strike
    double endHz = 52.0;    // resting pitch
    double sweep = 0.035;   // seconds: time constant of the pitch fall
    double decay = 0.6;     // seconds to fall 60 dB
    double hold = 0.0;      // seconds at full level before the decay starts
    double click = 0.25;    // beater transient
    double clickHz = 3500.0;
    double thump = 0.1; // low noise of the head
    double knock = 0.0; // the shell's short second mode
    double drive = 1.0; // 1 = clean
    double tone = 9000.0;
    double length = 0.9;
};

struct SnareParams {
    double toneHz = 185.0;
    double tone2Hz = 330.0;
    double toneDecay = 0.18;
    double toneLevel = 0.6;
    double bend = 0.3; // the pitch starts this fraction higher and falls within 15 ms
    double noiseDecay = 0.35;
    double noiseLevel = 0.8;
    double noiseLowHz = 1500.0;  // high-pass of the wires
    double noiseHighHz = 9500.0; // low-pass of the wires
    double crack = 0.3;          // stick transient
    double drive = 1.0;
    double limit = 4.0; // dB taken off the stick's peak, so the body carries
    double length = 0.7;
};

struct TomParams {
    double hz = 110.0;
    double bend = 0.35;     // the pitch starts this fraction higher
    double bendTime = 0.05; // seconds, time constant of the fall
    double decay = 0.7;
    double overtone = 0.3; // second mode of the head
    double attack = 0.25;  // stick noise
    double skin = 0.05;    // noise that rings with the head
    double drive = 1.0;
    double length = 1.0;
};

struct HatParams {
    double decay = 0.08;
    double pitch = 1.0; // scales the metallic oscillator cluster
    double highPassHz = 7000.0;
    double bandHz = 10000.0;
    double noise = 0.35; // noise share against the oscillators
    double attack = 0.0; // seconds; a foot-closed hat starts softer
    double chick = 0.0;  // the low "chick" of two cymbals closing
    double length = 0.5;
};

struct CymbalParams {
    double decay = 2.0;
    int partials = 48;
    double lowHz = 380.0;
    double highHz = 9000.0;
    double partialLevel = 0.6;
    double noiseLevel = 0.6;
    double highPassHz = 1800.0;
    double brightHz = 15000.0; // low-pass at the strike ...
    double darkHz = 6000.0;    // ... falling towards this
    double attack = 0.002;
    double limit = 6.0; // dB taken off the strike's peak, so the body carries
    double ping = 0.0;  // stick ping (rides)
    double bell = 0.0;  // bell partials
    double bellHz = 720.0;
    double trash = 0.0; // ring modulation for china-like rasp
    double length = 2.5;
    bool stereo = true;
};

struct ClapParams {
    int bursts = 4;
    double spacing = 0.011;
    double bandHz = 1200.0;
    double q = 1.4;
    double tail = 0.25;
    double highPassHz = 500.0;
    double length = 0.6;
};

struct StickParams {
    double woodHz = 420.0;
    double clickHz = 1800.0;
    double decay = 0.06;
    double ring = 0.35; // rim ring
    double noise = 0.5;
    double length = 0.25;
};

struct BellParams {
    double hz = 560.0;
    double decay = 0.5;
    bool square = true; // a two-square cowbell in drum-machine style, else partials
    double bandHz = 2600.0;
    double length = 0.6;
};

struct TambourineParams {
    double decay = 0.3;
    double jingles = 22.0; // jingle impulses in the shake
    double spread = 0.12;  // seconds over which they fall
    double bandHz = 8500.0;
    double length = 0.5;
};

struct BrushParams {
    double swish = 0.012; // seconds of the rising edge
    double decay = 0.35;
    double lowHz = 1800.0;
    double highHz = 7000.0;
    double body = 0.2;
    double bodyHz = 200.0;
    double sweepDuration = 0.0; // > 0 gives a circular sweep instead of a hit
    double length = 0.8;
};

Sound kick(const KickParams& p, int rate, uint32_t seed);
Sound snare(const SnareParams& p, int rate, uint32_t seed);
Sound tom(const TomParams& p, int rate, uint32_t seed);
Sound hat(const HatParams& p, int rate, uint32_t seed);
Sound cymbal(const CymbalParams& p, int rate, uint32_t seed);
Sound clap(const ClapParams& p, int rate, uint32_t seed);
Sound sideStick(const StickParams& p, int rate, uint32_t seed);
Sound bell(const BellParams& p, int rate, uint32_t seed);
Sound tambourine(const TambourineParams& p, int rate, uint32_t seed);
Sound brush(const BrushParams& p, int rate, uint32_t seed);

// Band-limited square wave (polynomial step correction), phase in turns.
class SquareOsc {
  public:
    explicit SquareOsc(double startPhase = 0.0) : phase(startPhase) {}
    double next(double increment);

  private:
    double phase;
};

} // namespace kitgen
