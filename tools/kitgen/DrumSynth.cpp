/*
 * Synthesizes drum, cymbal and percussion sounds sample by sample from sines, square waves and
 * filtered noise. Each generator turns its parameters into filter settings and per-sample decay
 * factors, then runs one loop that sums the layers, multiplies each envelope by its factor and
 * writes the frame. Oscillators, filters and envelopes carry state from frame to frame, so the
 * loops must run in order and advance each of them once per frame. The seed drives the start
 * phases, mode tables and noise, so adding or reordering random draws changes the sound that a
 * given seed produces.
 */
#include "DrumSynth.h"

#include "Random.h"
#include "Svf.h"
#include "SynthMath.h"

#include <cmath>
#include <vector>

namespace kitgen {

namespace {

// Rounds down, so a short time can give 0 frames: 0.0006 s at 44100 Hz is 26.46 and becomes 26.
// Callers that divide by a ramp length add 1 for that reason. The time must not be negative, as
// the result is unsigned.
std::size_t framesFor(double seconds, int rate) {
    return static_cast<std::size_t>(seconds * rate);
}

// Sine partial by complex rotation: cheaper than a sine per sample for the
// dozens of partials of a cymbal.
class Partial {
  public:
    // Holds the point (c, s) on the unit circle and the cosine and sine of the angle it turns by
    // per sample. Angles are in turns, so hz / rate is the step and a start of 0.25 is a quarter
    // cycle.
    Partial(double hz, double startTurns, int rate) {
        const double w = hz / rate;
        cw = cosTurns(w);
        sw = sinTurns(w);
        c = cosTurns(startTurns);
        s = sinTurns(startTurns);
    }
    // Turns first and returns afterwards, so the first value is already one step past the start
    // phase. Both new coordinates need the old pair, hence the temporaries.
    double next() {
        const double nc = c * cw - s * sw;
        const double ns = s * cw + c * sw;
        c = nc;
        s = ns;
        return s;
    }

  private:
    double cw, sw, c, s;
};

// Correction that rounds off a jump of a square wave over the sample on either side of it, which
// reduces aliasing. t is the phase since the jump in [0, 1) and dt the phase step: the result runs
// from -1 at t = 0 up to 0 at t = dt, and from 0 at 1 - dt up towards 1 just before the next jump.
// With dt = 0 neither branch is taken, so nothing divides by zero.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Six squares at inharmonic ratios: the metal source of hats and machine cymbals.
constexpr double kMetalHz[6] = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};

// A plate's modes do not ring as steady lines: each wavers, coupled to its
// neighbours, which smears it over a band of about 150 Hz. Four slow noises
// of unit power, shared out among the modes, carry the wavering.
class Wavers {
  public:
    static constexpr std::size_t kCount = 4;

    // The gain brings the filtered noise back to unit power. At 44100 Hz it is the square root of
    // 132300 / 333, about 19.9, because the filter lets through only some 166 Hz of the 22050 Hz
    // the noise covers.
    Wavers(uint32_t seed, int rate) : rnd(seed) {
        for (Svf& f : filters) {
            f.setup(kBandHz, 0.7, rate);
        }
        // A two-pole low-pass passes about 1.11 times its cut-off of white
        // noise; the uniform source has a power of 1/3.
        gain = std::sqrt(3.0 * rate / (2.0 * 1.11 * kBandHz));
    }
    // Call once per sample before of(): the values start at 0, so until the first call a mode has
    // only its steady share.
    void next() {
        for (std::size_t k = 0; k < kCount; ++k) {
            value[k] = filters[k].low(rnd.bipolar()) * gain;
        }
    }
    // The steady share (1 - depth) of a mode plus its wavering share.
    double of(std::size_t mode, double depth) const {
        // A depth of 0 gives exactly 1, a steady mode; a depth of 1 leaves the noise alone. Modes
        // 0, 4, 8 and so on share one noise and waver together.
        return (1.0 - depth) + depth * value[mode % kCount];
    }

  private:
    static constexpr double kBandHz = 150.0;
    Random rnd;
    Svf filters[kCount];
    double value[kCount] = {};
    double gain = 1.0;
};

} // namespace

// Both jumps of the square are corrected: the rising one at phase 0 and the falling one at phase
// 0.5, which the shifted copy moves to 0. At phase 0 the sum is 1 - 1 = 0, the middle of the jump.
// The increment must stay below 1, since a single subtraction wraps the phase.
double SquareOsc::next(double increment) {
    double v = phase < 0.5 ? 1.0 : -1.0;
    v += polyBlep(phase, increment);
    double shifted = phase + 0.5;
    if (shifted >= 1.0) {
        shifted -= 1.0;
    }
    v -= polyBlep(shifted, increment);
    phase += increment;
    if (phase >= 1.0) {
        phase -= 1.0;
    }
    return v;
}

