// What the oracle tests measure of a hit in a render, to set the module's
// playing of an imported kit beside the program the kit was made for: a
// stereo WAVE read whole, the level, balance, onset and spectral centroid of
// each hit, and the bytes of a MIDI file the module renders; and the import
// and the render of the kit by tamo-host, shared by every oracle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// A stereo file at `rate`; false when it is anything else.
bool readStereo(const std::string& path, int rate, Stereo* out);

struct HitMeasure {
    bool sounds = false;
    int onset = 0;         // frames from the hit's place
    double level = 0.0;    // dB over the first 100 ms, both sides
    double left = 0.0;     // dB
    double right = 0.0;    // dB
    double centroid = 0.0; // Hz
};

// The hit that starts at frame `start` and lasts at most `frames`.
HitMeasure measure(const Stereo& audio, size_t start, size_t frames, int rate = 44100);

// How alike two renders are over [start, start + frames): both channels,
// 1 for the same shape at any positive scale.
double correlation(const Stereo& a, const Stereo& b, size_t start, size_t frames);

struct DrumHit {
    int key;
    int velocity;
};

// A MIDI file of one track: the hits on channel 10, one every `hitTicks`,
// each released `holdTicks` after it starts, at `ticksPerBeat` and
// `microsecondsPerBeat`.
std::string drumMidi(const std::vector<DrumHit>& hits, int ticksPerBeat, int microsecondsPerBeat,
                     int hitTicks, int holdTicks);

// The Velocity setting tamo-host's import report names ("playing: Velocity
// N ..."); empty when it names none.
std::string namedVelocity(const std::string& report);

// tamo-host's arguments to render `song` into `folder` with the module
// `module` playing kit `kit` at that Velocity setting, `tailSeconds` past the
// last note; mix.wav holds the mix.
std::vector<std::string> renderArguments(const std::string& song, const std::string& module,
                                         const std::string& kit, const std::string& velocity,
                                         const std::string& folder, const std::string& tailSeconds);

// The middle of `values` (sorted, the upper one of an even count): the offset
// the hits of a kit have in common. Not for an empty list.
double median(std::vector<double> values);

// Expects `ours` to play as `theirs`: `level` (ours against theirs, the kit's
// common offset taken off) within 1.5 dB, no one-sided note where theirs is
// centred, the onset within a millisecond and the spectral centroid within
// 10 %; `what` names the hit in a failure.
void expectPlaysAlike(const HitMeasure& theirs, const HitMeasure& ours, double level, int rate,
                      const std::string& what);

} // namespace oracle
