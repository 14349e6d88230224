/*
 * Turns a rendered sound into figures for level, envelope, spectrum and drum character.
 * measureSound runs in a fixed order: the peak gates the rest, the envelope pass yields the onset,
 * and the spectrum pass yields a total power that the search for the fundamental needs.
 * measureCharacter works out its own onset and takes the fundamental as an argument, so
 * measureSound comes first when the strike glide is wanted. Both rest on one windowed transform
 * that adds power into bins the caller has zeroed. Nothing is kept between calls, and the input
 * sound is not changed.
 */
#include "SoundMeasures.h"

#include "SynthMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kitgen {

namespace {

// Both sizes must be powers of two for the transform. At 44100 Hz the first gives bins 10.8 Hz
// wide, the second 2.7 Hz, fine enough to tell low drum pitches apart.
constexpr std::size_t kSpectrumFrames = 4096;
constexpr std::size_t kFundamentalFrames = 16384;

// Built on lnOf rather than std::log10, so that the levels come from the same arithmetic as the
// generator's.
double log10Of(double x) {
    return lnOf(x) / kLn10;
}

// For ratios of power, hence 10 and not 20: half the energy gives -3 dB. The -200 marks an empty
// share and is not a lower limit, since small positive ratios are not clamped here.
double powerToDb(double ratio) {
    return ratio > 0.0 ? 10.0 * log10Of(ratio) : -200.0;
}

// The channels averaged into one.
std::vector<double> monoOf(const Sound& s) {
    // The loop runs over the length of left, so right must hold at least as many samples. Sides of
    // opposite sign cancel here, which is why a sound with a clear peak can still have a silent
    // mono mix.
    std::vector<double> mono = s.left;
    if (s.stereo()) {
        for (std::size_t i = 0; i < mono.size(); ++i) {
            mono[i] = (mono[i] + s.right[i]) * 0.5;
        }
    }
    return mono;
}

// In-place radix-2 transform; size a power of two.
void fft(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t n = re.size();
    // Puts the input in bit-reversed order, which the in-place butterflies below need. j counts
    // upwards with its bits mirrored: the inner loop carries from the top bit down. For n = 8, i =
    // 1 meets j = 4 and i = 3 meets j = 6. Swapping just when i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each pass joins pairs of finished transforms of half the length into transforms of length
    // len, so the lengths must grow from 2 to n.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        std::vector<double> wr(half);
        std::vector<double> wi(half);
        for (std::size_t k = 0; k < half; ++k) {
            // Angles are in turns, not radians: k / len of a full circle, negative for the forward
            // transform.
            const double turns = -static_cast<double>(k) / static_cast<double>(len);
            wr[k] = cosTurns(turns);
            wi[k] = sinTurns(turns);
        }
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const std::size_t a = start + k;
                const std::size_t b = a + half;
                // The product is taken from the old re[b] and im[b] before either is overwritten;
                // b then gets the difference and a the sum.
                const double tr = re[b] * wr[k] - im[b] * wi[k];
                const double ti = re[b] * wi[k] + im[b] * wr[k];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

// Power spectrum of x[from .. from + size) under a Hann window (zeros past
// the end), added to power (size / 2 + 1 bins).
void addWindowPower(const std::vector<double>& x, std::ptrdiff_t from, std::size_t size,
                    std::vector<double>& power) {
    std::vector<double> re(size, 0.0);
    std::vector<double> im(size, 0.0);
    // from may be negative or run past the end. Frames outside x stay zero but keep their place
    // under the window, so the window's shape does not depend on where the sound starts or stops.
    for (std::size_t i = 0; i < size; ++i) {
        const std::ptrdiff_t at = from + static_cast<std::ptrdiff_t>(i);
        if (at < 0 || at >= static_cast<std::ptrdiff_t>(x.size())) {
            continue;
        }
        const double w = 0.5 - 0.5 * cosTurns(static_cast<double>(i) / static_cast<double>(size));
        re[i] = x[static_cast<std::size_t>(at)] * w;
    }
    fft(re, im);
    // The upper half mirrors the lower for real input, so size / 2 + 1 bins are enough. The powers
    // are not scaled for size or window, so they mean something just relative to other bins of the
    // same size, as in the shares and centroids below.
    for (std::size_t k = 0; k <= size / 2; ++k) {
        power[k] += re[k] * re[k] + im[k] * im[k];
    }
}

// A biquad in direct form I.
struct Biquad {
    // The coefficients are already divided by a0, and a1 and a2 are subtracted in process.
    // Building a Biquad from five values leaves the four history values at zero, so assigning one
    // also resets the filter.
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// sinTurns and cosTurns count in turns, so half of f is pi times f in radians. f is a frequency
// over the rate and must stay below 0.5, where the tangent has its pole.
double tanOfPiTimes(double f) {
    return sinTurns(f * 0.5) / cosTurns(f * 0.5);
}

// The two stages of the K weighting (a high shelf for the head, a high-pass
// for the ear's low-frequency loss) for any rate.
void kWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    {
        // The analogue corner is prewarped through the tangent, which lets the same constants
        // serve different sample rates instead of one fixed table of coefficients.
        const double k = tanOfPiTimes(1681.974450955533 / rate);
        const double q = 0.7071752369554196;
        const double vh = dbToGain(3.999843853973347);
        const double vb = expOf(0.4996667741545416 * lnOf(vh));
        const double a0 = 1.0 + k / q + k * k;
        shelf = Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / q + k * k) / a0};
    }
    {
        const double k = tanOfPiTimes(38.13547087602444 / rate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass = Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

// The filters are created anew for each call because they carry history: sharing them would let
// the end of one channel ring into the start of the next.
std::vector<double> weightedSquares(const std::vector<double>& channel, int rate) {
    Biquad shelf{}, highPass{};
    kWeighting(rate, shelf, highPass);
    std::vector<double> out(channel.size());
    for (std::size_t i = 0; i < channel.size(); ++i) {
        const double y = highPass.process(shelf.process(channel[i]));
        out[i] = y * y;
    }
    return out;
}

} // namespace

double gainToDb(double gain) {
    return gain > 0.0 ? 20.0 * log10Of(gain) : -200.0;
}

double loudnessOf(const Sound& s) {
    if (s.frames() == 0 || s.rate <= 0) {
        return -200.0;
    }
    // Each side is filtered and squared before the sum, so sides of opposite sign add up here
    // instead of cancelling as they would in a mono mix. Two equal sides read 3 dB above one.
    std::vector<double> power = weightedSquares(s.left, s.rate);
    if (s.stereo()) {
        const std::vector<double> right = weightedSquares(s.right, s.rate);
        for (std::size_t i = 0; i < power.size(); ++i) {
            power[i] += right[i];
        }
    }
    // At 44100 Hz the window is 17640 frames and the hop 441, so the loudest window is searched in
    // steps of 10 ms.
    const std::size_t window = static_cast<std::size_t>(s.rate) * 2 / 5;
    const std::size_t hop = static_cast<std::size_t>(s.rate) / 100;
    // Running sum over the window, read every hop.
    double best = 0.0;
    double sum = 0.0;
    // Once i reaches window, each step adds the newest frame and drops the one that is window
    // frames older, so sum covers exactly window frames. The extra read at the last frame catches
    // a short sound at its full energy, even when its end falls between hops.
    for (std::size_t i = 0; i < power.size() + window; ++i) {
        if (i < power.size()) {
            sum += power[i];
        }
        if (i >= window && i - window < power.size()) {
            sum -= power[i - window];
        }
        if (i % hop == 0 || i + 1 == power.size()) {
            best = sum > best ? sum : best;
        }
    }
    // Divides by the whole window even when the sound is shorter. A steady tone of 0.1 s fills a
    // quarter of it and so reads about 6 dB below the same tone held for 0.4 s.
    const double meanSquare = best / static_cast<double>(window);
    return meanSquare > 0.0 ? -0.691 + powerToDb(meanSquare) : -200.0;
}

namespace {

// Attack and decays from the larger side's magnitude; returns the onset.
std::size_t measureEnvelope(const Sound& s, double peak, SoundMeasures& m) {
    // peak must be above zero and be the peak of the larger side, the same quantity that magnitude
    // holds; otherwise the two threshold searches below would not find their frames.
    const std::size_t n = s.frames();
    const double rate = s.rate;
    std::vector<double> magnitude(n);
    for (std::size_t i = 0; i < n; ++i) {
        double a = s.left[i] < 0 ? -s.left[i] : s.left[i];
        if (s.stereo()) {
            const double r = s.right[i] < 0 ? -s.right[i] : s.right[i];
            a = r > a ? r : a;
        }
        magnitude[i] = a;
    }
    std::size_t onset = 0;
    while (onset < n && magnitude[onset] < peak * 0.1) {
        ++onset;
    }
    // The search goes on from the onset, so top is never before it. If the onset frame already
    // stands at 90 % of the peak, the attack is 0.
    std::size_t top = onset;
    while (top < n && magnitude[top] < peak * 0.9) {
        ++top;
    }
    m.attack = static_cast<double>(top - onset) / rate;

    // Blocks of 5 ms, 220 frames at 44100 Hz. Frames left over after the last full block are not
    // part of the envelope.
    const std::size_t block = static_cast<std::size_t>(rate / 200.0);
    std::vector<double> rms;
    double rmsMax = 0.0;
    for (std::size_t b = 0; b + block <= n; b += block) {
        double sum = 0.0;
        for (std::size_t i = b; i < b + block; ++i) {
            sum += magnitude[i] * magnitude[i];
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(block)));
        rmsMax = rms.back() > rmsMax ? rms.back() : rmsMax;
    }
    // Finds the end of the last block at or above the threshold, so a dip followed by a louder
    // passage does not end the decay early. If block 39 is the last one above, with 220 frames to
    // a block and the onset at frame 100, the end is 40 * 220 = 8800 and the result 8700 / 44100,
    // about 0.197 s.
    auto lastAbove = [&](double db) {
        const double threshold = rmsMax * dbToGain(-db);
        std::size_t end = n; // the sample's length when it never falls that far
        if (!rms.empty() && rms.back() < threshold) {
            end = 0;
            for (std::size_t b = 0; b < rms.size(); ++b) {
                end = rms[b] >= threshold ? (b + 1) * block : end;
            }
        }
        // The last loud block can end before the onset, and the unsigned subtraction would then
        // wrap round, hence the test.
        return end > onset ? static_cast<double>(end - onset) / rate : 0.0;
    };
    m.decay20 = lastAbove(20.0);
    m.decay60 = lastAbove(60.0);
    return onset;
}

// Centroid, roll-offs, band shares and flatness; returns the total power.
double measureSpectrum(const std::vector<double>& mono, double rate, SoundMeasures& m) {
    std::vector<double> power(kSpectrumFrames / 2 + 1, 0.0);
    // The windows start half a window early, so that every frame, the
    // strike too, weighs the same in the sum.
    const std::ptrdiff_t hop = kSpectrumFrames / 2;
    // from has to be signed to start below zero. In the first window frame 0 sits at the centre,
    // where the weight is 1; a first window starting at 0 would give that frame weight 0.
    for (std::ptrdiff_t from = -hop; from < static_cast<std::ptrdiff_t>(mono.size()); from += hop) {
        addWindowPower(mono, from, kSpectrumFrames, power);
    }
    const double binHz = rate / static_cast<double>(kSpectrumFrames);
    double total = 0.0;
    double weighted = 0.0;
    double below150 = 0.0, body = 0.0, mid = 0.0, above1k = 0.0;
    // Bin 0 is left out, so a constant offset adds nothing to the total or the shares. The bands
    // are not a partition: 1 to 2 kHz counts in both mid and above1k, so the shares need not add
    // up to one. At 44100 Hz below150 takes bins 1 to 13.
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        total += power[k];
        weighted += power[k] * f;
        below150 += f < 150.0 ? power[k] : 0.0;
        body += (f >= 150.0 && f < 500.0) ? power[k] : 0.0;
        mid += (f >= 500.0 && f < 2000.0) ? power[k] : 0.0;
        above1k += f >= 1000.0 ? power[k] : 0.0;
    }
    if (total <= 0.0) {
        return total;
    }
    m.centroidHz = weighted / total;
    m.below150Db = powerToDb(below150 / total);
    m.body150to500Db = powerToDb(body / total);
    m.mid500to2kDb = powerToDb(mid / total);
    m.above1kDb = powerToDb(above1k / total);
    double running = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        running += power[k];
        const double f = static_cast<double>(k) * binHz;
        // Zero means not found yet, which works because bin 1 already lies above 0 Hz. The 50 %
        // mark is passed no later than the 90 % mark, so the break cannot skip it.
        if (m.rolloff50Hz == 0.0 && running >= total * 0.5) {
            m.rolloff50Hz = f;
        }
        if (running >= total * 0.9) {
            m.rolloff90Hz = f;
            break;
        }
    }
    double logSum = 0.0;
    double linSum = 0.0;
    int bins = 0;
    // A tiny part of the total added to each bin keeps the logarithm finite for empty bins. It
    // goes into both means, so an even spectrum still gives a flatness of 1.
    const double floor = total * 1e-14;
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f >= 20.0 && f <= 20000.0) {
            logSum += lnOf(power[k] + floor);
            linSum += power[k] + floor;
            ++bins;
        }
    }
    if (bins > 0 && linSum > 0.0) {
        m.flatness = expOf(logSum / bins) / (linSum / bins);
    }
    return total;
}

