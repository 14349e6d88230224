// The kit report's measures on signals whose figures are known.

#include "SoundMeasures.h"
#include "SynthMath.h"

#include <gtest/gtest.h>

#include <vector>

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

// Noise from a fixed seed, -0.25 .. 0.25.
std::vector<double> noiseOf(std::size_t frames, uint32_t seed) {
    std::vector<double> out(frames);
    for (double& x : out) {
        seed = seed * 1664525u + 1013904223u;
        x = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.5;
    }
    return out;
}

// Steady oscillators stand as lines over noise; noise alone has none, and
// modes that beat in pairs a few hertz apart or spread over a band fill the
// floor around them instead.
TEST(SoundMeasuresTest, LinesStandOutOfNoise) {
    const int rate = 44100;
    const std::size_t frames = rate;
    struct Case {
        const char* what;
        std::vector<double> hz;
        double level;
        double minShare, maxShare;
        int minLines, maxLines;
    };
    std::vector<double> dense;
    for (int k = 0; k < 400; ++k) {
        dense.push_back(2000.0 + 20.0 * k + 7.0 * ((k * 37) % 11));
    }
    const Case cases[] = {
        {"noise", {}, 0.0, 0.0, 0.02, 0, 1},
        {"six steady lines",
         {1500.0, 2900.0, 4400.0, 6100.0, 8300.0, 11000.0},
         0.15,
         0.8,
         1.0,
         6,
         6},
        {"a dense band of modes", dense, 0.02, 0.0, 0.1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sound s(rate, frames, false);
        s.left = noiseOf(frames, 7);
        for (double& x : s.left) {
            x *= 0.05;
        }
        for (std::size_t k = 0; k < c.hz.size(); ++k) {
            for (std::size_t i = 0; i < frames; ++i) {
                s.left[i] += c.level * kitgen::sinTurns(c.hz[k] * static_cast<double>(i) / rate +
                                                        0.13 * static_cast<double>(k));
            }
        }
        const kitgen::CharacterMeasures m = kitgen::measureCharacter(s, 0.0);
        EXPECT_GE(m.lineShare, c.minShare);
        EXPECT_LE(m.lineShare, c.maxShare);
        EXPECT_GE(m.lines, c.minLines);
        EXPECT_LE(m.lines, c.maxLines);
    }
}

// A hit whose strike is bright and whose tail is dark, a tone that glides
// down into its pitch, and the width of one and of two channels.
TEST(SoundMeasuresTest, TailColourGlideAndWidth) {
    const int rate = 48000;
    Sound hit = tone(400.0, -6.0, 1.0, 0.6, 0.001, rate);
    const Sound crack = tone(4000.0, -6.0, 0.046, 0.0, 0.001, rate);
    for (std::size_t i = 0; i < crack.frames(); ++i) {
        hit.left[i] += crack.left[i];
    }
    const kitgen::CharacterMeasures dark = kitgen::measureCharacter(hit, 0.0);
    EXPECT_LT(dark.tailToStrike, 0.3);
    // 20 dB of a 60 dB fall in 0.6 s; a swell's rise counts only once it
    // is within 20 dB.
    EXPECT_NEAR(kitgen::measureCharacter(tone(400.0, -6.0, 1.0, 0.6, 0.001, rate), 0.0).within20,
                0.2, 0.011);
    EXPECT_NEAR(kitgen::measureCharacter(tone(400.0, -6.0, 1.0, 0.6, 0.1, rate), 0.0).within20,
                0.1 * 0.9 + 0.2, 0.02);
    EXPECT_EQ(dark.width, 0.0);

    // 1.5 times the pitch at the strike, settling with a 10 ms time constant.
    Sound glide(rate, rate, false);
    double phase = 0.0;
    for (std::size_t i = 0; i < glide.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 100.0 * (1.0 + 0.5 * kitgen::expOf(-t / 0.01)) / rate;
        glide.left[i] = kitgen::sinTurns(phase) * 0.5 * kitgen::expOf(-t * 3.0);
    }
    const kitgen::SoundMeasures base = kitgen::measureSound(glide);
    const double ratio = kitgen::measureCharacter(glide, base.fundamentalHz).strikeGlide;
    EXPECT_GT(ratio, 1.1);
    EXPECT_LT(ratio, 1.35);

    Sound both = kitgen::toStereo(hit);
    EXPECT_EQ(kitgen::measureCharacter(both, 0.0).width, 0.0);
    both.left = noiseOf(both.frames(), 3);
    both.right = noiseOf(both.frames(), 4);
    EXPECT_NEAR(kitgen::measureCharacter(both, 0.0).width, 1.0, 0.05);
}

} // namespace
