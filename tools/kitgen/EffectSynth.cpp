/*
 * Renders synthetic effects sample by sample: the generators size a Sound from a length in
 * seconds, seed their own Random and fill the channels in one pass, computing pitch and level from
 * the position in the sound. The tone sweep and the glitch are mono, the two noise generators
 * stereo. The glitch sends its finished buffer through the bit crusher. The crusher and the ring
 * modulator rewrite the caller's Sound, while the reversal returns a new one.
 */
#include "EffectSynth.h"

#include "DrumSynth.h"
#include "Random.h"
#include "Svf.h"
#include "SynthMath.h"

#include <vector>

namespace kitgen {

namespace {

std::size_t framesFor(double seconds, int rate) {
    return static_cast<std::size_t>(seconds * rate);
}

} // namespace

Sound toneSweep(const ToneSweepParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    SquareOsc sq(0.0);
    // The pitch moves by equal ratios, so both ends must be above zero. With 1200 to 80 Hz and
    // curve 1 the halfway pitch is about 310 Hz, not 640.
    const double logRatio = lnOf(p.endHz / p.startHz);
    // The extra frame keeps the divisor above zero when the attack is 0; then only frame 0 is
    // silent.
    const std::size_t attack = framesFor(p.attack, rate) + 1;
    const double releaseStart = 1.0 - p.release;
    double phase = 0.0;
    double modPhase = rnd.uniform();
    double vibPhase = 0.0;
    double pulsePhase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        double shaped = u;
        if (p.curve != 1.0) {
            // Raises u to the power of curve; the floor of 1e-9 keeps the logarithm defined at
            // frame 0. Curve 2 turns 0.5 into 0.25, so the pitch lags.
            shaped = expOf(p.curve * lnOf(u > 0.0 ? u : 1e-9));
        }
        double hz = p.startHz * expOf(logRatio * shaped);
        if (p.vibratoDepth > 0.0) {
            vibPhase += p.vibratoHz / rate;
            hz *= semitones(p.vibratoDepth * sinTurns(vibPhase));
        }
        const double inc = hz / rate;
        phase += inc;
        double fm = 0.0;
        if (p.fmRatio > 0.0) {
            modPhase += inc * p.fmRatio;
            // The modulation depth fades to nothing, so a bright start ends as a plain sine.
            fm = sinTurns(modPhase) * p.fmIndex * (1.0 - u);
        }
        const double sine = sinTurns(phase + fm);
        // The square keeps its own phase and follows the sweep and vibrato but not the FM. The cap
        // holds its increment below half a turn per sample.
        const double square = sq.next(inc < 0.45 ? inc : 0.45);
        double x = sine * (1.0 - p.square) + square * p.square * 0.7;
        double env = 1.0;
        if (i < attack) {
            env = static_cast<double>(i) / attack;
        }
        // The fall is quadratic: with release 0.2, u = 0.9 gives r = 0.5 and a quarter of the
        // level.
        if (u > releaseStart && p.release > 0.0) {
            const double r = (1.0 - u) / p.release;
            env *= r * r;
        }
        if (p.pulseHz > 0.0) {
            pulsePhase += p.pulseHz / rate;
            const double frac = pulsePhase - std::floor(pulsePhase);
            env *= frac < 0.5 ? 1.0 : 0.0;
        }
        // The envelope comes before the saturation, so the drive acts less on the quiet parts.
        s.left[i] = saturate(x * env, p.drive);
    }
    // Pulses switch hard; smooth the edges a little.
    if (p.pulseHz > 0.0) {
        lowpass(s, 9000.0);
    }
    return s;
}

Sound noiseSweep(const NoiseSweepParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, true);
    Random rnd(seed);
    Svf bandL;
    Svf bandR;
    const double logRatio = lnOf(p.endHz / p.startHz);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double centre = p.startHz * expOf(logRatio * u);
        // Coefficients are renewed every 16 frames to save work; frame 0 is included, so the
        // filters are set up before their first sample.
        if ((i & 15u) == 0) {
            bandL.setup(centre, p.q, rate);
            bandR.setup(centre * 1.03, p.q, rate);
        }
        double env = 0.0;
        // u stays below 1, so a peak of 0 or 1 never reaches the branch that would divide by zero.
        if (u < p.peak) {
            const double a = u / p.peak;
            env = a * a;
        } else {
            const double r = (1.0 - u) / (1.0 - p.peak);
            env = r * r * r;
        }
        const double wl = rnd.bipolar();
        // Half of the right channel's noise is the left's, which keeps the two sides related but
        // not identical.
        const double wr = rnd.bipolar() * 0.5 + wl * 0.5;
        double l = bandL.band(wl);
        double r = bandR.band(wr);
        if (p.tone > 0.0) {
            // The sine keeps a fixed ratio to the band centre: toneHz 150 with startHz 300 stays
            // an octave below it. Without toneHz it runs at a quarter of the centre.
            phase += centre * (p.toneHz > 0.0 ? p.toneHz / p.startHz : 0.25) / rate;
            const double t = sinTurns(phase) * p.tone * 0.3;
            l += t;
            r += t;
        }
        const double pan = p.panFrom + (p.panTo - p.panFrom) * u;
        const double gl = pan > 0.0 ? 1.0 - pan : 1.0;
        const double gr = pan < 0.0 ? 1.0 + pan : 1.0;
        s.left[i] = l * env * gl;
        s.right[i] = r * env * gr;
    }
    return s;
}