// The strongest frequency from 30 to 500 Hz in one long window from 10 ms
// after the onset; floor keeps silent bins out of the logarithm.
double fundamentalOf(const std::vector<double>& mono, std::size_t onset, double rate,
                     double floor) {
    // One window of 16384 frames, about 0.37 s at 44100 Hz. The Hann shape favours its middle, so
    // the result reflects the ringing drum rather than the strike.
    std::vector<double> spectrum(kFundamentalFrames / 2 + 1, 0.0);
    addWindowPower(mono,
                   static_cast<std::ptrdiff_t>(onset + static_cast<std::size_t>(rate / 100.0)),
                   kFundamentalFrames, spectrum);
    const double fineHz = rate / static_cast<double>(kFundamentalFrames);
    std::size_t best = 0;
    // The bounds keep best - 1 and best + 1 inside the spectrum for the interpolation and keep
    // best - 1 off the constant bin. best == 0 doubles as the mark for no candidate yet.
    for (std::size_t k = 2; k + 1 < spectrum.size(); ++k) {
        const double f = static_cast<double>(k) * fineHz;
        if (f >= 30.0 && f <= 500.0 && (best == 0 || spectrum[k] > spectrum[best])) {
            best = k;
        }
    }
    // A sound that ends before this window starts leaves the spectrum at zero, and 0 then stands
    // for no fundamental.
    if (best == 0 || spectrum[best] <= 0.0) {
        return 0.0;
    }
    // Parabolic interpolation on the log power.
    const double a = lnOf(spectrum[best - 1] + floor);
    const double b = lnOf(spectrum[best] + floor);
    const double c = lnOf(spectrum[best + 1] + floor);
    // d is negative when the three points bend downwards like a peak; otherwise the bin itself is
    // used. With logs 2, 4 and 3, d is -3 and the offset 0.5 * (2 - 3) / -3 = 0.17 bins towards
    // the stronger neighbour.
    const double d = a - 2.0 * b + c;
    const double offset = d < 0.0 ? 0.5 * (a - c) / d : 0.0;
    return (static_cast<double>(best) + offset) * fineHz;
}

} // namespace

