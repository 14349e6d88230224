#include "GmKit.h"

#include "Common/Limits.h"
#include "EffectSynth.h"
#include "GmDrums.h"
#include "Random.h"
#include "SoundMeasures.h"
#include "SynthMath.h"

#include <algorithm>

namespace kitgen {

namespace {

// The hardest layer of every sound peaks here before balancing, which
// leaves the demo groove's piled-up hits room under full scale at the
// module's default volume.
constexpr double kPeakDb = -3.0;
// The hardest layer's tail is kept down to this level under its own peak.
constexpr double kTailFloorDb = -62.0;
// Softer layers and the further takes of a layer end where they fall this
// far under the kit's loudest peak: there a groove hides them, and the kit
// library stays small enough to install. 16 bits hold them whole; the takes
// fade over their last moments, as they stop high above silence.
constexpr double kSoftTailFloorDb = -48.0;
constexpr double kTakeFloorDb = -36.0;
constexpr double kTakeFadeSeconds = 0.08;
constexpr int kSoftLayerBits = 16;
constexpr int kTakeBits = 16;
// Nothing the takes hold lies above what 44.1 kHz carries.
constexpr int kTakeRate = 44100;
constexpr double kMaxTakeSeconds = 1.2;
constexpr double kMaxCymbalTakeSeconds = 3.0;
constexpr double kMaxSeconds = 2.5;
// Crashes and rides ring for as long as they ring, within reason.
constexpr double kMaxCymbalSeconds = 8.0;
constexpr double kMaxFadeSeconds = 0.3;

// Balance within a kit, in LU against the snare's loudest layer: the closed
// hat may lie this far under it, and no pad but the kick and the crash this
// far above it.
constexpr double kHatUnderSnare = 4.5;
constexpr double kAboveSnare = 2.5;

struct Layer {
    int velocityLow;
    int velocityHigh;
    double strength;
};

const Layer kFourLayers[] = {{1, 40, 0.3}, {41, 80, 0.55}, {81, 110, 0.8}, {111, 127, 1.0}};
const Layer kTwoLayers[] = {{1, 70, 0.5}, {71, 127, 1.0}};
const Layer kOneLayer[] = {{1, 127, 1.0}};

enum class Layers { One, Two, Four };

// A slot's pad and pad label are those of its key in the General MIDI table.
struct SlotInfo {
    Slot slot;
    int root;
    const char* stem; // file name
    bool drum;        // kicks and toms: the kit's drum format
    bool extra;
    Layers layers;
    bool cymbal; // rings past the one-shot length
};

const SlotInfo kSlots[] = {
    {Slot::Kick, 36, "Kick", true, false, Layers::Four, false},
    {Slot::BassDrum, 35, "BassDrum", true, false, Layers::Four, false},
    {Slot::Snare, 38, "Snare", false, false, Layers::Four, false},
    {Slot::Snare2, 40, "Snare2", false, true, Layers::Four, false},
    {Slot::SideStick, 37, "SideStick", false, false, Layers::Two, false},
    {Slot::Clap, 39, "Clap", false, false, Layers::One, false},
    {Slot::HatClosed, 42, "HatClosed", false, false, Layers::Four, false},
    {Slot::HatPedal, 44, "HatPedal", false, false, Layers::Four, false},
    {Slot::HatOpen, 46, "HatOpen", false, false, Layers::Four, false},
    {Slot::Tom1, 41, "Tom1", true, false, Layers::Four, false},
    {Slot::Tom2, 43, "Tom2", true, false, Layers::Four, false},
    {Slot::Tom3, 45, "Tom3", true, false, Layers::Four, false},
    {Slot::Tom4, 47, "Tom4", true, false, Layers::Four, false},
    {Slot::Tom5, 48, "Tom5", true, false, Layers::Four, false},
    {Slot::Tom6, 50, "Tom6", true, false, Layers::Four, false},
    {Slot::Crash, 49, "Crash", false, false, Layers::Four, true},
    {Slot::China, 52, "China", false, true, Layers::Four, true},
    {Slot::Splash, 55, "Splash", false, true, Layers::Four, true},
    {Slot::Crash2, 57, "Crash2", false, true, Layers::Four, true},
    {Slot::Ride, 51, "Ride", false, false, Layers::Four, true},
    {Slot::Ride2, 59, "Ride2", false, true, Layers::Four, true},
    {Slot::RideBell, 53, "RideBell", false, false, Layers::Four, true},
    {Slot::Tambourine, 54, "Tambourine", false, false, Layers::One, false},
    {Slot::Cowbell, 56, "Cowbell", false, false, Layers::One, false},
};

int padOf(const SlotInfo& info) {
    return mapfile::gmDrum(info.root)->pad;
}

// Key 35 holds pad 1's first cells, so it carries the label of the pad's
// kick (36) rather than its own.
const char* labelOf(const SlotInfo& info) {
    return mapfile::gmDrum(info.root == 35 ? 36 : info.root)->label;
}

std::vector<Layer> layersOf(Layers kind) {
    switch (kind) {
    case Layers::Four:
        return {std::begin(kFourLayers), std::end(kFourLayers)};
    case Layers::Two:
        return {std::begin(kTwoLayers), std::end(kTwoLayers)};
    case Layers::One:
        break;
    }
    return {std::begin(kOneLayer), std::end(kOneLayer)};
}

Sound finished(Sound s, const Finish& f, const DrumKitStyle& kit) {
    if (f.drive > 1.0) {
        drive(s, f.drive);
    }
    if (f.lowpassHz > 0.0) {
        lowpass(s, f.lowpassHz);
    }
    if (f.crushBits > 0) {
        crush(s, f.crushBits, 1);
    }
    if (f.ringMix > 0.0) {
        ringModulate(s, f.ringHz, f.ringMix);
    }
    if (f.wet <= 0.0) {
        return s;
    }
    ReverbSettings rv = kit.space;
    rv.wet = f.wet;
    if (kit.gatedSpace && f.gateHold > 0.0) {
        // Only the space is gated; the drum itself rings out as struck.
        rv.dry = 0.0;
        Sound wet = reverb(s, rv, kit.spaceTail);
        gate(wet, f.gateHold, 0.035);
        mixInto(wet, s, 1.0);
        return wet;
    }
    return reverb(s, rv, kit.spaceTail);
}

// One sound of the kit: its layers, softest first, and where it plays.
struct Rendered {
    const SlotInfo* info;
    const Part* part;
    uint32_t seed;
    std::vector<Layer> layers;
    std::vector<Sound> sounds;
    SampleFormat format;
    double gain = 1.0;     // shared by all layers
    double loudness = 0.0; // of the loudest layer, after gain
};

// The metal the overhead microphones pick up: hats and cymbals.
bool overheard(Slot slot) {
    switch (slot) {
    case Slot::HatClosed:
    case Slot::HatPedal:
    case Slot::HatOpen:
    case Slot::Crash:
    case Slot::China:
    case Slot::Splash:
    case Slot::Crash2:
    case Slot::Ride:
    case Slot::Ride2:
    case Slot::RideBell:
        return true;
    default:
        return false;
    }
}

bool exempt(Slot slot) {
    return slot == Slot::Kick || slot == Slot::BassDrum || slot == Slot::Crash ||
           slot == Slot::China || slot == Slot::Splash || slot == Slot::Crash2;
}

// The snare sets the kit's level: the closed hat must not fall far under
// it, and no sound but the kicks and crashes may stand far above it.
void balance(std::vector<Rendered>& sounds) {
    const Rendered* snare = nullptr;
    const Rendered* hat = nullptr;
    for (const Rendered& r : sounds) {
        snare = r.info->slot == Slot::Snare ? &r : snare;
        hat = r.info->slot == Slot::HatClosed ? &r : hat;
    }
    if (snare == nullptr) {
        return;
    }
    double reference = snare->loudness;
    if (hat != nullptr && hat->loudness + kHatUnderSnare < reference) {
        reference = hat->loudness + kHatUnderSnare;
    }
    for (Rendered& r : sounds) {
        double cut = 0.0;
        if (r.info->slot == Slot::Snare) {
            cut = snare->loudness - reference;
        } else if (!exempt(r.info->slot) && r.loudness > reference + kAboveSnare) {
            cut = r.loudness - reference - kAboveSnare;
        }
        r.gain *= dbToGain(-cut);
        r.loudness -= cut;
    }
}

// A part rendered at a strength, put where the microphones hear it and
// finished.
Sound renderPart(const Part& part, Slot slot, const DrumKitStyle& kit, double strength, int rate,
                 uint32_t seed) {
    Sound raw = renderModel(part.model, strength, rate, seed);
    if (kit.overheads > 0.0 && overheard(slot) && !raw.stereo()) {
        raw = spread(raw, kit.overheads, seed ^ 0x5bd1e995u);
    }
    Sound s = finished(std::move(raw), part.finish, kit);
    s.rate = rate;
    removeDc(s);
    return s;
}

// The sounds that get takes of their own, and how a note picks one: the
// drums and the closed hat in turn, the open and pedalled hats and the ride
// at random.
bool hasAlternatives(Slot slot, mapfile::AlternativeMode& mode) {
    switch (slot) {
    case Slot::Kick:
    case Slot::Snare:
    case Slot::HatClosed:
    case Slot::Tom1:
    case Slot::Tom2:
    case Slot::Tom3:
    case Slot::Tom4:
    case Slot::Tom5:
    case Slot::Tom6:
        mode = mapfile::AlternativeMode::RoundRobin;
        return true;
    case Slot::HatPedal:
    case Slot::HatOpen:
    case Slot::Ride:
        mode = mapfile::AlternativeMode::Random;
        return true;
    default:
        return false;
    }
}

// One more take of a layer, struck as a drummer's strokes differ: a little
// harder or softer (which moves the tone too), other noise, a few cents
// off in pitch and a fraction of a decibel down in level.
// levelDb: how far the take lies under its leader's loudness.
Sound renderTake(const Rendered& r, const DrumKitStyle& kit, std::size_t layer, int take, int rate,
                 double& levelDb) {
    Random vary(r.seed * 2654435761u + static_cast<uint32_t>(layer) * 977u +
                static_cast<uint32_t>(take) * 131071u);
    const double strength =
        clampTo(r.layers[layer].strength * (1.0 + 0.05 * vary.bipolar()), 0.05, 1.0);
    const double cents = 6.0 * vary.bipolar();
    // Under the leader rather than over it: the leaders set the kit's
    // balance.
    levelDb = -0.3 + 0.3 * vary.bipolar();
    const uint32_t seed =
        r.seed + 7919u * static_cast<uint32_t>(layer) + 104729u * static_cast<uint32_t>(take);
    return repitched(renderPart(*r.part, r.info->slot, kit, strength, rate, seed),
                     semitones(cents / 100.0));
}

std::string layerStem(const SlotInfo& info, std::size_t layer, std::size_t count) {
    if (count == 1) {
        return info.stem;
    }
    return std::string(info.stem) + "L" + std::to_string(layer + 1);
}

} // namespace

std::vector<Part> tomParts(const TomParams& model, const double (&hz)[6], double decayStep,
                           const Finish& finish) {
    const Slot slots[6] = {Slot::Tom1, Slot::Tom2, Slot::Tom3, Slot::Tom4, Slot::Tom5, Slot::Tom6};
    std::vector<Part> parts;
    for (int t = 0; t < 6; ++t) {
        TomParams p = model;
        p.hz = hz[t];
        p.decay = model.decay - decayStep * t;
        p.length = p.decay * 1.3;
        parts.push_back(Part{slots[t], p, finish});
    }
    return parts;
}

bool buildGmKit(const DrumKitStyle& kit, const FileSink& sink, std::vector<std::string>& errors) {
    KitBuilder builder(kit.mapFile, kit.folder, sink);
    std::vector<Rendered> sounds;
    for (const SlotInfo& info : kSlots) {
        if (info.extra && !kit.extras) {
            continue;
        }
        const Part* part = nullptr;
        for (const Part& p : kit.parts) {
            part = p.slot == info.slot ? &p : part;
        }
        if (part == nullptr) {
            errors.push_back(std::string(kit.mapFile) + ": no sound for " + labelOf(info));
            continue;
        }
        Rendered r;
        r.info = &info;
        r.part = part;
        r.layers = layersOf(info.layers);
        r.format = info.drum ? kit.drums : kit.bright;
        r.seed = hashOf(std::string(kit.folder) + "/" + info.stem);
        for (std::size_t l = 0; l < r.layers.size(); ++l) {
            const uint32_t layerSeed = r.seed + 7919u * static_cast<uint32_t>(l);
            r.sounds.push_back(
                renderPart(*part, info.slot, kit, r.layers[l].strength, r.format.rate, layerSeed));
        }
        const double peak = peakOf(r.sounds.back());
        r.gain = peak > 0.0 ? dbToGain(kPeakDb + kit.trimDb) / peak : 1.0;
        Sound loudest = r.sounds.back();
        applyGain(loudest, r.gain);
        r.loudness = loudnessOf(loudest);
        sounds.push_back(std::move(r));
    }
    balance(sounds);

    // The quiet ends of soft layers and takes are measured against the
    // kit's loudest sound: under it they are lost in any groove.
    double kitPeak = 0.0;
    for (const Rendered& r : sounds) {
        kitPeak = std::max(kitPeak, r.gain * peakOf(r.sounds.back()));
    }

    int sets = 0;
    for (Rendered& r : sounds) {
        const SlotInfo& info = *r.info;
        const double loudestPeak = r.gain * peakOf(r.sounds.back());
        const double floor = loudestPeak * dbToGain(kTailFloorDb);
        // The machine kits have no takes to pay for: their soft layers ring
        // as long as the hardest.
        const double softFloor =
            kit.alternatives > 1 ? kitPeak * dbToGain(kSoftTailFloorDb) : floor;
        const double takeFloor = kitPeak * dbToGain(kTakeFloorDb);
        SampleFormat takeFormat = r.format;
        takeFormat.bits = kTakeBits;
        takeFormat.rate = kTakeRate;
        const double longest = info.cymbal ? kMaxCymbalSeconds : kMaxSeconds;
        mapfile::AlternativeMode mode = mapfile::AlternativeMode::RoundRobin;
        const int takes =
            kit.alternatives > 1 && hasAlternatives(info.slot, mode) ? kit.alternatives : 1;
        for (std::size_t l = 0; l < r.layers.size(); ++l) {
            Sound& s = r.sounds[l];
            applyGain(s, r.gain);
            trimBelow(s, l + 1 < r.layers.size() ? softFloor : floor);
            limitLength(s, longest, kMaxFadeSeconds);
            fadeIn(s);
            ZoneSpec z;
            z.pad = padOf(info);
            z.rootKey = z.keyLow = z.keyHigh = info.root;
            z.velocityLow = r.layers[l].velocityLow;
            z.velocityHigh = r.layers[l].velocityHigh;
            z.name = labelOf(info);
            z.fileStem = layerStem(info, l, r.layers.size());
            if (mapfile::isHatPad(z.pad)) {
                z.group = kHatGroup;
                z.groupLimit = 1;
            }
            if (takes > 1) {
                z.set = ++sets;
                z.mode = mode;
            }
            SampleFormat leaderFormat = r.format;
            if (l + 1 < r.layers.size()) {
                leaderFormat.bits = kSoftLayerBits;
            }
            builder.write(z, leaderFormat, s);
            // The other takes follow their leader: same cells, pad and group.
            const std::string leaderStem = z.fileStem;
            const double leaderLoudness = takes > 1 ? loudnessOf(s) : 0.0;
            for (int take = 1; take < takes; ++take) {
                double levelDb = 0.0;
                Sound t = renderTake(r, kit, l, take, takeFormat.rate, levelDb);
                if (!overheard(info.slot)) {
                    // A drum's stereo is only its room's: the strokes
                    // differ in the drum, so the takes keep its middle.
                    t = toMono(t);
                }
                applyGain(t, r.gain);
                applyGain(t, dbToGain(leaderLoudness - loudnessOf(t) + levelDb));
                trimBelow(t, takeFloor);
                fadeOut(t, kTakeFadeSeconds);
                limitLength(t, info.cymbal ? kMaxCymbalTakeSeconds : kMaxTakeSeconds,
                            kMaxFadeSeconds);
                fadeIn(t);
                z.fileStem = leaderStem + static_cast<char>('a' + take);
                builder.write(z, takeFormat, t);
            }
        }
    }
    const bool ok = builder.finish();
    errors.insert(errors.end(), builder.errors().begin(), builder.errors().end());
    return ok && errors.empty();
}

} // namespace kitgen