// A sine sweeps from startHz down to endHz, joined by a shell tone and by noise filtered into
// click, thump and beater. The sum is saturated and then low-passed, so the tone filter also tames
// the harmonics that the saturation adds.
Sound kick(const KickParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    // Strength is clamped here once and steers pitch, filters and levels. The lower limit keeps
    // the faintest stroke audible and the sweep time above zero for a positive p.sweep.
    const double hard = clampTo(p.strength, 0.05, 1.0);
    Svf clickFilter;
    clickFilter.setup(p.clickHz, 0.8, rate);
    Svf thumpFilter;
    thumpFilter.setup(220.0, 0.7, rate);
    Svf toneFilter;
    // The cut-off follows the stroke: a full one opens it to p.tone, one of strength 0.5 to 0.725
    // of it.
    toneFilter.setup(p.tone * (0.45 + 0.55 * hard), 0.707, rate);
    Svf beaterFilter;
    beaterFilter.setup(p.beaterHz * (0.6 + 0.4 * hard), 0.6, rate);

    // A hard stroke stretches the head further: its pitch starts higher and
    // takes longer to settle.
    const double sweepK = expOf(-1.0 / (p.sweep * (0.3 + 0.7 * hard) * rate));
    const double ampK = decayFactor(p.decay, rate);
    const double clickK = decayFactor(0.012, rate);
    const double thumpK = decayFactor(0.09, rate);
    const double beaterK = decayFactor(p.beaterDecay, rate);
    // The extra frame keeps the ramp length above zero when p.rise is shorter than one sample.
    const std::size_t attack = framesFor(p.rise, rate) + 1;
    const std::size_t beaterRise = framesFor(0.0006, rate) + 1;
    const std::size_t hold = framesFor(p.hold, rate);
    // A softer stroke bends the head less and moves less air past the beater.
    const double startHz = p.endHz + (p.startHz - p.endHz) * hard * hard;
    const double click = p.click * hard;
    const double beater = p.beater * hard * hard;
    // The shell answers a hard stroke more than a soft one.
    const double knock = p.knock * hard * hard;

    double sweepEnv = 1.0;
    double amp = 1.0;
    double clickEnv = 1.0;
    double thumpEnv = 1.0;
    double beaterEnv = 1.0;
    double phase = 0.0;
    double knockPhase = 0.0;
    double knockEnv = 1.0;
    const double knockK = decayFactor(0.09, rate);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase is accumulated from the current pitch instead of being computed from the time,
        // so the sweep bends the wave without jumps.
        const double hz = p.endHz + (startHz - p.endHz) * sweepEnv;
        sweepEnv *= sweepK;
        phase += hz / rate;
        // Taken before amp decays, so this frame uses the current level. The attack shapes only
        // this copy and leaves amp itself at full level for the hold.
        double a = amp;
        if (i < attack) {
            // The head swings out along a half cosine.
            a *= attack > 2 ? 0.5 - 0.5 * cosTurns(0.5 * static_cast<double>(i) / attack)
                            : static_cast<double>(i) / attack;
        }
        // The body stays at full level for the hold time and only then begins to decay.
        if (i >= hold) {
            amp *= ampK;
        }
        double x = sinTurns(phase) * a;
        // The shell tone sits 2.13 times above the head and follows the same pitch sweep. It is
        // multiplied by the body's level too, so it shares the attack and never outlasts the body.
        knockPhase += hz * 2.13 / rate;
        x += sinTurns(knockPhase) * knockEnv * knock * a;
        knockEnv *= knockK;
        // One noise sample feeds all three filters. It is drawn whether or not the beater is used,
        // so switching the beater off leaves the click and thump as they were.
        const double w = rnd.bipolar();
        x += clickFilter.band(w) * clickEnv * click * 3.0;
        x += thumpFilter.low(w) * thumpEnv * p.thump * 4.0;
        if (beater > 0.0) {
            double b = beaterFilter.band(w) * beaterEnv * beater * 3.0;
            if (i < beaterRise) {
                b *= static_cast<double>(i) / beaterRise;
            }
            x += b;
        }
        clickEnv *= clickK;
        thumpEnv *= thumpK;
        beaterEnv *= beaterK;
        // Strength scales the signal ahead of the saturation, so a soft stroke reaches it at a
        // lower level and is not merely a quieter copy of a hard one.
        s.left[i] = toneFilter.low(saturate(x * hard, p.drive));
    }
    return s;
}

// Two bending sines make the head and one noise source, filtered three ways, makes the wires and
// the crack. Peaks are limited in a separate pass after the whole sound has been rendered.
Sound snare(const SnareParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    const double hard = clampTo(p.strength, 0.05, 1.0);
    // The crack is scaled again with the whole mix before saturation, so it grows with the square
    // of the strength: at 0.5 it enters at a quarter while the head enters at a half.
    const double crackLevel = p.crack * hard;
    Svf wiresHigh;
    wiresHigh.setup(p.noiseLowHz, 0.6, rate);
    Svf wiresLow;
    wiresLow.setup(p.noiseHighHz * (0.6 + 0.4 * hard), 0.6, rate);
    Svf wiresPeak;
    wiresPeak.setup(p.noiseLowHz * 2.6, 1.2, rate);
    Svf crackFilter;
    crackFilter.setup(3200.0, 1.0, rate);

    // The bend falls to 1/e in 4 ms, about 176 samples at 44100 Hz.
    const double bendK = expOf(-1.0 / (0.004 * rate));
    const double toneK = decayFactor(p.toneDecay, rate);
    const double tone2K = decayFactor(p.toneDecay * 0.6, rate);
    const double noiseFastK = decayFactor(p.noiseDecay * 0.3, rate);
    const double noiseK = decayFactor(p.noiseDecay, rate);
    const double crackK = decayFactor(0.01, rate);
    const std::size_t attack = framesFor(0.0006, rate) + 1;

    double bendEnv = 1.0;
    double toneEnv = 1.0;
    double tone2Env = 1.0;
    double fastEnv = 1.0;
    double slowEnv = 1.0;
    double crackEnv = 1.0;
    double ph1 = 0.0;
    // The second mode starts part way through its cycle, so the modes do not rise together. The
    // step this would leave at the first sample is hidden by the attack ramp.
    double ph2 = 0.13;
    for (std::size_t i = 0; i < n; ++i) {
        const double bend = 1.0 + p.bend * bendEnv;
        bendEnv *= bendK;
        ph1 += p.toneHz * bend / rate;
        ph2 += p.tone2Hz * bend / rate;
        const double body = sinTurns(ph1) * toneEnv + sinTurns(ph2) * tone2Env * 0.55;
        toneEnv *= toneK;
        tone2Env *= tone2K;

        const double w = rnd.bipolar();
        double wires = wiresLow.low(wiresHigh.high(w));
        wires += wiresPeak.band(w) * 0.5;
        // A fast and a slow envelope with weights that add up to 1: the wires drop quickly after
        // the strike and then trail off at the slower rate.
        const double noiseEnv = fastEnv * 0.55 + slowEnv * 0.45;
        fastEnv *= noiseFastK;
        slowEnv *= noiseK;

        const double crack = crackFilter.band(w) * crackEnv;
        crackEnv *= crackK;

        double x =
            body * p.toneLevel + wires * noiseEnv * p.noiseLevel * 1.6 + crack * crackLevel * 2.5;
        // The ramp covers the whole mix, because the noise and the offset second mode would
        // otherwise start with a click.
        if (i < attack) {
            x *= static_cast<double>(i) / attack;
        }
        s.left[i] = saturate(x * hard, p.drive);
    }
    limitPeaks(s, p.limit, 0.05);
    return s;
}