SoundMeasures measureSound(const Sound& s) {
    SoundMeasures m;
    const std::size_t n = s.frames();
    if (n == 0 || s.rate <= 0) {
        return m;
    }
    m.seconds = static_cast<double>(n) / s.rate;
    const double peak = peakOf(s);
    m.peakDb = gainToDb(peak);
    double first = s.left[0] < 0 ? -s.left[0] : s.left[0];
    if (s.stereo()) {
        const double r = s.right[0] < 0 ? -s.right[0] : s.right[0];
        first = r > first ? r : first;
    }
    m.firstFrameDb = gainToDb(first);
    // Level figures are set before the return for silence, so a silent sound still reports its
    // length while envelope and spectrum keep their defaults.
    m.loudness = loudnessOf(s);
    if (peak <= 0.0) {
        return m;
    }
    const std::size_t onset = measureEnvelope(s, peak, m);
    const std::vector<double> mono = monoOf(s);
    const double total = measureSpectrum(mono, s.rate, m);
    if (total > 0.0) {
        m.fundamentalHz = fundamentalOf(mono, onset, s.rate, total * 1e-14);
    }
    return m;
}

namespace {

constexpr std::size_t kLineFrames = 8192;
constexpr std::size_t kSegmentFrames = 2048;
constexpr double kStrikeSeconds = 0.046;
constexpr double kTailFloor = 0.01; // -40 dB

// peak should be that of the mono mix itself. Against the stereo peak, sides of 1.0 and -0.9 mix
// to 0.05 and would be passed over as not yet begun. A peak of 0 gives onset 0.
std::size_t onsetOf(const std::vector<double>& mono, double peak) {
    std::size_t onset = 0;
    while (onset < mono.size() && std::fabs(mono[onset]) < peak * 0.1) {
        ++onset;
    }
    return onset;
}

// Power spectrum of frames [from, to) of x in half-overlapping windows.
std::vector<double> segmentPower(const std::vector<double>& x, std::size_t from, std::size_t to,
                                 std::size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0);
    if (to > x.size()) {
        to = x.size();
    }
    if (from >= to) {
        return power;
    }
    // The segment is copied out so that the windows reaching over its edges see zeros there, not
    // the sound next to it; otherwise the strike would colour the tail. An empty range has already
    // returned a spectrum of zeros, which centroidOf turns into 0.
    const std::vector<double> part(x.begin() + static_cast<std::ptrdiff_t>(from),
                                   x.begin() + static_cast<std::ptrdiff_t>(to));
    const std::ptrdiff_t hop = static_cast<std::ptrdiff_t>(size / 2);
    for (std::ptrdiff_t at = -hop; at < static_cast<std::ptrdiff_t>(part.size()); at += hop) {
        addWindowPower(part, at, size, power);
    }
    return power;
}

