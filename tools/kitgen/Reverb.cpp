/*
 * Adds a stereo reverb tail to a mono or stereo sound. Both input channels are summed into one
 * feed, which runs through parallel combs and then serial allpasses, with a separate set of delays
 * for each side. The sides differ only in delay length, and that alone makes the tail wide. All
 * delay state is local to one call, so sounds do not leak into each other.
 */
#include "Reverb.h"

#include <vector>

namespace kitgen {

namespace {

// Delay lengths in samples at 44.1 kHz; scaled converts them to the sound's rate.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassTuning[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;

class Comb {
  public:
    explicit Comb(int length) : buffer(static_cast<std::size_t>(length), 0.0) {}
    double process(double in, double feedback, double damping) {
        const double out = buffer[pos];
        // A one-pole lowpass inside the loop: every round trip loses more highs, so the tail
        // darkens as it decays. The output is read before this filter, so the first echo is
        // undamped.
        store = out * (1.0 - damping) + store * damping;
        buffer[pos] = in + store * feedback;
        if (++pos == buffer.size()) {
            pos = 0;
        }
        return out;
    }

  private:
    std::vector<double> buffer;
    std::size_t pos = 0;
    double store = 0.0;
};

class Allpass {
  public:
    explicit Allpass(int length) : buffer(static_cast<std::size_t>(length), 0.0) {}
    double process(double in) {
        const double delayed = buffer[pos];
        buffer[pos] = in + delayed * 0.5;
        if (++pos == buffer.size()) {
            pos = 0;
        }
        return delayed - in;
    }

  private:
    std::vector<double> buffer;
    std::size_t pos = 0;
};

int scaled(int samples44k, double scale, int rate) {
    // At 48 kHz and scale 1, 1116 becomes 1214. At least one sample is kept because process reads
    // the buffer before it checks for the wrap.
    const int n = static_cast<int>(samples44k * scale * rate / 44100.0);
    return n < 1 ? 1 : n;
}

} // namespace

Sound reverb(const Sound& in, const ReverbSettings& settings, double tailSec) {
    const std::size_t tail = static_cast<std::size_t>(tailSec * in.rate);
    const std::size_t pre = static_cast<std::size_t>(settings.predelay * in.rate);
    Sound out(in.rate, in.frames() + tail, true);

    std::vector<Comb> combsL;
    std::vector<Comb> combsR;
    std::vector<Allpass> allL;
    std::vector<Allpass> allR;
    for (int t : kCombTuning) {
        combsL.emplace_back(scaled(t, settings.scale, in.rate));
        combsR.emplace_back(scaled(t + kStereoSpread, settings.scale, in.rate));
    }
    for (int t : kAllpassTuning) {
        allL.emplace_back(scaled(t, settings.scale, in.rate));
        allR.emplace_back(scaled(t + kStereoSpread, settings.scale, in.rate));
    }
    // Size 0.7 gives 0.896 and size 1 gives 0.98. The value has to stay below 1 or the combs would
    // never die away.
    const double feedback = 0.7 + 0.28 * settings.size;
    const double damping = settings.damping;
    const double inputGain = 0.015;

    for (std::size_t i = 0; i < out.frames(); ++i) {
        double l = 0.0;
        double r = 0.0;
        if (i < in.frames()) {
            l = in.left[i];
            r = in.stereo() ? in.right[i] : l;
        }
        double feed = 0.0;
        // The first test must come first, since i - pre is unsigned and would wrap. Only the
        // reverb is delayed, not the dry sound.
        if (i >= pre && i - pre < in.frames()) {
            const std::size_t j = i - pre;
            // A mono input counts twice, matching a stereo sound with equal sides.
            feed = (in.left[j] + (in.stereo() ? in.right[j] : in.left[j])) * inputGain;
        }
        double wetL = 0.0;
        double wetR = 0.0;
        for (std::size_t c = 0; c < combsL.size(); ++c) {
            wetL += combsL[c].process(feed, feedback, damping);
            wetR += combsR[c].process(feed, feedback, damping);
        }
        for (std::size_t a = 0; a < allL.size(); ++a) {
            wetL = allL[a].process(wetL);
            wetR = allR[a].process(wetR);
        }
        out.left[i] = l * settings.dry + wetL * settings.wet;
        out.right[i] = r * settings.dry + wetR * settings.wet;
    }
    return out;
}

} // namespace kitgen