// Up to three sine modes share one pitch bend, with filtered noise for the attack, skin and stick.
// The bend, the attack, the stick and the upper modes grow with the square of the strength, so
// harder strokes change the tone as well as the level.
Sound tom(const TomParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    Svf attackFilter;
    attackFilter.setup(p.hz * 12.0, 0.9, rate);
    Svf skinFilter;
    skinFilter.setup(p.hz * 2.0, 3.0, rate);
    const double hard = clampTo(p.strength, 0.05, 1.0);
    Svf stickFilter;
    stickFilter.setup(p.stickHz * (0.6 + 0.4 * hard), 0.7, rate);
    const double stickK = decayFactor(0.01, rate);
    const double bendAmount = p.bend * hard * hard * 0.7;
    // Harder strokes drive the upper head modes and the stick further.
    const double attackLevel = p.attack * hard * hard;
    const double stickLevel = p.stick * hard * hard;
    // No upper mode outweighs the fundamental, or the ear would hear the
    // tom glide from it: what the second mode cannot take rings in the
    // third.
    constexpr double kModeCap = 0.75;
    // With struck = 1.0 the second mode takes 0.75 and the third 0.25. From 1.5 upwards both stand
    // at 0.75 and the rest is dropped.
    const double struck = p.overtone * hard * hard;
    const double overtone = std::fmin(struck, kModeCap);
    const double third = std::fmin(std::fmax(struck - kModeCap, 0.0), kModeCap);
    double stickEnv = 1.0;

    const double bendK = expOf(-1.0 / (p.bendTime * rate));
    const double ampK = decayFactor(p.decay, rate);
    // The second mode decays in 0.45 of the fundamental's time. The third uses the square of the
    // same envelope and so fades at twice that rate in decibels.
    const double overK = decayFactor(p.decay * 0.45, rate);
    const double attackK = decayFactor(0.02, rate);
    const std::size_t rise = framesFor(0.0008, rate) + 1;

    double bendEnv = 1.0;
    double amp = 1.0;
    double over = 1.0;
    double att = 1.0;
    double ph1 = 0.0;
    double ph2 = 0.31;
    double ph3 = 0.57;
    for (std::size_t i = 0; i < n; ++i) {
        const double bend = 1.0 + bendAmount * bendEnv;
        bendEnv *= bendK;
        ph1 += p.hz * bend / rate;
        ph2 += p.hz * 1.59 * bend / rate;
        ph3 += p.hz * 2.14 * bend / rate;
        const double w = rnd.bipolar();
        double x = sinTurns(ph1) * amp + sinTurns(ph2) * over * overtone;
        if (third > 0.0) {
            x += sinTurns(ph3) * over * over * third;
        }
        x += attackFilter.band(w) * att * attackLevel * 3.0;
        // The skin noise follows the fundamental's envelope, so it lasts as long as the tone,
        // unlike the short attack and stick noises.
        x += skinFilter.band(w) * amp * p.skin * 6.0;
        if (stickLevel > 0.0) {
            x += stickFilter.band(w) * stickEnv * stickLevel * 3.0;
            stickEnv *= stickK;
        }
        amp *= ampK;
        over *= overK;
        att *= attackK;
        if (i < rise) {
            x *= static_cast<double>(i) / rise;
        }
        // softLevel sets how much level a soft stroke keeps: at 0 the gain equals the strength, at
        // 1 it is the same for all strokes. With 0.4 and a strength of 0.5 it is 0.4 + 0.6 * 0.5 =
        // 0.7.
        s.left[i] = saturate(x * (p.softLevel + (1.0 - p.softLevel) * hard), p.drive);
    }
    return s;
}