double centroidOf(const std::vector<double>& power, double binHz) {
    double total = 0.0;
    double weighted = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        total += power[k];
        weighted += power[k] * static_cast<double>(k) * binHz;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

void measureLines(const std::vector<double>& mono, double rate, CharacterMeasures& m) {
    const std::vector<double> power = segmentPower(mono, 0, mono.size(), kLineFrames);
    const double binHz = rate / static_cast<double>(kLineFrames);
    const std::size_t low = static_cast<std::size_t>(1000.0 / binHz);
    std::size_t high = static_cast<std::size_t>(16000.0 / binHz);
    // Keeps the highest bin plus its neighbours inside the spectrum when the rate is too low to
    // reach 16 kHz.
    if (high + 4 >= power.size()) {
        high = power.size() - 5;
    }
    const std::size_t half = static_cast<std::size_t>(200.0 / binHz);
    std::vector<double> floor(power.size(), 0.0);
    std::vector<double> around;
    double band = 0.0;
    for (std::size_t k = low; k <= high; ++k) {
        band += power[k];
        const std::size_t a = k > half ? k - half : 0;
        const std::size_t b = std::min(power.size() - 1, k + half);
        // nth_element reorders its input, so the neighbourhood is copied afresh for each bin. The
        // median is used because a narrow line hardly moves it, while a mean would rise with the
        // very line being tested.
        around.assign(power.begin() + static_cast<std::ptrdiff_t>(a),
                      power.begin() + static_cast<std::ptrdiff_t>(b + 1));
        std::nth_element(around.begin(),
                         around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2),
                         around.end());
        floor[k] = around[around.size() / 2];
    }
    if (band <= 0.0) {
        return;
    }
    double inLines = 0.0;
    // Starting and stopping three bins inside the band keeps the energy summed for a line within
    // the bins that band was summed from.
    for (std::size_t k = low + 3; k + 3 <= high; ++k) {
        bool peak = power[k] >= floor[k] * 10.0;
        // The centre must be strictly greater than the two bins on either side, so a plateau of
        // equal bins gives no line. The loop stops at the first neighbour that fails.
        for (std::size_t j = k - 2; peak && j <= k + 2; ++j) {
            peak = j == k || power[j] < power[k];
        }
        if (!peak) {
            continue;
        }
        double energy = 0.0;
        for (std::size_t j = k - 3; j <= k + 3; ++j) {
            energy += power[j] > floor[k] ? power[j] - floor[k] : 0.0;
        }
        if (energy >= band * 0.005) {
            inLines += energy;
            ++m.lines;
        }
    }
    m.lineShare = inLines / band;
}

