#include "SoundFontRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include "GmDrumMap.h"
#include "KitReaders.h"

namespace kitimport {

namespace {

// The synthesizer renders in blocks of 64 frames and starts events at block
// boundaries; every count here is a multiple of it, so each note starts on a
// boundary whatever was rendered before.
constexpr int kBlock = 64;
constexpr int kDrumChannel = 9;
// Frames of each note whose energy gives its level when the layers are
// chosen (93 ms, the attack and the body of a hit).
constexpr int kLevelFrames = 4096;
// A released note this long below the silence level has ended.
constexpr int kQuietFrames = kRenderRate / 2;
constexpr int kMaxThreads = 4;
// The part of a note below its peak kept where the note is that quiet.
constexpr float kQuietNoteRange = 0.01f; // 40 dB
// Two renders whose frames differ by less than half a step of 16 bits are
// the same.
constexpr double kSameFrames = 0.5 / 32768.0;

int blocksOf(double seconds) {
    return static_cast<int>(std::lround(seconds * kRenderRate / kBlock)) * kBlock;
}

// FluidSynth's first error, for the message of a failed load.
thread_local std::string lastSynthError;

void keepError(int level, const char* message, void*) {
    if ((level == FLUID_ERR || level == FLUID_PANIC) && message != nullptr &&
        lastSynthError.empty())
        lastSynthError = message;
}

// One synthesizer with the SoundFont loaded and the preset on the drum
// channel.
class Synth {
  public:
    ~Synth() {
        if (synth_ != nullptr)
            delete_fluid_synth(synth_);
        if (settings_ != nullptr)
            delete_fluid_settings(settings_);
    }

    bool open(const std::string& file, const SoundFontPreset& preset, std::string* error) {
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) {
            *error = "cannot start FluidSynth";
            return false;
        }
        fluid_settings_setnum(settings_, "synth.sample-rate", kRenderRate);
        fluid_settings_setnum(settings_, "synth.gain", 1.0);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        // The whole font loaded, as FluidSynth plays by default: loaded on
        // demand, some samples come out otherwise.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
        synth_ = new_fluid_synth(settings_);
        if (synth_ == nullptr) {
            *error = "cannot start FluidSynth";
            return false;
        }
        lastSynthError.clear();
        const int font = fluid_synth_sfload(synth_, file.c_str(), 1);
        if (font == FLUID_FAILED) {
            *error = "FluidSynth cannot load " + file +
                     (lastSynthError.empty() ? "" : ": " + lastSynthError);
            return false;
        }
        if (fluid_synth_program_select(synth_, kDrumChannel, font, preset.bank, preset.program) !=
            FLUID_OK) {
            *error = "FluidSynth cannot select preset " + std::to_string(preset.bank) + ":" +
                     std::to_string(preset.program) + " of " + file;
            return false;
        }
        return true;
    }

    // One note from its start: `frames` frames, or (frames < 0) until it has
    // ended. Interleaved stereo; the note sounds nothing when the result is
    // empty.
    std::vector<float> note(int key, int velocity, int frames) {
        const int hold = blocksOf(kNoteHoldSeconds);
        const int limit = frames >= 0 ? frames : blocksOf(kLongestNoteSeconds);
        const float silence = static_cast<float>(std::pow(10.0, kSilenceDbfs / 20.0));
        float peak = 0.0f;
        std::vector<float> out;
        float left[kBlock];
        float right[kBlock];
        int64_t lastLoud = -1;
        bool cut = false;
        fluid_synth_noteon(synth_, kDrumChannel, key, velocity);
        for (int at = 0; at < limit; at += kBlock) {
            if (at == hold)
                fluid_synth_noteoff(synth_, kDrumChannel, key);
            fluid_synth_write_float(synth_, kBlock, left, 0, 1, right, 0, 1);
            for (int i = 0; i < kBlock; ++i) {
                out.push_back(left[i]);
                out.push_back(right[i]);
                const float loudness = std::max(std::fabs(left[i]), std::fabs(right[i]));
                peak = std::max(peak, loudness);
                // A note that never rises far above the silence level keeps
                // its first 40 dB below its peak.
                if (loudness >= std::min(silence, peak * kQuietNoteRange))
                    lastLoud = at + i;
            }
            if (frames >= 0 || at < hold)
                continue;
            if (fluid_synth_get_active_voice_count(synth_) == 0 ||
                at + kBlock - (lastLoud + 1) >= kQuietFrames)
                break;
            cut = at + kBlock >= limit;
        }
        fluid_synth_all_sounds_off(synth_, kDrumChannel);
        fluid_synth_write_float(synth_, kBlock, left, 0, 1, right, 0, 1);
        if (frames >= 0)
            return out;
        // Cut after the last frame above the silence level (an even count:
        // the module plays whole pairs of frames). A note that ends on its
        // own ends as the synthesizer ends it; one cut at the length limit
        // is faded out, so that it does not end in a click.
        const int64_t kept =
            std::min<int64_t>((lastLoud + 2) & ~int64_t{1}, static_cast<int64_t>(out.size() / 2));
        out.resize(static_cast<size_t>(kept) * 2);
        const size_t fade =
            cut ? std::min(out.size() / 2, static_cast<size_t>(blocksOf(kFadeSeconds))) : 0;
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            out[out.size() - 2 * (i + 1)] *= g;
            out[out.size() - 2 * i - 1] *= g;
        }
        return out;
    }

