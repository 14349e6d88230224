/*
 * Edits sounds held as one or two channels of samples: mixing, widening, repitching, levelling,
 * trimming, fading, filtering and gating. Channel conversions, panning, spreading and repitching
 * return a new sound, while the other operations change theirs in place. Times in seconds become
 * frame counts through the sound's rate, so that must be set beforehand. Level decisions look at
 * both channels together and apply one gain to both, which keeps the stereo image steady and the
 * channels equally long.
 */
#include "Sound.h"

#include "Random.h"
#include "Svf.h"
#include "SynthMath.h"

namespace kitgen {

// Grows dst with silence when src reaches past its end. Frames are added one to one without rate
// conversion, and a mono source goes equally to both sides of a stereo dst.
void mixInto(Sound& dst, const Sound& src, double gain, std::size_t offset) {
    const std::size_t need = offset + src.frames();
    if (dst.left.size() < need) {
        dst.left.resize(need, 0.0);
        if (dst.stereo()) {
            dst.right.resize(need, 0.0);
        }
    }
    for (std::size_t i = 0; i < src.frames(); ++i) {
        dst.left[offset + i] += src.left[i] * gain;
        if (dst.stereo()) {
            const double r = src.stereo() ? src.right[i] : src.left[i];
            dst.right[offset + i] += r * gain;
        }
    }
}

Sound toStereo(const Sound& mono) {
    Sound s = mono;
    if (!s.stereo()) {
        s.right = s.left;
    }
    return s;
}

Sound toMono(const Sound& s) {
    Sound m;
    m.rate = s.rate;
    m.left = s.left;
    if (s.stereo()) {
        for (std::size_t i = 0; i < m.left.size(); ++i) {
            m.left[i] = 0.5 * (s.left[i] + s.right[i]);
        }
    }
    return m;
}

// Acts as a balance control for pan in -1..1: the near side keeps full level and only the far side
// drops. A pan of 0.25 gives left 0.75 and right 1.
Sound panned(const Sound& mono, double pan) {
    Sound s = toStereo(mono);
    const double l = pan > 0.0 ? 1.0 - pan : 1.0;
    const double r = pan < 0.0 ? 1.0 + pan : 1.0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        s.left[i] *= l;
        s.right[i] *= r;
    }
    return s;
}

// Builds a diffused copy of the left channel and adds it to one side and subtracts it from the
// other. The copy cancels when both sides are summed, so toMono() gets the original back, apart
// from rounding.
Sound spread(const Sound& mono, double width, uint32_t seed) {
    Sound s = toStereo(mono);
    const std::size_t n = mono.frames();
    // Three all-passes of 0.3 to 2.5 ms in a row diffuse without colouring.
    std::vector<double> side = mono.left;
    Random rnd(seed);
    for (int stage = 0; stage < 3; ++stage) {
        const double ms = 0.3 + (0.6 + 0.5 * stage) * rnd.uniform() + 0.3 * stage;
        // The added 1 keeps the delay at one frame or more, so out[i - delay] has already been
        // computed when it is read.
        const std::size_t delay = static_cast<std::size_t>(ms * 0.001 * mono.rate) + 1;
        const double g = 0.6;
        std::vector<double> out(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double back = i >= delay ? out[i - delay] : 0.0;
            const double in = i >= delay ? side[i - delay] : 0.0;
            out[i] = -g * side[i] + in + g * back;
        }
        side.swap(out);
    }
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = mono.left[i] + width * side[i];
        s.right[i] = mono.left[i] - width * side[i];
    }
    return s;
}

namespace {

// Interpolates between x[i] and x[i + 1] using one more neighbour on each side, with silence
// beyond the ends. The position must not be negative, since the cast truncates toward zero. On a
// whole position the result is the sample itself; halfway through 0, 1, 1, 0 it is 1.125, so peaks
// can grow slightly.
double cubicAt(const std::vector<double>& x, double at) {
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at);
    const double t = at - static_cast<double>(i);
    auto v = [&](std::ptrdiff_t k) {
        return k >= 0 && k < static_cast<std::ptrdiff_t>(x.size()) ? x[static_cast<std::size_t>(k)]
                                                                   : 0.0;
    };
    const double a = v(i - 1), b = v(i), c = v(i + 1), d = v(i + 2);
    // Catmull-Rom
    return b +
           0.5 * t * (c - a + t * (2.0 * a - 5.0 * b + 4.0 * c - d + t * (3.0 * (b - c) + d - a)));
}

} // namespace