double strongestHz(const std::vector<double>& mono, std::size_t from, std::size_t frames,
                   double rate, double loHz, double hiHz) {
    // The window spans just the given frames and the rest stays zero. For 25 ms at 44100 Hz that
    // is 1102 frames in 16384: the padding gives a finer grid of frequencies, not a sharper
    // resolution. frames must not exceed the size of part.
    std::vector<double> part(kFundamentalFrames, 0.0);
    for (std::size_t i = 0; i < frames && from + i < mono.size(); ++i) {
        const double w = 0.5 - 0.5 * cosTurns(static_cast<double>(i) / static_cast<double>(frames));
        part[i] = mono[from + i] * w;
    }
    std::vector<double> im(kFundamentalFrames, 0.0);
    fft(part, im);
    const double binHz = rate / static_cast<double>(kFundamentalFrames);
    std::size_t best = 0;
    double bestPower = 0.0;
    for (std::size_t k = 2; k + 1 < kFundamentalFrames / 2; ++k) {
        const double f = static_cast<double>(k) * binHz;
        const double p = part[k] * part[k] + im[k] * im[k];
        if (f >= loHz && f <= hiHz && p > bestPower) {
            best = k;
            bestPower = p;
        }
    }
    // Gives the centre of the strongest bin without interpolation, or 0 when no bin in the range
    // holds power.
    return static_cast<double>(best) * binHz;
}

} // namespace

