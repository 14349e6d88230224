#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitgen {

// A rendered sound in double precision: one channel, or two when right is
// not empty.
struct Sound {
    int rate = 44100;
    std::vector<double> left;
    std::vector<double> right;

    Sound() = default;
    Sound(int sampleRate, std::size_t frames, bool twoChannels)
        : rate(sampleRate), left(frames, 0.0), right(twoChannels ? frames : 0, 0.0) {}

    bool stereo() const { return !right.empty(); }
    std::size_t frames() const { return left.size(); }
};

// Mixes src into dst (starting at frame offset) with a gain; mono sources go to
// both sides of a stereo target. dst grows when needed.
void mixInto(Sound& dst, const Sound& src, double gain, std::size_t offset = 0);

// Copies a mono sound into both channels.
Sound toStereo(const Sound& mono);

// The middle of a stereo sound (the mean of its sides); a mono sound as it is.
Sound toMono(const Sound& s);

// Stereo sound from a mono one with the two sides panned (-1 left .. 1 right).
Sound panned(const Sound& mono, double pan);

// Stereo sound from a mono one, as two spaced microphones hear it: the
// middle is the sound, the side (width times as strong) a diffused copy
// whose short delays differ with the seed.
Sound spread(const Sound& mono, double width, uint32_t seed);

// The sound played back ratio times faster (cubic interpolation): a pitch
// ratio times higher and 1 / ratio as long.
Sound repitched(const Sound& s, double ratio);

void applyGain(Sound& s, double gain);

double peakOf(const Sound& s);

// Scales the sound so that its peak sits at peakDb dBFS, cuts the tail once
// it has stayed below floorDb under that peak, and fades the last few
// milliseconds so the cut cannot click.
void levelAndTrim(Sound& s, double peakDb, double floorDb = -70.0);

// Drops what comes before the first sample above floor (a gain, not dB) and
// the tail once it has stayed below it, fading the last few milliseconds so
// the cut cannot click.
void trimBelow(Sound& s, double floor);

// Lets the first half millisecond rise from silence, so that no sample
// starts with a step.
void fadeIn(Sound& s);

// Cuts the sound to at most maxSec, fading over the last fadeSec when it had
// to be cut.
void limitLength(Sound& s, double maxSec, double fadeSec);

// Fades the last fadeSec of the sound (at most its last quarter) out, so that
// a tail cut high above silence dies away rather than stops.
void fadeOut(Sound& s, double fadeSec);

// Peak limiter without look-ahead: brings the loudest peaks reductionDb
// down, recovering over releaseSec.
void limitPeaks(Sound& s, double reductionDb, double releaseSec);

// Removes DC and inaudible rumble (two-pole high-pass at 10 Hz).
void removeDc(Sound& s);

// tanh saturation of every sample.
void drive(Sound& s, double amount);

// Low-pass of every channel (two poles).
void lowpass(Sound& s, double cutoffHz, double q = 0.707);
void highpass(Sound& s, double cutoffHz, double q = 0.707);

// Gate: full level for holdSec, then a release ramp of releaseSec to silence.
void gate(Sound& s, double holdSec, double releaseSec);

// Lengthens a sound with silence (for reverb tails).
void padTo(Sound& s, double seconds);

} // namespace kitgen