// Reads the input in steps of ratio, which must be above zero, and leaves the rate alone. Ratio 2
// turns 48000 frames into 24000, an octave higher.
Sound repitched(const Sound& s, double ratio) {
    const std::size_t n = static_cast<std::size_t>(static_cast<double>(s.frames()) / ratio);
    Sound out(s.rate, n, s.stereo());
    for (std::size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(i) * ratio;
        out.left[i] = cubicAt(s.left, at);
        if (s.stereo()) {
            out.right[i] = cubicAt(s.right, at);
        }
    }
    return out;
}

void applyGain(Sound& s, double gain) {
    for (double& x : s.left) {
        x *= gain;
    }
    for (double& x : s.right) {
        x *= gain;
    }
}

double peakOf(const Sound& s) {
    double peak = 0.0;
    for (double x : s.left) {
        peak = x > peak ? x : (-x > peak ? -x : peak);
    }
    for (double x : s.right) {
        peak = x > peak ? x : (-x > peak ? -x : peak);
    }
    return peak;
}

void levelAndTrim(Sound& s, double peakDb, double floorDb) {
    const double peak = peakOf(s);
    // Silence has no peak to scale by, so it is left as it is, neither levelled nor trimmed.
    if (peak <= 0.0) {
        return;
    }
    applyGain(s, dbToGain(peakDb) / peak);
    // The floor is relative to the new peak: with peakDb -6 and floorDb -60 the trim threshold
    // lies at -66 dB.
    trimBelow(s, dbToGain(peakDb + floorDb));
}

void trimBelow(Sound& s, double floor) {
    // A pad must sound at once: drop silence before the first audible sample.
    std::size_t first = 0;
    // Both channels must be quiet before a frame is dropped, and both lose the same number, so
    // they stay aligned.
    while (first < s.frames() && s.left[first] <= floor && -s.left[first] <= floor &&
           (!s.stereo() || (s.right[first] <= floor && -s.right[first] <= floor))) {
        ++first;
    }
    if (first > 0) {
        s.left.erase(s.left.begin(), s.left.begin() + static_cast<std::ptrdiff_t>(first));
        if (s.stereo()) {
            s.right.erase(s.right.begin(), s.right.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }

    // Keep the tail until it stays below the floor for good.
    std::size_t last = 0;
    // Scans to the end instead of stopping at the first quiet sample, as zero crossings and short
    // dips would otherwise cut the tail early.
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double l = s.left[i] < 0 ? -s.left[i] : s.left[i];
        const double r = s.stereo() ? (s.right[i] < 0 ? -s.right[i] : s.right[i]) : 0.0;
        if (l > floor || r > floor) {
            last = i;
        }
    }
    std::size_t fade = static_cast<std::size_t>(s.rate / 200); // 5 ms
    // At 44100 Hz the fade is 220 frames: if frame 10000 is the last loud one, the sound ends
    // after 10220 frames and the ramp starts at that frame. Where the sound ends sooner, the ramp
    // reaches back into the louder part.
    std::size_t length = last + fade;
    if (length > s.frames()) {
        length = s.frames();
    }
    s.left.resize(length);
    if (s.stereo()) {
        s.right.resize(length);
    }
    // Keeps length - 1 - i from wrapping below zero. A sound entirely under the floor is empty
    // here, and nothing is faded.
    if (fade > length) {
        fade = length;
    }
    for (std::size_t i = 0; i < fade; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(fade);
        s.left[length - 1 - i] *= g;
        if (s.stereo()) {
            s.right[length - 1 - i] *= g;
        }
    }
}

void fadeIn(Sound& s) {
    // About half a millisecond, 23 frames at 44100 Hz: enough to start from zero without softening
    // the attack much.
    const std::size_t n = static_cast<std::size_t>(s.rate / 2000) + 1;
    for (std::size_t i = 0; i < n && i < s.frames(); ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(n);
        s.left[i] *= g * g;
        if (s.stereo()) {
            s.right[i] *= g * g;
        }
    }
}

void limitLength(Sound& s, double maxSec, double fadeSec) {
    const std::size_t n = static_cast<std::size_t>(maxSec * s.rate);
    if (s.frames() <= n) {
        return;
    }
    s.left.resize(n);
    if (s.stereo()) {
        s.right.resize(n);
    }
    const std::size_t fade = static_cast<std::size_t>(fadeSec * s.rate);
    // The squared ramp runs backwards from the cut, so the final frame is zero. The test against n
    // covers a fade longer than the kept sound.
    for (std::size_t i = 0; i < fade && i < n; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(fade);
        s.left[n - 1 - i] *= g * g;
        if (s.stereo()) {
            s.right[n - 1 - i] *= g * g;
        }
    }
}

void fadeOut(Sound& s, double fadeSec) {
    const std::size_t n = s.frames();
    std::size_t fade = static_cast<std::size_t>(fadeSec * s.rate);
    // At most the last quarter is faded, so a short hit keeps its body: 0.3 s asked of a 0.4 s
    // sound becomes 0.1 s.
    if (fade > n / 4) {
        fade = n / 4;
    }
    for (std::size_t i = 0; i < fade; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(fade);
        s.left[n - 1 - i] *= g * g;
        if (s.stereo()) {
            s.right[n - 1 - i] *= g * g;
        }
    }
}

// Lowers the peaks so that the loudest sample ends reductionDb below its old level; no make-up
// gain follows.
void limitPeaks(Sound& s, double reductionDb, double releaseSec) {
    const double peak = peakOf(s);
    if (peak <= 0.0 || reductionDb <= 0.0) {
        return;
    }
    const double threshold = peak * dbToGain(-reductionDb);
    const double releaseK = expOf(-1.0 / (releaseSec * s.rate));
    double env = 0.0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        double level = s.left[i] < 0 ? -s.left[i] : s.left[i];
        if (s.stereo()) {
            const double r = s.right[i] < 0 ? -s.right[i] : s.right[i];
            level = r > level ? r : level;
        }
        // The envelope jumps up at once and decays exponentially, so it is never below the current
        // level and no output passes the threshold. With threshold 0.5 and envelope 0.8, a sample
        // of 0.4 becomes 0.25.
        env = level > env ? level : env * releaseK;
        const double gain = env > threshold ? threshold / env : 1.0;
        s.left[i] *= gain;
        if (s.stereo()) {
            s.right[i] *= gain;
        }
    }
}

