#pragma once

// Measures of one drum sample, the figures the kit report prints and the kit
// checks hold to ranges: level, envelope and spectrum.
//
// Conventions (levels in dB against full scale or against the sample's own
// total, times in seconds from the onset, the first frame that reaches a
// tenth of the peak):
// - loudness: the loudest 400 ms window of the K-weighted signal, channel
//   powers summed, in LUFS; a short hit counts the silence after it, as it
//   would in a groove.
// - attack: from the onset to the first frame at 90 % of the peak.
// - decay20 / decay60: until the envelope (RMS over 5 ms) last stands at
//   20 / 60 dB under its maximum; the sample's length when it never falls
//   that far.
// - spectrum: Hann windows of 4096 frames, half overlapping, summed over the
//   whole sample from half a window before its start (channels averaged): centroid, the frequencies
//   below which 50 % and 90 % of the energy lie, band shares and the flatness (geometric over
//   arithmetic mean of the power, 20 Hz .. 20 kHz).
// - fundamental: the strongest frequency from 30 to 500 Hz after the first
//   10 ms, for kicks and toms.
//
// Every step uses the generator's own arithmetic, so the generator may level
// its samples by these figures and still write the same bytes everywhere.

#include "Sound.h"

#include <cstddef>
#include <vector>

namespace kitgen {

struct SoundMeasures {
    double peakDb = -200.0;
    double firstFrameDb = -200.0;
    double loudness = -200.0; // LUFS
    double attack = 0.0;
    double decay20 = 0.0;
    double decay60 = 0.0;
    double centroidHz = 0.0;
    double rolloff50Hz = 0.0;
    double rolloff90Hz = 0.0;
    double below150Db = -200.0; // share of the energy below 150 Hz
    double body150to500Db = -200.0;
    double mid500to2kDb = -200.0;
    double above1kDb = -200.0;
    double flatness = 0.0;
    double fundamentalHz = 0.0;
    double seconds = 0.0;
};

SoundMeasures measureSound(const Sound& sound);

// What tells a recorded drum from a synthetic one, measured more slowly than
// the figures above (the report's, not the generator's):
// - lineShare / lines: the part of the 1-16 kHz energy that stands in
//   discrete spectral lines, and how many lines carry it. The spectrum is
//   summed over Hann windows of 8192 frames; a line is a local maximum at
//   least 10 dB over the median of the 400 Hz around it, its energy what
//   its +-3 bins hold above that median, and only lines with 0.5 % of the
//   band or more count. Plate modes that spread or beat fill the median and
//   count as noise; a few steady oscillators count as lines.
// - tailToStrike: the centroid from 46 ms after the onset until the
//   envelope last stands 40 dB under its maximum, over the centroid of the
//   first 46 ms.
// - within20: seconds the envelope (RMS over 5 ms) spends within 20 dB of
//   its maximum, gaps left out.
// - strikeGlide: the strongest frequency from 30 to 600 Hz in the first
//   25 ms over the fundamental (SoundMeasures::fundamentalHz, given); 0
//   without a fundamental.
// - width: the RMS of the side signal (L - R) / 2 over that of the middle
//   (L + R) / 2; 0 for one channel.
struct CharacterMeasures {
    double lineShare = 0.0;
    int lines = 0;
    double tailToStrike = 0.0;
    double within20 = 0.0;
    double strikeGlide = 0.0;
    double width = 0.0;
};

CharacterMeasures measureCharacter(const Sound& sound, double fundamentalHz);

// Adds the power spectrum of x[from .. from + size) under a Hann window
// (zeros outside x) to power, which holds size / 2 + 1 bins; size a power
// of two.
void addSpectrum(const std::vector<double>& x, std::ptrdiff_t from, std::size_t size,
                 std::vector<double>& power);

// The loudness alone (cheaper than measureSound), in LUFS.
double loudnessOf(const Sound& sound);

// 20 log10 of a gain, -200 for silence.
double gainToDb(double gain);

} // namespace kitgen