  private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

// A rendered note as a kit layer: the frames scaled to full scale, mono when
// the right channel is the left one at another level, and the gains that
// give back the rendered level at the rendered velocity (the module scales
// linearly by velocity at Velocity 1).
struct RenderedLayer {
    std::shared_ptr<SampleAudio> audio;
    double gainLeft = 0.0;
    double gainRight = 0.0;
};

RenderedLayer asLayer(const std::vector<float>& stereo, int velocity) {
    const size_t frames = stereo.size() / 2;
    double peakLeft = 0.0;
    double peakRight = 0.0;
    double ll = 0.0;
    double lr = 0.0;
    double rr = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double l = stereo[2 * i];
        const double r = stereo[2 * i + 1];
        peakLeft = std::max(peakLeft, std::fabs(l));
        peakRight = std::max(peakRight, std::fabs(r));
        ll += l * l;
        lr += l * r;
        rr += r * r;
    }
    // The louder channel, and the other as a multiple of it when it is one.
    const bool leftLouder = peakLeft >= peakRight;
    const double peak = std::max(peakLeft, peakRight);
    const double ratio = leftLouder ? (ll > 0.0 ? lr / ll : 0.0) : (rr > 0.0 ? lr / rr : 0.0);
    bool scaled = true;
    for (size_t i = 0; i < frames && scaled; ++i) {
        const double loud = stereo[2 * i + (leftLouder ? 0 : 1)];
        const double other = stereo[2 * i + (leftLouder ? 1 : 0)];
        scaled = std::fabs(other - ratio * loud) <= 1e-6 * peak;
    }
    RenderedLayer layer;
    auto audio = std::make_shared<SampleAudio>();
    audio->rate = kRenderRate;
    audio->bits = 16;
    // The map keeps gains to four decimals: the louder channel's gain is 1
    // with the level in the frames, or (for a note louder than full scale)
    // the frames at full scale with the level in the gain; the other
    // channel's gain is rounded as the map keeps it.
    const double fullScale = 32767.0 / 32768.0;
    const double level = peak * 127.0 / velocity;
    const double gain = level > fullScale ? std::round(level / fullScale * 1e4) / 1e4 : 1.0;
    const double toFile = 127.0 / velocity / gain;
    const double other = std::round(ratio * gain * 1e4) / 1e4;
    if (scaled) {
        audio->channels = 1;
        audio->frames.resize(frames);
        for (size_t i = 0; i < frames; ++i)
            audio->frames[i] = static_cast<float>(stereo[2 * i + (leftLouder ? 0 : 1)] * toFile);
        layer.gainLeft = leftLouder ? gain : other;
        layer.gainRight = leftLouder ? other : gain;
    } else {
        audio->channels = 2;
        audio->frames.resize(frames * 2);
        for (size_t i = 0; i < frames * 2; ++i)
            audio->frames[i] = static_cast<float>(stereo[i] * toFile);
        layer.gainLeft = gain;
        layer.gainRight = gain;
    }
    layer.audio = std::move(audio);
    return layer;
}