// Six square waves are mixed with noise, band-passed, then high-passed twice in series for a
// steeper cut. The chick noise joins afterwards with an envelope of its own.
Sound hat(const HatParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    std::vector<SquareOsc> osc;
    for (int i = 0; i < 6; ++i) {
        // Random start phases keep the six squares from all jumping together on the first sample.
        osc.emplace_back(rnd.uniform());
    }
    const double hard = clampTo(p.strength, 0.05, 1.0);
    Svf band;
    band.setup(p.bandHz * (0.45 + 0.55 * hard), 1.1, rate);
    // The stick brightens the whole sound as it strikes harder.
    Svf shade;
    // A stroke of 0.5 sets this low-pass to 3000 + 17000 * 0.25 = 7250 Hz. A full stroke bypasses
    // it in the loop.
    shade.setup(3000.0 + 17000.0 * hard * hard, 0.6, rate);
    Svf high1;
    high1.setup(p.highPassHz, 0.7, rate);
    Svf high2;
    high2.setup(p.highPassHz, 0.7, rate);
    Svf chickFilter;
    chickFilter.setup(1100.0, 2.0, rate);

    const double ampK = decayFactor(p.decay, rate);
    const double chickK = decayFactor(0.03, rate);
    const std::size_t rise = framesFor(p.attack, rate) + 1;
    double amp = 1.0;
    double chickEnv = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        double metal = 0.0;
        for (int k = 0; k < 6; ++k) {
            metal += osc[static_cast<std::size_t>(k)].next(kMetalHz[k] * p.pitch / rate);
        }
        const double w = rnd.bipolar();
        // p.noise crossfades from pure metal at 0 to pure noise at 1. The six squares are scaled
        // down by 3, so their sum spans about -2 to 2.
        const double src = metal * (1.0 - p.noise) / 3.0 + w * p.noise;
        double x = high2.high(high1.high(band.band(src) * 2.0 + src * 0.25));
        x *= amp;
        // Added after the high-passes, which could otherwise remove its band around 1100 Hz, and
        // after the amplitude envelope, so p.decay does not shorten it.
        x += chickFilter.band(w) * chickEnv * p.chick;
        amp *= ampK;
        chickEnv *= chickK;
        if (i < rise) {
            x *= static_cast<double>(i) / rise;
        }
        s.left[i] = (hard < 1.0 ? shade.low(x) : x) * hard;
    }
    return s;
}

// A table of random modes is drawn once and played for each side with its own phases, detuning and
// noise. Modes and noise pass two high-passes and a darkening low-pass; the ping and the bell are
// added after those filters and stay bright. Stereo sides are then mixed into each other, and the
// peaks are limited last.
Sound cymbal(const CymbalParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    const int channels = p.stereo ? 2 : 1;
    Sound s(rate, n, p.stereo);
    Random shape(seed);
    const double hard = clampTo(p.strength, 0.05, 1.0);
    // A softer stroke opens the tone a little less; it sets the low modes
    // going less rather than the high ones, so it is not darker.
    const double toneScale = 0.9 + 0.1 * hard;

    // Partial frequencies, levels and decays are shared by both sides; phases
    // and noise differ so the sides decorrelate like two overhead microphones.
    struct Mode {
        double hz;
        double level;
        double decayK;
    };
    std::vector<Mode> modes;
    const double logSpan = lnOf(p.highHz / p.lowHz);
    for (int i = 0; i < p.partials; ++i) {
        // log-uniform between lowHz and highHz; the strong modes lie in
        // the upper two thirds, above the plate's body.
        const double u = i < p.strongModes ? 0.35 + 0.65 * shape.uniform() : shape.uniform();
        // Equal steps of u are equal musical intervals: between 200 and 12800 Hz, u = 0.5 gives
        // 1600 Hz, three octaves from either end.
        const double f = p.lowHz * expOf(u * logSpan);
        // The last factor is the softer stroke's cut: at strength 0.5 the lowest mode (u = 0)
        // keeps 0.8 of its level and the highest (u = 1) all of it.
        double level = (0.4 + 0.6 * shape.uniform()) * (1.0 - 0.5 * u) *
                       (1.0 - (1.0 - hard) * 0.4 * (1.0 - u));
        // The plate's strongest modes, which ring on as lines.
        if (i < p.strongModes) {
            level *= p.strongLevel;
        }
        // A softer stroke puts less energy in and so falls silent sooner.
        const double t60 = p.decay * (0.35 + 0.75 * shape.uniform()) * (0.5 + 0.5 * hard);
        modes.push_back(Mode{f, level, decayFactor(t60, rate)});
    }
    // The bell's partials: the upper ones ping at the strike and die first,
    // so its tail darkens.
    constexpr std::size_t kBellPartials = 14;
    const double bellRatios[kBellPartials] = {1.0,  1.47, 2.32, 2.69, 3.01, 3.63, 4.17,
                                              4.88, 5.51, 6.32, 7.08, 7.93, 8.71, 9.64};

    for (int c = 0; c < channels; ++c) {
        // Each side has a generator of its own, seeded apart from the other and from the mode
        // table, so the draws of one side do not shift those of the other.
        Random rnd(seed * 7u + 101u + static_cast<uint32_t>(c) * 977u);
        std::vector<Partial> osc;
        std::vector<double> env;
        for (const Mode& m : modes) {
            // The left side is tuned down and the right side up, by at most 0.15 percent each. A
            // mode at 1000 Hz can thus differ by up to 3 Hz between the sides.
            const double detune = 1.0 + (c == 0 ? -0.0015 : 0.0015) * rnd.uniform();
            osc.emplace_back(m.hz * detune, rnd.uniform(), rate);
            // Copied for each side because the loop decays these levels in place; the second side
            // needs the table's untouched values.
            env.push_back(m.level);
        }
        std::vector<Partial> bellOsc;
        std::vector<double> bellLevels;
        std::vector<double> bellK;
        for (std::size_t k = 0; k < kBellPartials; ++k) {
            const double order = static_cast<double>(k);
            // The upper partials carry the ping: as strong as the
            // fundamental at the strike, gone soon after.
            bellLevels.push_back(k == 0 ? 1.0 : 1.2);
            // With a decay of 2 s the fundamental is given 1.6 s, the next partial 1.6 / 13 = 0.12
            // s and the last 1.6 / 157, about 0.01 s.
            bellK.push_back(decayFactor(p.decay * 0.8 / (1.0 + 12.0 * order), rate));
            // The bell is one tone in both microphones: same phase on both sides.
            bellOsc.emplace_back(p.bellHz * bellRatios[k], 0.1 * bellRatios[k], rate);
        }
        Svf high1;
        high1.setup(p.highPassHz, 0.7, rate);
        Svf high2;
        high2.setup(p.highPassHz, 0.7, rate);
        // Gets its settings in the render loop, whose first frame satisfies the 32-frame test
        // before the filter is used.
        Svf tone;
        Svf pingFilter;
        pingFilter.setup(5200.0, 1.5, rate);
        SquareOsc ringA(rnd.uniform());
        SquareOsc ringB(rnd.uniform());

        const double noiseK = decayFactor(p.decay * (0.5 + 0.5 * hard), rate);
        const double fastK = decayFactor(p.decay * 0.12, rate);
        const double pingK = decayFactor(0.05, rate);
        const double toneK = expOf(-1.0 / (p.decay * 0.25 * rate));
        const std::size_t rise = framesFor(p.attack, rate) + 1;
        double noiseEnv = 1.0;
        double fastEnv = 1.0;
        double pingEnv = 1.0;
        Wavers wavers(seed * 13u + 5u + static_cast<uint32_t>(c) * 71u, rate);
        double toneEnv = 1.0;
        std::vector<double>& out = c == 0 ? s.left : s.right;
        for (std::size_t i = 0; i < n; ++i) {
            double partials = 0.0;
            wavers.next();
            for (std::size_t k = 0; k < osc.size(); ++k) {
                // A depth of 0 makes the strong modes ring as steady lines; the others waver by
                // p.shimmer.
                const double depth = static_cast<int>(k) < p.strongModes ? 0.0 : p.shimmer;
                partials += osc[k].next() * env[k] * wavers.of(k, depth);
                env[k] *= modes[k].decayK;
            }
            // Dividing by the number of partials keeps the level from growing as modes are added.
            // With none the sum is 0 and the divisor 1 avoids a division by zero.
            partials *= 4.0 / static_cast<double>(p.partials > 0 ? p.partials : 1);
            const double w = rnd.bipolar();
            double x =
                partials * p.partialLevel + w * p.noiseLevel * (noiseEnv * 0.6 + fastEnv * 0.5);
            if (p.trash > 0.0) {
                // The product of two squares flips between about 1 and -1, so the signal is
                // switched between 1 + trash and 1 - trash times its level, which adds rough,
                // inharmonic side tones.
                const double ring = ringA.next(331.0 / rate) * ringB.next(1187.0 / rate);
                x += x * ring * p.trash;
            }
            // The cut-off glides from brightHz to darkHz. Retuning every 32 frames, about 0.7 ms
            // at 44100 Hz, saves work, and the steps are small against the glide.
            if ((i & 31u) == 0) {
                tone.setup((p.darkHz + (p.brightHz - p.darkHz) * toneEnv) * toneScale, 0.6, rate);
            }
            x = tone.low(high2.high(high1.high(x)));
            // Strength acts here and again on output: a stroke of 0.5 leaves 0.75 * 0.5 = 0.375 of
            // the level.
            x = x * (0.5 + 0.5 * hard) +
                pingFilter.band(w) * pingEnv * p.ping * 2.0 * (0.5 + 0.5 * hard);
            double b = 0.0;
            for (std::size_t k = 0; k < bellOsc.size(); ++k) {
                b += bellOsc[k].next() * bellLevels[k];
                bellLevels[k] *= bellK[k];
            }
            x += b * p.bell * 0.5 * (0.5 + 0.5 * hard);
            noiseEnv *= noiseK;
            fastEnv *= fastK;
            pingEnv *= pingK;
            toneEnv *= toneK;
            if (i < rise) {
                x *= static_cast<double>(i) / rise;
            }
            out[i] = x * hard;
        }
    }
    if (p.stereo) {
        // Two independent sides would collapse badly to mono: let each side
        // hear a quarter of the other, as spaced microphones do.
        for (std::size_t i = 0; i < n; ++i) {
            // Both outputs need both inputs, so the old values are kept before either side is
            // overwritten. What the sides share, such as the bell, comes out 1.1 times as loud.
            const double l = s.left[i];
            const double r = s.right[i];
            s.left[i] = l * 0.8 + r * 0.3;
            s.right[i] = r * 0.8 + l * 0.3;
        }
    }
    // Runs after the cross-mix because adding the sides together can raise peaks.
    limitPeaks(s, p.limit, 0.08);
    return s;
}

