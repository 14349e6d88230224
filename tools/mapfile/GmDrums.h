// The General MIDI percussion keys and the pads of a Tamo kit, one table for
// the kit generator, the importer and check-map.
//
// Pads: 1 kick, 2 snare, 3 side stick, 4 clap, 5-7 closed, pedal and open
// hi-hat, 8-13 toms from low to high, 14 crash, 15 ride, 16 ride bell,
// 17 tambourine, 18 cowbell. Keys without a pad of their own (congas,
// claves, triangles, ...) sit on the pad of the nearest role.
#pragma once

namespace mapfile {

constexpr int kFirstHatPad = 5;
constexpr int kLastHatPad = 7;
constexpr int kFirstTomPad = 8;
constexpr int kLastTomPad = 13;

// The keys the table holds, and among them General MIDI's own percussion
// keys (35 Acoustic Bass Drum to 81 Open Triangle); the others come from
// its later extensions.
constexpr int kFirstGmDrumKey = 27;
constexpr int kLastGmDrumKey = 87;
constexpr int kFirstGmStandardKey = 35;
constexpr int kLastGmStandardKey = 81;

// General MIDI's own percussion keys by name, in key order, for the tools
// that strike or fill them; the table's entries carry the same names.
enum GmKey : int {
    kGmAcousticBassDrum = kFirstGmStandardKey,
    kGmBassDrum1,
    kGmSideStick,
    kGmAcousticSnare,
    kGmHandClap,
    kGmElectricSnare,
    kGmLowFloorTom,
    kGmClosedHiHat,
    kGmHighFloorTom,
    kGmPedalHiHat,
    kGmLowTom,
    kGmOpenHiHat,
    kGmLowMidTom,
    kGmHiMidTom,
    kGmCrashCymbal1,
    kGmHighTom,
    kGmRideCymbal1,
    kGmChineseCymbal,
    kGmRideBell,
    kGmTambourine,
    kGmSplashCymbal,
    kGmCowbell,
    kGmCrashCymbal2,
    kGmVibraslap,
    kGmRideCymbal2,
    kGmHiBongo,
    kGmLowBongo,
    kGmMuteHiConga,
    kGmOpenHiConga,
    kGmLowConga,
    kGmHighTimbale,
    kGmLowTimbale,
    kGmHighAgogo,
    kGmLowAgogo,
    kGmCabasa,
    kGmMaracas,
    kGmShortWhistle,
    kGmLongWhistle,
    kGmShortGuiro,
    kGmLongGuiro,
    kGmClaves,
    kGmHiWoodBlock,
    kGmLowWoodBlock,
    kGmMuteCuica,
    kGmOpenCuica,
    kGmMuteTriangle,
    kGmOpenTriangle,
};
static_assert(kGmOpenTriangle == kLastGmStandardKey, "one name for every standard key");

struct GmDrum {
    const char* name;  // "Acoustic Bass Drum"
    const char* label; // a pad label: at most 7 characters the map keeps
    int pad;           // 1-based
};

// The key's entry; null outside kFirstGmDrumKey..kLastGmDrumKey.
const GmDrum* gmDrum(int key);

// True for the pads of the three hi-hats.
inline bool isHatPad(int pad) {
    return pad >= kFirstHatPad && pad <= kLastHatPad;
}

} // namespace mapfile
