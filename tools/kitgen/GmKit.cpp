#include "GmKit.h"

namespace kitgen {

namespace {

constexpr double kHardPeakDb = -1.0;
constexpr double kSoftPeakDb = -3.5;
constexpr int kHatGroup = 1;

struct Slot {
    int pad;
    int root;
    int keyLow;
    int keyHigh;
    const char* name;
    const char* stem;
    Renderer DrumKitRecipe::*hard;
    Renderer DrumKitRecipe::*soft;
    bool metal;
    bool extra;
};

const Slot kSlots[] = {
    {1, 36, 35, 36, "Kick", "Kick", &DrumKitRecipe::kick, &DrumKitRecipe::kickSoft, false, false},
    {2, 38, 38, 38, "Snare", "Snare", &DrumKitRecipe::snare, &DrumKitRecipe::snareSoft, false,
     false},
    {2, 40, 40, 40, "Snare2", "Snare2", &DrumKitRecipe::snare2, nullptr, false, true},
    {3, 37, 37, 37, "SStick", "SideStick", &DrumKitRecipe::sideStick, nullptr, false, false},
    {4, 39, 39, 39, "Clap", "Clap", &DrumKitRecipe::clap, nullptr, false, false},
    {5, 42, 42, 42, "HHCl", "HatClosed", &DrumKitRecipe::hatClosed, &DrumKitRecipe::hatClosedSoft,
     true, false},
    {6, 44, 44, 44, "HHPed", "HatPedal", &DrumKitRecipe::hatPedal, nullptr, true, false},
    {7, 46, 46, 46, "HHOp", "HatOpen", &DrumKitRecipe::hatOpen, nullptr, true, false},
    {14, 49, 49, 49, "Crash", "Crash", &DrumKitRecipe::crash, nullptr, true, false},
    {14, 52, 52, 52, "China", "China", &DrumKitRecipe::china, nullptr, true, true},
    {14, 55, 55, 55, "Splash", "Splash", &DrumKitRecipe::splash, nullptr, true, true},
    {14, 57, 57, 57, "Crash2", "Crash2", &DrumKitRecipe::crash2, nullptr, true, true},
    {15, 51, 51, 51, "Ride", "Ride", &DrumKitRecipe::ride, nullptr, true, false},
    {15, 59, 59, 59, "Ride2", "Ride2", &DrumKitRecipe::ride2, nullptr, true, true},
    {16, 53, 53, 53, "RBell", "RideBell", &DrumKitRecipe::rideBell, nullptr, true, false},
    {17, 54, 54, 54, "Tamb", "Tambourine", &DrumKitRecipe::tambourine, nullptr, true, false},
    {18, 56, 56, 56, "Cowbell", "Cowbell", &DrumKitRecipe::cowbell, nullptr, true, false},
};

struct TomSlot {
    int pad;
    int key;
    const char* name;
};

// Low floor tom up to high tom.
const TomSlot kToms[6] = {{8, 41, "FlTomL"}, {9, 43, "FlTomH"}, {10, 45, "TomLo"},
                          {11, 47, "TomLM"}, {12, 48, "TomHM"}, {13, 50, "TomHi"}};

} // namespace

bool buildGmKit(const DrumKitRecipe& r, const FileSink& sink, std::vector<std::string>& errors) {
    KitBuilder kit(r.mapFile, r.folder, sink);
    auto zone = [](const Slot& s, int velLow, int velHigh, const std::string& stem) {
        ZoneSpec z;
        z.pad = s.pad;
        z.rootKey = s.root;
        z.keyLow = s.keyLow;
        z.keyHigh = s.keyHigh;
        z.velocityLow = velLow;
        z.velocityHigh = velHigh;
        z.name = s.name;
        z.fileStem = stem;
        if (s.pad >= 5 && s.pad <= 7) {
            z.group = kHatGroup;
            z.groupLimit = 1;
        }
        return z;
    };

    for (const Slot& s : kSlots) {
        if (s.extra && !r.extras) {
            continue;
        }
        const Renderer& hard = r.*(s.hard);
        if (!hard) {
            if (!s.extra) {
                errors.push_back(r.mapFile + ": no sound for " + s.name);
            }
            continue;
        }
        const SampleFormat& format = s.metal ? r.metal : r.drums;
        const bool layered = s.soft != nullptr && static_cast<bool>(r.*(s.soft));
        if (layered) {
            kit.add(zone(s, 1, kSoftLayerTop, std::string(s.stem) + "Soft"), format, kSoftPeakDb,
                    r.*(s.soft));
        }
        kit.add(zone(s, layered ? kSoftLayerTop + 1 : 1, 127, s.stem), format, kHardPeakDb, hard);
    }
    for (int t = 0; t < 6; ++t) {
        if (!r.toms[t]) {
            errors.push_back(r.mapFile + ": no sound for " + kToms[t].name);
            continue;
        }
        ZoneSpec z;
        z.pad = kToms[t].pad;
        z.rootKey = z.keyLow = z.keyHigh = kToms[t].key;
        z.name = kToms[t].name;
        z.fileStem = "Tom" + std::to_string(t + 1);
        kit.add(z, r.drums, kHardPeakDb, r.toms[t]);
    }
    const bool ok = kit.finish();
    errors.insert(errors.end(), kit.errors().begin(), kit.errors().end());
    return ok && errors.empty();
}

} // namespace kitgen