// Filtered noise is gated by a row of short bursts, and a longer tail sets in with the last of
// them. The filters run on through the gaps; only their output is shaped by the envelope.
Sound clap(const ClapParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    Svf band;
    band.setup(p.bandHz, p.q, rate);
    Svf high;
    high.setup(p.highPassHz, 0.7, rate);
    const double burstK = decayFactor(0.035, rate);
    const double tailK = decayFactor(p.tail, rate);
    const std::size_t spacing = framesFor(p.spacing, rate);
    // With 4 bursts spaced 441 frames apart, bursts start at frames 0, 441, 882 and 1323, and the
    // tail starts at 1323.
    const std::size_t tailStart = spacing * static_cast<std::size_t>(p.bursts - 1);
    double burst = 0.0;
    double tail = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The test for zero spacing must precede the remainder, which would divide by zero. With
        // zero spacing no burst fires and the tail alone sounds from frame 0.
        if (spacing > 0 && i % spacing == 0 && i <= tailStart) {
            burst = 1.0;
        }
        double env = burst;
        if (i >= tailStart) {
            // At the last burst the two add up to 0.6 + 0.5 = 1.1, so the tail takes over without
            // a dip.
            env = env * 0.6 + tail * 0.5;
            tail *= tailK;
        }
        burst *= burstK;
        const double w = rnd.bipolar();
        s.left[i] = high.high(band.band(w)) * env * p.strength;
    }
    return s;
}