// The same frames at the same gains, where both renders have frames (the
// shorter one only fell below the silence level sooner).
bool sameRender(const RenderedLayer& a, const RenderedLayer& b) {
    if (a.audio->channels != b.audio->channels || a.gainLeft != b.gainLeft ||
        a.gainRight != b.gainRight)
        return false;
    const size_t common = std::min(a.audio->frames.size(), b.audio->frames.size());
    for (size_t i = 0; i < common; ++i)
        if (std::fabs(a.audio->frames[i] - b.audio->frames[i]) > kSameFrames)
            return false;
    return true;
}

struct KeyToRender {
    int key = 36;
    std::string name;
    int chokeGroup = -1;
};

struct RenderedKey {
    std::vector<VelocityLayer> velocities;
    std::vector<RenderedLayer> layers;
    bool sounds = false;
};

RenderedKey renderKey(Synth& synth, int key) {
    std::array<double, 128> level;
    level.fill(-std::numeric_limits<double>::infinity());
    for (int velocity = 1; velocity <= 127; ++velocity) {
        const std::vector<float> head = synth.note(key, velocity, kLevelFrames);
        double energy = 0.0;
        for (float v : head)
            energy += double(v) * v;
        if (energy > 0.0)
            level[velocity] = 10.0 * std::log10(energy / kLevelFrames);
    }
    RenderedKey rendered;
    rendered.velocities = velocityLayersFor(level);
    for (const VelocityLayer& v : rendered.velocities) {
        const std::vector<float> frames = synth.note(key, v.rendered, -1);
        if (frames.empty()) {
            rendered.layers.push_back({});
            continue;
        }
        RenderedLayer layer = asLayer(frames, v.rendered);
        // A render an earlier layer already holds shares its frames.
        for (RenderedLayer& earlier : rendered.layers) {
            if (earlier.audio == nullptr || !sameRender(earlier, layer))
                continue;
            if (layer.audio->frames.size() > earlier.audio->frames.size())
                *earlier.audio = *layer.audio;
            layer.audio = earlier.audio;
            break;
        }
        rendered.sounds = true;
        rendered.layers.push_back(std::move(layer));
    }
    return rendered;
}

// The keys the preset plays, each with the name and exclusive class of the
// first zone on it.
std::vector<KeyToRender> keysOf(const Kit& direct) {
    std::map<int, KeyToRender> keys;
    for (const Instrument& instrument : direct.instruments)
        for (int key = std::max(instrument.keyLow, 0); key <= std::min(instrument.keyHigh, 127);
             ++key)
            if (keys.count(key) == 0)
                keys[key] = {key, instrument.name, instrument.chokeGroup};
    std::vector<KeyToRender> out;
    for (const auto& [key, what] : keys)
        out.push_back(what);
    return out;
}

bool isZoneReport(const std::string& line) {
    // What the direct reading leaves out that the synthesizer renders.
    return line.rfind("generator ", 0) == 0 ||
           line.find(" modulators not imported") != std::string::npos ||
           line.find("; each key keeps its pitch") != std::string::npos;
}

} // namespace

std::vector<VelocityLayer> velocityLayersFor(const std::array<double, 128>& levelDb) {
    // The module's level at velocity v for a layer rendered at r, against
    // the synthesizer's, in dB.
    auto miss = [&](int r, int v) {
        return levelDb[v] - levelDb[r] - 20.0 * std::log10(static_cast<double>(v) / r);
    };
    std::vector<int> rendered;
    for (int v = 127; v >= 1;) {
        if (!std::isfinite(levelDb[v])) {
            --v;
            continue;
        }
        rendered.push_back(v);
        int next = v - 1;
        for (int w = v - 1; w >= 1 && std::isfinite(levelDb[w]); --w) {
            if (std::fabs(levelDb[v] - levelDb[w]) > kLayerStepDb ||
                std::fabs(miss(v, w)) > kLayerStepDb)
                break;
            next = w;
        }
        v = next;
    }
    std::reverse(rendered.begin(), rendered.end());
    std::vector<VelocityLayer> layers;
    for (size_t i = 0; i < rendered.size(); ++i) {
        VelocityLayer layer;
        layer.rendered = rendered[i];
        layer.low = i == 0 ? 1 : layers.back().high + 1;
        layer.high = 127;
        if (i + 1 < rendered.size()) {
            // The velocities between two rendered ones go to the layer that
            // misses the synthesizer's level by less.
            const int up = rendered[i + 1];
            int high = rendered[i];
            for (int v = rendered[i] + 1; v < up; ++v) {
                if (!std::isfinite(levelDb[v]) ||
                    std::fabs(miss(rendered[i], v)) <= std::fabs(miss(up, v)))
                    high = v;
                else
                    break;
            }
            layer.high = high;
        }
        layers.push_back(layer);
    }
    return layers;
}

