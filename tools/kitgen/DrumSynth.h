#pragma once

// The drum voices. Each takes a parameter set, the sample rate and a seed
// for its noise, and renders a raw sound; the kits level and trim it. Every
// set has a strength: a softer stroke is quieter and darker (less stick,
// less beater, lower cut-offs), the way the velocity layers are recorded.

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
    // The acoustic head: a beater transient (felt or plastic on the batter
    // head) and a head that takes a few milliseconds to swing out.
    double beater = 0.0; // level of the beater's broadband slap
    double beaterHz = 2500.0;
    double beaterDecay = 0.015; // seconds to fall 60 dB
    double rise = 0.0004;       // seconds for the head to swing out
    double strength = 1.0;      // 0..1: how hard the drum is struck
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
    double strength = 1.0;
};

// A snare as a struck membrane: the batter head's modes and the wires
// buzzing against the bottom head for as long as it moves.
struct HeadSnareParams {
    double headHz = 190.0;
    double bend = 0.12;      // the pitch starts this fraction higher
    double headDecay = 0.45; // seconds, fundamental; higher modes die sooner
    double modes = 0.6;      // level of the modes above the fundamental
    double wires = 0.6;
    double wireDecay = 0.75;
    double wireLowHz = 900.0; // band of the wire buzz
    double wireHighHz = 6500.0;
    double stick = 0.35; // stick transient
    double stickHz = 3500.0;
    double swish = 0.0; // > 0: seconds a brush takes to land instead of a stick
    double rise = 0.0012;
    double drive = 1.0;
    double length = 1.3;
    double strength = 1.0;
    double wireDark = 0.7; // the wires' top in the tail, against the strike's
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
    double stick = 0.0; // broadband stick click
    double stickHz = 3500.0;
    double strength = 1.0;
    double softLevel = 0.0; // level at the softest stroke: the floor of the level's rise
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
    double strength = 1.0;
};

// Two thin cymbals: many inharmonic plate modes from about 500 Hz up and
// the hiss of their edges, with the foot's thump for a pedalled hat.
struct MetalHatParams {
    double decay = 0.35; // seconds to fall 60 dB
    int partials = 40;
    double lowHz = 520.0;
    double highHz = 15000.0;
    double noise = 0.5;        // hiss against the modes
    double brightHz = 15000.0; // low-pass at full strength
    double lowCutHz = 450.0;
    double midBoost = 0.2; // extra level of the modes below 2 kHz
    double attack = 0.0004;
    double chick = 0.0; // the foot: two plates closing and the pedal's knock
    double chickHz = 110.0;
    double length = 0.6;
    double strength = 1.0;
    double shimmer = 0.55; // share of each mode that wavers rather than rings steady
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
    double strength = 1.0;
    double shimmer = 0.6; // share of each mode that wavers rather than rings steady
    int strongModes = 10; // the first modes ring steady and this much louder:
    double strongLevel = 7.0;
};

struct ClapParams {
    int bursts = 4;
    double spacing = 0.011;
    double bandHz = 1200.0;
    double q = 1.4;
    double tail = 0.25;
    double highPassHz = 500.0;
    double length = 0.6;
    double strength = 1.0;
};

struct StickParams {
    double woodHz = 420.0;
    double clickHz = 1800.0;
    double decay = 0.06;
    double ring = 0.35; // rim ring
    double noise = 0.5;
    double length = 0.25;
    double wood = 0.0; // the stick's own knock, a few wooden modes
    double strength = 1.0;
};

struct BellParams {
    double hz = 560.0;
    double decay = 0.5;
    bool square = true; // a two-square cowbell in drum-machine style, else partials
    double bandHz = 2600.0;
    double length = 0.6;
    double strength = 1.0;
};

struct TambourineParams {
    double decay = 0.3;
    double jingles = 22.0; // jingle impulses in the shake
    double spread = 0.12;  // seconds over which they fall
    double bandHz = 8500.0;
    double length = 0.5;
    double strength = 1.0;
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
    double strength = 1.0;
};

Sound kick(const KickParams& p, int rate, uint32_t seed);
Sound snare(const SnareParams& p, int rate, uint32_t seed);
Sound headSnare(const HeadSnareParams& p, int rate, uint32_t seed);
Sound tom(const TomParams& p, int rate, uint32_t seed);
Sound hat(const HatParams& p, int rate, uint32_t seed);
Sound metalHat(const MetalHatParams& p, int rate, uint32_t seed);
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