// Two sines and two bands of noise form the click, and p.wood mixes in a knock of four short
// partials with a crack. There is no attack ramp, so the sound begins abruptly.
Sound sideStick(const StickParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    Svf click;
    click.setup(p.clickHz, 2.5, rate);
    Svf wood;
    wood.setup(p.woodHz, 6.0, rate);
    const double ampK = decayFactor(p.decay, rate);
    const double ringK = decayFactor(p.decay * 2.2, rate);
    const double noiseK = decayFactor(0.012, rate);
    const double hard = clampTo(p.strength, 0.05, 1.0);
    // The stick's wooden knock: a few stiff-bar modes that die within
    // milliseconds, struck through a broadband crack.
    const double woodRatios[4] = {1.0, 2.76, 5.40, 8.93};
    std::vector<Partial> knock;
    std::vector<double> knockEnv;
    std::vector<double> knockK;
    for (int k = 0; k < 4; ++k) {
        // The start phases are drawn even when p.wood is 0, so the noise that follows in the loop
        // is the same with and without the knock.
        knock.emplace_back(p.woodHz * 1.6 * woodRatios[k], rnd.uniform(), rate);
        // Higher modes are weaker and shorter: the levels are 1, 0.71, 0.56 and 0.45, the decay
        // times 50, 33, 25 and 20 ms.
        knockEnv.push_back(1.0 / (1.0 + 0.4 * k));
        knockK.push_back(decayFactor(0.05 / (1.0 + 0.5 * k), rate));
    }
    Svf crack;
    crack.setup(4200.0 * (0.7 + 0.3 * hard), 0.5, rate);
    const double crackK = decayFactor(0.006, rate);
    double crackEnv = 1.0;
    double amp = 1.0;
    double ring = 1.0;
    double noiseEnv = 1.0;
    double ph = 0.0;
    double ph2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ph += p.woodHz / rate;
        ph2 += p.clickHz * 0.93 / rate;
        const double w = rnd.bipolar();
        double x = sinTurns(ph) * amp * 0.6 + sinTurns(ph2) * ring * p.ring;
        x += click.band(w) * noiseEnv * p.noise * 4.0;
        x += wood.band(w) * amp * 1.5;
        if (p.wood > 0.0) {
            double k = 0.0;
            for (std::size_t m = 0; m < knock.size(); ++m) {
                k += knock[m].next() * knockEnv[m];
                knockEnv[m] *= knockK[m];
            }
            // The crack carries its own factor of strength besides the one on output, so at 0.5 it
            // sounds at a quarter while the knock sounds at a half.
            x += (k * 0.5 + crack.band(w) * crackEnv * 1.2 * hard) * p.wood;
            crackEnv *= crackK;
        }
        amp *= ampK;
        ring *= ringK;
        noiseEnv *= noiseK;
        s.left[i] = x * hard;
    }
    return s;
}

// p.square chooses between two filtered square waves, as in a drum machine's cowbell, and five
// decaying sine modes with a touch of noise at the strike. The clamped strength only sets the
// filters; the output level uses p.strength as given.
Sound bell(const BellParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    const double hard = clampTo(p.strength, 0.05, 1.0);
    Svf band;
    band.setup(p.bandHz * (0.5 + 0.5 * hard), 1.4, rate);
    Svf soften;
    soften.setup(p.bandHz * 1.8 * (0.5 + 0.5 * hard), 0.707, rate);
    SquareOsc a(0.0);
    // Starts away from the first oscillator's phase, so their jumps do not coincide on the first
    // sample.
    SquareOsc b(0.37);
    const double fastK = decayFactor(p.decay * 0.15, rate);
    const double slowK = decayFactor(p.decay, rate);
    const double ratios[5] = {1.0, 1.5, 2.44, 3.17, 4.26};
    std::vector<Partial> modes;
    std::vector<double> levels;
    std::vector<double> decays;
    for (int i = 0; i < 5; ++i) {
        modes.emplace_back(p.hz * ratios[i], rnd.uniform(), rate);
        levels.push_back(1.0 / (1.0 + i * 0.7));
        // Each higher mode fades sooner: the fifth has a third of p.decay, so the tail thins out
        // towards the fundamental.
        decays.push_back(decayFactor(p.decay / (1.0 + i * 0.5), rate));
    }
    double fast = 1.0;
    double slow = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0.0;
        if (p.square) {
            // This branch uses neither the noise nor the random phases, so a square bell is the
            // same for every seed.
            x = a.next(p.hz / rate) + b.next(p.hz * 1.48 / rate);
            x = soften.low(band.band(x)) * (fast * 0.55 + slow * 0.45);
        } else {
            for (std::size_t k = 0; k < modes.size(); ++k) {
                x += modes[k].next() * levels[k];
                levels[k] *= decays[k];
            }
            x += band.band(rnd.bipolar()) * fast * 0.3;
        }
        fast *= fastK;
        slow *= slowK;
        s.left[i] = x * p.strength;
    }
    return s;
}

// Band-passed noise and noise modulated by five high sines share an envelope that is kicked up by
// randomly timed jingle hits and fades with p.decay.
Sound tambourine(const TambourineParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    Svf band;
    band.setup(p.bandHz, 1.6, rate);
    Svf high;
    high.setup(4500.0, 0.7, rate);
    std::vector<Partial> jingle;
    const double jingleHz[5] = {5120.0, 6330.0, 7410.0, 8860.0, 10240.0};
    for (double hz : jingleHz) {
        jingle.emplace_back(hz, rnd.uniform(), rate);
    }
    // Jingle impulses: dense at the strike, thinning out.
    std::vector<std::size_t> hits;
    const int count = static_cast<int>(p.jingles);
    for (int i = 0; i < count; ++i) {
        const double u = rnd.uniform();
        // Squaring u crowds the hits towards the start: u = 0.5 lands at a quarter of the spread,
        // so about half of them fall in its first quarter.
        hits.push_back(framesFor(u * u * p.spread, rate));
    }
    const double hitK = decayFactor(0.05, rate);
    const double ampK = decayFactor(p.decay, rate);
    double hitEnv = 0.0;
    double amp = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The hits are unsorted, so each frame checks the whole list. Hits on the same frame add
        // up, and those beyond the end of the sound are never reached.
        for (std::size_t h : hits) {
            if (h == i) {
                hitEnv += 0.5;
            }
        }
        if (i == 0) {
            hitEnv += 1.0;
        }
        const double w = rnd.bipolar();
        double metal = 0.0;
        for (Partial& j : jingle) {
            metal += j.next();
        }
        // The sum of sines multiplies the noise instead of being added to it, so the jingles give
        // a shimmering texture and not five clear tones.
        double x = band.band(w) * 2.0 + metal * 0.15 * w;
        // Half of the level is always present and the hits add to it, so the sound does not drop
        // out between jingles.
        x = high.high(x) * (hitEnv * 0.5 + 0.5) * amp;
        hitEnv *= hitK;
        amp *= ampK;
        s.left[i] = x * p.strength;
    }
    return s;
}

