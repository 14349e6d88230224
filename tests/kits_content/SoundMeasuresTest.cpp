// The kit report's measures on signals whose figures are known.

#include "SoundMeasures.h"
#include "SynthMath.h"

#include <gtest/gtest.h>

namespace {

using kitgen::Sound;

// A sine of hz at level dB that falls 60 dB in t60 seconds (0: steady),
// starting with a linear rise over riseSec.
Sound tone(double hz, double db, double seconds, double t60, double riseSec, int rate = 48000) {
    Sound s(rate, static_cast<std::size_t>(seconds * rate), false);
    const double k = t60 > 0.0 ? kitgen::decayFactor(t60, rate) : 1.0;
    double env = kitgen::dbToGain(db);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double rise = t < riseSec ? t / riseSec : 1.0;
        s.left[i] = kitgen::sinTurns(hz * t) * env * rise;
        env *= k;
    }
    return s;
}

TEST(SoundMeasuresTest, LoudnessFollowsTheKWeightingReference) {
    // A full-scale 997 Hz sine on one channel reads -3.01 LUFS; two channels
    // add their powers.
    const Sound mono = tone(997.0, 0.0, 1.0, 0.0, 0.0);
    EXPECT_NEAR(kitgen::loudnessOf(mono), -3.01, 0.05);
    EXPECT_NEAR(kitgen::loudnessOf(kitgen::toStereo(mono)), 0.0, 0.05);
    // Low tones count less, and a 100 ms hit counts the silence of its window.
    EXPECT_LT(kitgen::loudnessOf(tone(40.0, 0.0, 1.0, 0.0, 0.0)), -3.01 - 5.0);
    EXPECT_NEAR(kitgen::loudnessOf(tone(997.0, 0.0, 0.1, 0.0, 0.0)), -3.01 - 6.02, 0.1);
}

TEST(SoundMeasuresTest, EnvelopeTimesOfADecayingTone) {
    const kitgen::SoundMeasures m = kitgen::measureSound(tone(100.0, -6.0, 3.0, 1.2, 0.01));
    EXPECT_NEAR(m.peakDb, -6.6, 0.2); // the crest after the rise, 12 ms into the decay
    EXPECT_LT(m.firstFrameDb, -100.0);
    EXPECT_NEAR(m.decay20, 0.4 + 0.01, 0.02);
    EXPECT_NEAR(m.decay60, 1.2 + 0.01, 0.03);
    EXPECT_NEAR(m.fundamentalHz, 100.0, 1.0);
    EXPECT_GT(m.below150Db, -0.2);
    EXPECT_LT(m.above1kDb, -60.0);
    // 10 -> 90 % of a linear 10 ms rise, on crests 0.5 ms apart.
    EXPECT_NEAR(kitgen::measureSound(tone(1000.0, -6.0, 0.2, 0.0, 0.01)).attack, 0.008, 0.0006);
    // A tone that never falls 60 dB reports the sample's length.
    EXPECT_NEAR(kitgen::measureSound(tone(100.0, -6.0, 0.5, 2.0, 0.0)).decay60, 0.5, 0.01);
}

TEST(SoundMeasuresTest, SpectrumOfTonesAndNoise) {
    Sound two = tone(300.0, -5.0, 1.0, 0.0, 0.0);
    const Sound high = tone(3000.0, -6.0, 1.0, 0.0, 0.0);
    for (std::size_t i = 0; i < two.frames(); ++i) {
        two.left[i] += high.left[i];
    }
    const kitgen::SoundMeasures m = kitgen::measureSound(two);
    EXPECT_NEAR(m.centroidHz, 1500.0, 30.0); // 300 Hz carries 56 % of the energy
    EXPECT_NEAR(m.rolloff50Hz, 300.0, 30.0);
    EXPECT_NEAR(m.rolloff90Hz, 3000.0, 30.0);
    EXPECT_NEAR(m.body150to500Db, -2.54, 0.1);
    EXPECT_NEAR(m.above1kDb, -3.54, 0.1);
    EXPECT_LT(m.flatness, 0.001);

    // A strike at the very first frame weighs as much as the ring after it:
    // 10 ms of 3 kHz and 1 s of 100 Hz with the same energy.
    Sound strike = tone(100.0, -26.0, 1.01, 0.0, 0.0);
    const Sound click = tone(3000.0, -6.0, 0.01, 0.0, 0.0);
    for (std::size_t i = 0; i < strike.frames(); ++i) {
        strike.left[i] = i < click.frames() ? click.left[i] : strike.left[i];
    }
    EXPECT_NEAR(kitgen::measureSound(strike).above1kDb, -3.01, 0.6);

    // White noise is flat and spreads its energy by bandwidth.
    Sound noise(44100, 44100, false);
    uint32_t state = 12345;
    for (double& x : noise.left) {
        state = state * 1664525u + 1013904223u;
        x = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.5;
    }
    const kitgen::SoundMeasures n = kitgen::measureSound(noise);
    EXPECT_GT(n.flatness, 0.5);
    EXPECT_NEAR(n.centroidHz, 11025.0, 300.0);
    EXPECT_NEAR(n.mid500to2kDb, 10.0 * std::log10(1500.0 / 22050.0), 0.3);
}

} // namespace