void addSpectrum(const std::vector<double>& x, std::ptrdiff_t from, std::size_t size,
                 std::vector<double>& power) {
    addWindowPower(x, from, size, power);
}

CharacterMeasures measureCharacter(const Sound& s, double fundamentalHz) {
    CharacterMeasures m;
    const std::size_t n = s.frames();
    const double peak = peakOf(s);
    if (n == 0 || s.rate <= 0 || peak <= 0.0) {
        return m;
    }
    const double rate = s.rate;
    const std::vector<double> mono = monoOf(s);
    measureLines(mono, rate, m);

    // The mix gets its own peak because averaging the sides can leave it far below the peak of
    // either one.
    double monoPeak = 0.0;
    for (double x : mono) {
        monoPeak = std::max(monoPeak, std::fabs(x));
    }
    const std::size_t onset = onsetOf(mono, monoPeak);
    const std::size_t block = static_cast<std::size_t>(rate / 200.0);
    std::vector<double> rms;
    double rmsMax = 0.0;
    for (std::size_t b = 0; b + block <= n; b += block) {
        double sum = 0.0;
        for (std::size_t i = b; i < b + block; ++i) {
            const double r = s.stereo() ? s.right[i] : 0.0;
            // Takes the larger side frame by frame, so this envelope is the same as the one behind
            // the decay times.
            sum += std::max(s.left[i] * s.left[i], r * r);
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(block)));
        rmsMax = std::max(rmsMax, rms.back());
    }
    std::size_t loud = 0;
    std::size_t tailEnd = 0;
    for (std::size_t b = 0; b < rms.size(); ++b) {
        // Counts the blocks within 20 dB wherever they stand, so gaps add nothing, whereas tailEnd
        // marks the end of the last block above its floor. Thirty loud blocks of 220 frames give
        // 6600 / 44100, about 0.15 s.
        loud += rms[b] >= rmsMax * 0.1 ? 1 : 0;
        tailEnd = rms[b] >= rmsMax * kTailFloor ? (b + 1) * block : tailEnd;
    }
    m.within20 = static_cast<double>(loud * block) / rate;

    // The tail ends where the envelope sinks 40 dB under its maximum: below
    // that a recording's own noise would set its colour.
    const std::size_t strikeEnd = onset + static_cast<std::size_t>(kStrikeSeconds * rate);
    const double binHz = rate / static_cast<double>(kSegmentFrames);
    const double strike = centroidOf(segmentPower(mono, onset, strikeEnd, kSegmentFrames), binHz);
    const double tail = centroidOf(segmentPower(mono, strikeEnd, tailEnd, kSegmentFrames), binHz);
    // Stays 0 when either part has no spectrum, for example when the envelope has sunk 40 dB
    // before the strike segment ends.
    m.tailToStrike = strike > 0.0 && tail > 0.0 ? tail / strike : 0.0;

    if (fundamentalHz > 0.0) {
        const std::size_t frames = static_cast<std::size_t>(0.025 * rate);
        // Above 1 when the drum starts higher than it rings: 90 Hz in the strike over a
        // fundamental of 60 Hz gives 1.5.
        m.strikeGlide = strongestHz(mono, onset, frames, rate, 30.0, 600.0) / fundamentalHz;
    }

    if (s.stereo()) {
        double mid = 0.0;
        double side = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = (s.left[i] + s.right[i]) * 0.5;
            const double b = (s.left[i] - s.right[i]) * 0.5;
            mid += a * a;
            side += b * b;
        }
        // A sound on one side alone has equal middle and side and gives 1. Exactly opposite sides
        // leave no middle to divide by, and their width is set to 1 as well.
        m.width = mid > 0.0 ? std::sqrt(side / mid) : (side > 0.0 ? 1.0 : 0.0);
    }
    return m;
}

} // namespace kitgen