// A positive sweepDuration selects a stirring sweep, a moving noise band that swells and fades
// once. Otherwise it is a single stroke: a wide band of noise with a low sine beneath it.
Sound brush(const BrushParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    Svf high;
    high.setup(p.lowHz, 0.6, rate);
    Svf low;
    low.setup(p.highHz, 0.6, rate);
    Svf sweepBand;
    const double ampK = decayFactor(p.decay, rate);
    const double bodyK = decayFactor(0.12, rate);
    const std::size_t rise = framesFor(p.swish, rate) + 1;
    double amp = 1.0;
    double body = 1.0;
    double ph = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = rnd.bipolar();
        double x = 0.0;
        const double t = static_cast<double>(i) / rate;
        if (p.sweepDuration > 0.0) {
            // A circular stir: a smooth swell whose colour follows the circle.
            const double u = t / p.sweepDuration;
            double env = 0.0;
            if (u < 1.0) {
                // Squaring the half sine makes the swell start and end smoothly: 0 at u = 0, 1 at
                // u = 0.5, back to 0 at u = 1. Any frames after that stay silent.
                env = sinTurns(u * 0.5);
                env *= env;
            }
            // The centre moves between 1000 and 4200 Hz, one and a half cycles per sweep. The
            // filter is retuned every 16 frames, the first time on frame 0, before it is used.
            const double centre = 2600.0 + 1600.0 * sinTurns(u * 1.5);
            if ((i & 15u) == 0) {
                sweepBand.setup(centre, 0.8, rate);
            }
            // The last factor is a flutter at 11 Hz between 0.6 and 1.
            x = sweepBand.band(w) * env * (0.8 + 0.2 * sinTurns(t * 11.0));
        } else {
            double env = amp;
            if (i < rise) {
                const double r = static_cast<double>(i) / rise;
                env *= r * r;
            } else {
                // Decay waits until the rise is over, so a slow swish still reaches its full
                // level.
                amp *= ampK;
            }
            ph += p.bodyHz / rate;
            // The body sine skips the noise's rise: it starts with the stroke and fades by its own
            // envelope.
            x = low.low(high.high(w)) * env + sinTurns(ph) * body * p.body;
            body *= bodyK;
        }
        s.left[i] = x * p.strength;
    }
    return s;
}

// Seven membrane modes that bend together are mixed with wire noise that darkens as it decays and
// with a short stick noise. Attack ramp and strength are applied to the sum ahead of the
// saturation.
Sound headSnare(const HeadSnareParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    const double hard = clampTo(p.strength, 0.05, 1.0);

    // Modes of a struck circular membrane, relative to the fundamental.
    constexpr int kModes = 7;
    const double ratios[kModes] = {1.0, 1.59, 2.14, 2.30, 2.65, 2.92, 3.16};
    const double levels[kModes] = {1.0, 0.75, 0.5, 0.42, 0.3, 0.24, 0.18};
    std::vector<double> phase(kModes);
    std::vector<double> env(kModes);
    std::vector<double> decayK(kModes);
    for (int k = 0; k < kModes; ++k) {
        // Phases stay within the first tenth of a turn, so the modes rise nearly together and
        // reinforce each other at the strike.
        phase[static_cast<std::size_t>(k)] = rnd.uniform() * 0.1;
        // The fundamental keeps level 1 whatever p.modes is; that setting scales only the upper
        // modes.
        env[static_cast<std::size_t>(k)] = k == 0 ? 1.0 : levels[k] * p.modes;
        // Higher modes die sooner: the seventh gets headDecay / 5.2.
        decayK[static_cast<std::size_t>(k)] = decayFactor(p.headDecay / (1.0 + 0.7 * k), rate);
    }
    Svf wireHigh;
    wireHigh.setup(p.wireLowHz, 0.6, rate);
    // The wires buzz brightest while the stick's blow still shakes them and
    // darken as they settle against the head; a soft stroke rattles them as
    // brightly.
    const double wireTop = p.wireHighHz * (0.85 + 0.15 * hard);
    Svf wireLow;
    wireLow.setup(wireTop, 0.6, rate);
    // A second filter with the same settings, run in series for a steeper cut. Both must be
    // retuned together in the loop.
    Svf wireLow2;
    wireLow2.setup(wireTop, 0.6, rate);
    const double wireDarkK = expOf(-1.0 / (0.035 * rate));
    double wireDarkEnv = 1.0;
    Svf stickFilter;
    stickFilter.setup(p.stickHz * (0.65 + 0.35 * hard), 0.8, rate);

    const double bendK = expOf(-1.0 / (0.006 * rate));
    const double wireFastK = decayFactor(p.wireDecay * 0.25, rate);
    const double wireK = decayFactor(p.wireDecay, rate);
    const double stickK = decayFactor(0.008, rate);
    // A positive swish replaces the normal rise time and also squares the ramp in the loop, which
    // gives a slow, brushed onset.
    const std::size_t rise = framesFor(p.swish > 0.0 ? p.swish : p.rise, rate) + 1;
    const double bend = p.bend * (0.4 + 0.6 * hard);
    const double stick = p.stick * hard;
    // The wires answer softer strokes with relatively more buzz.
    const double wires = p.wires * (1.15 - 0.15 * hard);

    double bendEnv = 1.0;
    double fastEnv = 1.0;
    double slowEnv = 1.0;
    double stickEnv = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = 1.0 + bend * bendEnv;
        bendEnv *= bendK;
        double head = 0.0;
        for (int k = 0; k < kModes; ++k) {
            const std::size_t m = static_cast<std::size_t>(k);
            phase[m] += p.headHz * ratios[k] * f / rate;
            head += sinTurns(phase[m]) * env[m];
            env[m] *= decayK[m];
        }
        const double w = rnd.bipolar();
        if ((i & 31u) == 0) {
            // The cut-off falls from wireTop towards wireDark times wireTop: 0.4 ends at 40
            // percent of it, and 1 keeps the wires equally bright throughout.
            const double hz = wireTop * (p.wireDark + (1.0 - p.wireDark) * wireDarkEnv);
            wireLow.setup(hz, 0.6, rate);
            wireLow2.setup(hz, 0.6, rate);
        }
        wireDarkEnv *= wireDarkK;
        const double buzz = wireLow2.low(wireLow.low(wireHigh.high(w)));
        double x = head + buzz * wires * (fastEnv * 0.6 + slowEnv * 0.4) * 2.5;
        x += stickFilter.band(w) * stickEnv * stick * 3.0;
        fastEnv *= wireFastK;
        slowEnv *= wireK;
        stickEnv *= stickK;
        if (i < rise) {
            const double r = static_cast<double>(i) / rise;
            x *= p.swish > 0.0 ? r * r : r;
        }
        s.left[i] = saturate(x * hard * 0.5, p.drive);
    }
    return s;
}