void removeDc(Sound& s) {
    // 10 Hz lies below hearing, so the offset goes while the lowest drum tones stay nearly
    // untouched.
    highpass(s, 10.0);
}

void drive(Sound& s, double amount) {
    for (double& x : s.left) {
        x = saturate(x, amount);
    }
    for (double& x : s.right) {
        x = saturate(x, amount);
    }
}

namespace {
void filterChannel(std::vector<double>& ch, double hz, double q, int rate, bool high) {
    // A new filter for each channel keeps the left channel's state out of the right one.
    Svf f;
    f.setup(hz, q, rate);
    for (double& x : ch) {
        const Svf::Output o = f.process(x);
        x = high ? o.high : o.low;
    }
}
} // namespace

void lowpass(Sound& s, double cutoffHz, double q) {
    filterChannel(s.left, cutoffHz, q, s.rate, false);
    if (s.stereo()) {
        filterChannel(s.right, cutoffHz, q, s.rate, false);
    }
}

void highpass(Sound& s, double cutoffHz, double q) {
    filterChannel(s.left, cutoffHz, q, s.rate, true);
    if (s.stereo()) {
        filterChannel(s.right, cutoffHz, q, s.rate, true);
    }
}

void gate(Sound& s, double holdSec, double releaseSec) {
    // A real gate sees the reverb fade a little while it is open.
    for (std::size_t i = 0; i < s.frames() && i < static_cast<std::size_t>(holdSec * s.rate); ++i) {
        // The gain sinks from 1 towards 0.65 during the hold, and the release below starts at
        // 0.65, so the two join without a step.
        const double g = 1.0 - 0.35 * static_cast<double>(i) / (holdSec * s.rate);
        s.left[i] *= g;
        if (s.stereo()) {
            s.right[i] *= g;
        }
    }
    const std::size_t hold = static_cast<std::size_t>(holdSec * s.rate);
    // The added frame avoids a division by zero when the release time is zero.
    const std::size_t release = static_cast<std::size_t>(releaseSec * s.rate) + 1;
    std::size_t end = hold + release;
    if (end > s.frames()) {
        end = s.frames();
    }
    for (std::size_t i = hold; i < s.frames(); ++i) {
        double g = 0.0;
        if (i < end) {
            const double t = static_cast<double>(i - hold) / static_cast<double>(release);
            // Halfway through the release the gain is 0.65 * 0.25, about 0.16. Frames from end
            // onward are silenced and then cut off by the resize.
            g = 0.65 * (1.0 - t) * (1.0 - t);
        }
        s.left[i] *= g;
        if (s.stereo()) {
            s.right[i] *= g;
        }
    }
    s.left.resize(end);
    if (s.stereo()) {
        s.right.resize(end);
    }
}

// Only lengthens, adding silence; a sound that is already long enough stays unchanged.
void padTo(Sound& s, double seconds) {
    const std::size_t n = static_cast<std::size_t>(seconds * s.rate);
    if (n > s.frames()) {
        s.left.resize(n, 0.0);
        if (s.stereo()) {
            s.right.resize(n, 0.0);
        }
    }
}

} // namespace kitgen