bool renderSoundFontKit(const std::string& file, const std::string& choice, Kit* kit,
                        std::string* error, int threads) {
    Kit direct;
    SoundFontPreset preset;
    if (!readSoundFontKit(file, choice, &direct, error, &preset))
        return false;
    const std::vector<KeyToRender> keys = keysOf(direct);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, keepError, nullptr);

    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                              static_cast<unsigned>(kMaxThreads)));
    threads = std::clamp(threads, 1, std::max(1, static_cast<int>(keys.size())));
    // The synthesizers are made one after the other: making one is not
    // safe while another is being made.
    std::vector<std::unique_ptr<Synth>> synths;
    for (int t = 0; t < threads; ++t) {
        synths.push_back(std::make_unique<Synth>());
        if (!synths.back()->open(file, preset, error))
            return false;
    }
    std::vector<RenderedKey> rendered(keys.size());
    std::atomic<size_t> next{0};
    auto work = [&](Synth* synth) {
        for (size_t i = next++; i < keys.size(); i = next++)
            rendered[i] = renderKey(*synth, keys[i].key);
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < synths.size(); ++t)
        workers.emplace_back(work, synths[t].get());
    work(synths[0].get());
    for (std::thread& worker : workers)
        worker.join();

    kit->name = direct.name;
    for (const std::string& line : direct.dropped)
        if (!isZoneReport(line))
            kit->dropped.push_back(line);
    size_t layerCount = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyToRender& key = keys[i];
        const RenderedKey& r = rendered[i];
        if (!r.sounds) {
            kit->dropped.push_back(key.name + ": key " + std::to_string(key.key) +
                                   " sounds nothing in FluidSynth");
            continue;
        }
        Instrument instrument;
        instrument.name = key.name;
        if (const GmDrum* gm = gmDrum(key.key))
            instrument.label = gm->label;
        instrument.rootKey = instrument.keyLow = instrument.keyHigh = key.key;
        instrument.chokeGroup = key.chokeGroup;
        for (size_t l = 0; l < r.layers.size(); ++l) {
            const RenderedLayer& rl = r.layers[l];
            const VelocityLayer& v = r.velocities[l];
            if (rl.audio == nullptr)
                continue;
            Layer layer;
            layer.sample.audio = rl.audio;
            layer.sample.name = key.name + " velocity " + std::to_string(v.rendered);
            layer.velocityLow = v.low;
            layer.velocityHigh = v.high;
            layer.gain = (rl.gainLeft + rl.gainRight) / 2.0;
            layer.pan = layer.gain > 0.0 ? (rl.gainRight - rl.gainLeft) / (2.0 * layer.gain) : 0.0;
            instrument.layers.push_back(std::move(layer));
        }
        layerCount += instrument.layers.size();
        kit->instruments.push_back(std::move(instrument));
    }
    if (kit->instruments.empty()) {
        *error = file + ": preset " + preset.name + " sounds nothing in FluidSynth";
        return false;
    }
    kit->recommendedVelocity = static_cast<float>(kRenderedVelocitySetting);
    kit->playingAdvice =
        "Velocity 1 plays it with FluidSynth's velocity response (a note's level then follows "
        "velocity linearly, and the layers carry the rest of FluidSynth's curve); rendered "
        "through FluidSynth " +
        std::string(fluid_version_str()) + " at " + std::to_string(kRenderRate) +
        " Hz, reverb and chorus off: " + std::to_string(kit->instruments.size()) + " keys, " +
        std::to_string(layerCount) + " velocity layers";
    return true;
}

} // namespace kitimport
