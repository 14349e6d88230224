/*
 * Writes short drum patterns as MIDI bytes, reads rendered stereo audio back in, and reduces each
 * hit to loudness, balance, onset and brightness so that two renderings can be compared within
 * tolerances. The functions share no state: the samples loaded by readStereo feed measure and
 * correlation, and a pair of measure results feeds expectPlaysAlike. The FFT, decibel and
 * byte-writing helpers stay private to this file.
 */
#include "OracleMeasures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace oracle {

namespace {

// The floor of 1e-20 turns silence into -200 dB instead of minus infinity, so differences between
// channels stay finite.
double decibels(double energy) {
    return 10.0 * std::log10(std::max(energy, 1e-20));
}

// In-place radix-2 transform; the length must be a power of two, as the 4096 used by measure is.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // j counts in bit-reversed order by carrying from the top bit down: for n = 8, i = 1, 2, 3
    // gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Most significant byte first, as MIDI requires: 500000 in three bytes becomes 07 A1 20.
void putBig(std::string& s, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// MIDI variable-length number: seven bits per byte, with the high bit set on all but the last. 480
// becomes 83 60, and 0 still yields one byte.
void putDelta(std::string& s, uint32_t ticks) {
    std::string bytes(1, static_cast<char>(ticks & 0x7F));
    while ((ticks >>= 7) != 0)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
    s += bytes;
}

} // namespace

// Samples are appended, so out should arrive empty. On failure it is left untouched.
bool readStereo(const std::string& path, int rate, Stereo* out) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 2 || info.samplerate != rate) {
        if (file != nullptr)
            sf_close(file);
        return false;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    // Only the frames actually read are copied, since got may fall short of the header's count.
    for (sf_count_t f = 0; f < got; ++f) {
        out->left.push_back(frames[2 * f]);
        out->right.push_back(frames[2 * f + 1]);
    }
    return true;
}

HitMeasure measure(const Stereo& audio, size_t start, size_t frames, int rate) {
    HitMeasure m;
    const size_t end = std::min(audio.left.size(), start + frames);
    if (start >= end)
        return m;
    float peak = 0.0f;
    for (size_t f = start; f < end; ++f)
        peak = std::max({peak, std::fabs(audio.left[f]), std::fabs(audio.right[f])});
    // A peak under 0.0001 of full scale, about -80 dB, counts as silence and returns the default
    // measure.
    if (peak < 1e-4f)
        return m;
    m.sounds = true;
    size_t onset = start;
    // The onset is the first frame where either channel reaches 1% of the peak, 40 dB below it. It
    // is stored relative to start.
    while (onset < end && std::fabs(audio.left[onset]) < peak * 0.01f &&
           std::fabs(audio.right[onset]) < peak * 0.01f)
        ++onset;
    m.onset = static_cast<int>(onset - start);
    const size_t window = rate / 10;
    double left = 0.0;
    double right = 0.0;
    for (size_t f = onset; f < std::min(end, onset + window); ++f) {
        left += double(audio.left[f]) * audio.left[f];
        right += double(audio.right[f]) * audio.right[f];
    }
    // The divisor is the full tenth of a second even when the audio ends sooner, so missing frames
    // count as silence.
    m.left = decibels(left / window);
    m.right = decibels(right / window);
    m.level = decibels((left + right) / (2.0 * window));
    constexpr size_t kSize = 4096;
    std::vector<std::complex<double>> spectrum(kSize);
    // Past the end of the range the spectrum keeps its zeros, which pads short hits to the full
    // transform size.
    for (size_t i = 0; i < kSize && onset + i < end; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kSize - 1));
        spectrum[i] = hann * (double(audio.left[onset + i]) + audio.right[onset + i]);
    }
    fft(spectrum);
    double weighted = 0.0;
    double total = 0.0;
    // Bin 0 is skipped so a constant offset cannot pull the centroid down. Bin k lies at k * rate
    // / 4096 Hz, so bin 100 at 44100 is about 1077 Hz.
    for (size_t k = 1; k < kSize / 2; ++k) {
        const double magnitude = std::abs(spectrum[k]);
        weighted += magnitude * k * rate / static_cast<double>(kSize);
        total += magnitude;
    }
    m.centroid = total > 0.0 ? weighted / total : 0.0;
    return m;
}