// Many random sine modes and high-passed noise pass two low cuts and a brightness filter, after
// which an optional chick is added. The modes sit in parallel arrays of oscillators, levels and
// decay factors that must keep the same order and length.
Sound metalHat(const MetalHatParams& p, int rate, uint32_t seed) {
    const std::size_t n = framesFor(p.length, rate);
    Sound s(rate, n, false);
    Random rnd(seed);
    const double hard = clampTo(p.strength, 0.05, 1.0);

    std::vector<Partial> modes;
    std::vector<double> env;
    std::vector<double> decayK;
    const double span = lnOf(p.highHz / p.lowHz);
    for (int k = 0; k < p.partials; ++k) {
        const double u = rnd.uniform();
        const double hz = p.lowHz * expOf(u * span);
        modes.emplace_back(hz, rnd.uniform(), rate);
        // Upper modes carry the sizzle but fall sooner. A soft stroke with
        // the tip sets the plate's low modes going less, not its sizzle.
        double level =
            (0.5 + 0.5 * rnd.uniform()) * (0.3 + 0.7 * u) * (1.0 - (1.0 - hard) * 0.5 * (1.0 - u));
        // Lifts only the modes below 2000 Hz: a midBoost of 0.5 makes them 1.5 times as strong.
        if (hz < 2000.0) {
            level *= 1.0 + p.midBoost;
        }
        env.push_back(level);
        // The lowest modes ring for up to 1.1 times p.decay, the highest for only 0.6 of it.
        decayK.push_back(decayFactor(p.decay * (1.1 - 0.5 * u), rate));
    }
    Svf cut1;
    cut1.setup(p.lowCutHz, 0.7, rate);
    Svf cut2;
    cut2.setup(p.lowCutHz, 0.7, rate);
    Svf bright;
    bright.setup(p.brightHz * (0.92 + 0.08 * hard), 0.6, rate);
    Svf hiss;
    hiss.setup(6000.0, 0.5, rate);
    Svf chickFilter;
    chickFilter.setup(p.chickHz, 1.2, rate);
    Svf clapFilter;
    clapFilter.setup(900.0, 1.0, rate);

    const double noiseK = decayFactor(p.decay * 0.8, rate);
    const double chickK = decayFactor(0.06, rate);
    const std::size_t rise = framesFor(p.attack, rate) + 1;
    // Keeps the level steady whatever the number of modes, and avoids dividing by zero when there
    // are none.
    const double modeScale = 3.0 / static_cast<double>(p.partials > 0 ? p.partials : 1);
    double noiseEnv = 1.0;
    double chickEnv = 1.0;
    // Seeded separately, so the wavering takes no draws from rnd and leaves the noise sequence
    // alone.
    Wavers wavers(seed * 31u + 7u, rate);
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0.0;
        wavers.next();
        for (std::size_t k = 0; k < modes.size(); ++k) {
            x += modes[k].next() * env[k] * wavers.of(k, p.shimmer);
            env[k] *= decayK[k];
        }
        x *= modeScale;
        const double w = rnd.bipolar();
        x += (hiss.high(w) * 0.8 + w * 0.2) * noiseEnv * p.noise;
        x = bright.low(cut2.high(cut1.high(x)));
        if (p.chick > 0.0) {
            // Added after the low cuts, which could otherwise thin out its lower bands.
            x += (chickFilter.band(w) * 4.0 + clapFilter.band(w)) * chickEnv * p.chick;
            chickEnv *= chickK;
        }
        noiseEnv *= noiseK;
        if (i < rise) {
            x *= static_cast<double>(i) / rise;
        }
        s.left[i] = x * hard;
    }
    return s;
}

} // namespace kitgen