Sound glitch(const GlitchParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    const double logSpan = lnOf(p.highHz / p.lowHz);
    std::size_t i = 0;
    std::vector<double> last;
    while (i < n) {
        // Grains last 0.4 to 1.6 times the set length; the 16 added frames keep the outer loop
        // advancing even for a tiny grain.
        const std::size_t len = framesFor(p.grain * (0.4 + 1.2 * rnd.uniform()), rate) + 16;
        int kind = static_cast<int>(rnd.uniform() * 5.0);
        if (i == 0 && kind >= 3) {
            kind = 0; // start with a sound, not a gap or an empty repeat
        }
        std::vector<double> grain(len, 0.0);
        const double hz = p.lowHz * expOf(logSpan * rnd.uniform());
        SquareOsc sq(0.0);
        double ph = 0.0;
        Svf band;
        band.setup(hz * 2.0, 3.0, rate);
        for (std::size_t k = 0; k < len; ++k) {
            const double fade = k < 32 ? k / 32.0 : (len - k < 32 ? (len - k) / 32.0 : 1.0);
            double x = 0.0;
            switch (kind) {
            case 0:
                x = sq.next(hz / rate) * 0.6;
                break;
            case 1:
                x = band.band(rnd.bipolar()) * 2.0;
                break;
            case 2:
                ph += hz * (1.0 + 2.0 * k / len) / rate;
                x = sinTurns(ph);
                break;
            case 3:
                x = last.empty() ? 0.0 : last[k % last.size()];
                break;
            default:
                x = 0.0; // a gap
                break;
            }
            grain[k] = x * fade;
        }
        // Stutter: repeat some grains once or twice.
        const int repeats = 1 + static_cast<int>(rnd.uniform() * 2.5);
        // One, two or three plays, for draws below 0.4, below 0.8 and above. The shared index i
        // stops the last grain at the end of the buffer.
        for (int r = 0; r < repeats; ++r) {
            for (std::size_t k = 0; k < len && i < n; ++k, ++i) {
                s.left[i] = grain[k];
            }
        }
        // Gaps are not remembered, so a later repeat picks up the last grain that was not a gap.
        if (kind != 4) {
            last = grain;
        }
    }
    crush(s, p.bits, 3);
    return s;
}

Sound noiseBurst(int colour, double length, double attack, double decay, int rate, uint32_t seed) {
    const std::size_t n = framesFor(length, rate);
    Sound s(rate, n, true);
    Random rnd(seed);
    OnePole tiltL;
    OnePole tiltR;
    tiltL.setup(1200.0, rate);
    tiltR.setup(1200.0, rate);
    const std::size_t rise = framesFor(attack, rate) + 1;
    const double k = decayFactor(decay, rate);
    double env = 1.0;
    double popL = 0.0;
    double popR = 0.0;
    const double popK = decayFactor(0.004, rate);
    for (std::size_t i = 0; i < n; ++i) {
        double l = rnd.bipolar();
        double r = rnd.bipolar();
        if (colour == 1) {
            l = tiltL.low(l) * 3.0 + l * 0.15;
            r = tiltR.low(r) * 3.0 + r * 0.15;
        } else if (colour == 2) {
            // At 44100 Hz this starts about 66 pops a second per channel, each a random gain on
            // the noise that dies within milliseconds.
            if (rnd.uniform() < 0.0015) {
                popL = rnd.bipolar();
            }
            if (rnd.uniform() < 0.0015) {
                popR = rnd.bipolar();
            }
            l = popL * l + tiltL.low(l) * 0.1;
            r = popR * r + tiltR.low(r) * 0.1;
            popL *= popK;
            popR *= popK;
        }
        double e = env;
        // The decay waits until the rise is over, so the level reaches full before it falls.
        if (i < rise) {
            e *= static_cast<double>(i) / rise;
        } else {
            env *= k;
        }
        s.left[i] = l * e;
        s.right[i] = r * e;
    }
    return s;
}

void crush(Sound& s, int bits, int hold) {
    // Six bits give 32 steps per unit, so 0.1 becomes 3/32. Depths below 2 are treated as 2.
    const double steps = static_cast<double>(1 << (bits > 1 ? bits - 1 : 1));
    for (int c = 0; c < (s.stereo() ? 2 : 1); ++c) {
        std::vector<double>& ch = c == 0 ? s.left : s.right;
        double held = 0.0;
        for (std::size_t i = 0; i < ch.size(); ++i) {
            if (hold <= 1 || i % static_cast<std::size_t>(hold) == 0) {
                held = std::floor(ch[i] * steps + 0.5) / steps;
            }
            ch[i] = held;
        }
    }
}

Sound reversed(const Sound& s) {
    Sound r = s;
    const std::size_t n = s.frames();
    for (std::size_t i = 0; i < n; ++i) {
        // Reads from the source and writes to the copy; swapping within one buffer this way would
        // overwrite frames still to be read.
        r.left[i] = s.left[n - 1 - i];
        if (s.stereo()) {
            r.right[i] = s.right[n - 1 - i];
        }
    }
    return r;
}

void ringModulate(Sound& s, double hz, double mix) {
    double ph = 0.0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        ph += hz / s.rate;
        // Mix 0 leaves the gain at 1, mix 1 is the bare sine, and 0.5 swings between 0 and 1. Both
        // channels share the phase.
        const double m = 1.0 - mix + mix * sinTurns(ph);
        s.left[i] *= m;
        if (s.stereo()) {
            s.right[i] *= m;
        }
    }
}

} // namespace kitgen