// Normalised by both energies, so a plain gain change leaves the result at 1 and an inverted copy
// gives -1. Silence or an empty range gives 0.
double correlation(const Stereo& a, const Stereo& b, size_t start, size_t frames) {
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    const size_t end = std::min({a.left.size(), b.left.size(), start + frames});
    for (size_t f = start; f < end; ++f) {
        ab += double(a.left[f]) * b.left[f] + double(a.right[f]) * b.right[f];
        aa += double(a.left[f]) * a.left[f] + double(a.right[f]) * a.right[f];
        bb += double(b.left[f]) * b.left[f] + double(b.right[f]) * b.right[f];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// hitTicks is the distance between note starts and must be at least holdTicks, or the unsigned gap
// wraps. With 480 and 120, each note ends after 120 ticks and the next starts 360 later.
std::string drumMidi(const std::vector<DrumHit>& hits, int ticksPerBeat, int microsecondsPerBeat,
                     int hitTicks, int holdTicks) {
    std::string track;
    putDelta(track, 0);
    track += "\xFF\x51\x03";
    putBig(track, static_cast<uint32_t>(microsecondsPerBeat), 3);
    for (size_t h = 0; h < hits.size(); ++h) {
        putDelta(track, static_cast<uint32_t>(h == 0 ? 0 : hitTicks - holdTicks));
        track += "\x99";
        track += static_cast<char>(hits[h].key);
        track += static_cast<char>(hits[h].velocity);
        putDelta(track, static_cast<uint32_t>(holdTicks));
        track += "\x89";
        track += static_cast<char>(hits[h].key);
        track += static_cast<char>(0);
    }
    putDelta(track, 0);
    // Appending a literal stops at its first zero byte, so the event's zero length is added as a
    // separate char.
    track += "\xFF\x2F";
    track += static_cast<char>(0);
    std::string file = "MThd";
    putBig(file, 6, 4);
    putBig(file, 0, 2);
    putBig(file, 1, 2);
    putBig(file, static_cast<uint32_t>(ticksPerBeat), 2);
    file += "MTrk";
    // The chunk header carries the track's byte count, which is why the track is built before the
    // file header.
    putBig(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

// Returns the word after the advice text, up to the next space. Without a following space, the
// huge count makes substr take the rest of the report.
std::string namedVelocity(const std::string& report) {
    const std::string advice = "playing: Velocity ";
    const size_t at = report.find(advice);
    if (at == std::string::npos)
        return "";
    const size_t start = at + advice.size();
    return report.substr(start, report.find(' ', start) - start);
}

std::vector<std::string> renderArguments(const std::string& song, const std::string& module,
                                         const std::string& kit, const std::string& velocity,
                                         const std::string& folder,
                                         const std::string& tailSeconds) {
    return {"render",        song, "--module", module,          "--kit",  kit,        "--param",
            "1=" + velocity, "-o", folder,     "--no-progress", "--tail", tailSeconds};
}

// Takes a copy, so the caller's order survives. The list must not be empty; an even count yields
// the upper middle value, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// level is a decibel difference supplied by the caller, not derived from the two measures. The
// reference centroid is a divisor, so theirs must come from a hit that sounded.
void expectPlaysAlike(const HitMeasure& theirs, const HitMeasure& ours, double level, int rate,
                      const std::string& what) {
    EXPECT_LE(std::fabs(level), 1.5) << what << ": level " << level << " dB";
    // Balance is checked only when the reference itself is centred within 1 dB.
    if (std::fabs(theirs.left - theirs.right) < 1.0) {
        EXPECT_LT(std::fabs(ours.left - ours.right), 3.0)
            << what << ": one-sided, left - right " << ours.left - ours.right << " dB";
    }
    // One millisecond of slack, rounded down to whole frames: 44 at a rate of 44100.
    EXPECT_LE(std::abs(ours.onset - theirs.onset), rate / 1000)
        << what << ": onset " << ours.onset << " frames against " << theirs.onset;
    EXPECT_LE(std::fabs(ours.centroid / theirs.centroid - 1.0), 0.10)
        << what << ": centroid " << ours.centroid << " Hz against " << theirs.centroid;
}

} // namespace oracle
