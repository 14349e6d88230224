/*
 * Maps a percussion key number to its full name, short label and kit pad through a constant table
 * indexed by position. The rows don't store their key, so a row's place in the table is what ties
 * it to one. Several keys may share a pad, so a pad number doesn't lead back to a single key.
 */
#include "GmDrums.h"

namespace mapfile {

namespace {

// Keys 27..87 in order.
const GmDrum kGmDrums[] = {
    {"High Q", "HighQ", 3},
    {"Slap", "Slap", 4},
    {"Scratch Push", "ScrPush", 4},
    {"Scratch Pull", "ScrPull", 4},
    {"Sticks", "Sticks", 3},
    {"Square Click", "SqClick", 3},
    {"Metronome Click", "MetClk", 3},
    {"Metronome Bell", "MetBell", 16},
    {"Acoustic Bass Drum", "KickAc", 1},
    {"Bass Drum 1", "Kick", 1},
    {"Side Stick", "SStick", 3},
    {"Acoustic Snare", "Snare", 2},
    {"Hand Clap", "Clap", 4},
    {"Electric Snare", "Snare2", 2},
    {"Low Floor Tom", "FlTomL", 8},
    {"Closed Hi-Hat", "HHCl", 5},
    {"High Floor Tom", "FlTomH", 9},
    {"Pedal Hi-Hat", "HHPed", 6},
    {"Low Tom", "TomLo", 10},
    {"Open Hi-Hat", "HHOp", 7},
    {"Low-Mid Tom", "TomLM", 11},
    {"Hi-Mid Tom", "TomHM", 12},
    {"Crash Cymbal 1", "Crash", 14},
    {"High Tom", "TomHi", 13},
    {"Ride Cymbal 1", "Ride", 15},
    {"Chinese Cymbal", "China", 14},
    {"Ride Bell", "RBell", 16},
    {"Tambourine", "Tamb", 17},
    {"Splash Cymbal", "Splash", 14},
    {"Cowbell", "Cowbell", 18},
    {"Crash Cymbal 2", "Crash2", 14},
    {"Vibraslap", "Vibra", 17},
    {"Ride Cymbal 2", "Ride2", 15},
    {"Hi Bongo", "BongoH", 13},
    {"Low Bongo", "BongoL", 12},
    {"Mute Hi Conga", "CongaM", 11},
    {"Open Hi Conga", "CongaH", 11},
    {"Low Conga", "CongaL", 10},
    {"High Timbale", "TimbH", 12},
    {"Low Timbale", "TimbL", 10},
    {"High Agogo", "AgogoH", 18},
    {"Low Agogo", "AgogoL", 18},
    {"Cabasa", "Cabasa", 17},
    {"Maracas", "Maracas", 17},
    {"Short Whistle", "WhistS", 17},
    {"Long Whistle", "WhistL", 17},
    {"Short Guiro", "GuiroS", 17},
    {"Long Guiro", "GuiroL", 17},
    {"Claves", "Claves", 3},
    {"Hi Wood Block", "WoodH", 3},
    {"Low Wood Block", "WoodL", 3},
    {"Mute Cuica", "CuicaM", 11},
    {"Open Cuica", "CuicaO", 11},
    {"Mute Triangle", "TriM", 16},
    {"Open Triangle", "TriO", 16},
    {"Shaker", "Shaker", 17},
    {"Jingle Bell", "JBell", 17},
    {"Bell Tree", "BellTr", 16},
    {"Castanets", "Castan", 4},
    {"Mute Surdo", "SurdoM", 8},
    {"Open Surdo", "SurdoO", 8},
};
// The array takes its size from its rows, so a dropped or extra row fails the build here: 87 - 27
// + 1 = 61. Two swapped rows still pass, and both keys would then get the wrong drum.
static_assert(sizeof kGmDrums / sizeof kGmDrums[0] == kLastGmDrumKey - kFirstGmDrumKey + 1,
              "one entry per key");

} // namespace

// The entry returned lives in static storage: callers share it, never free it, and may keep the
// pointer.
const GmDrum* gmDrum(int key) {
    if (key < kFirstGmDrumKey || key > kLastGmDrumKey)
        return nullptr;
    // Key 38 gives index 38 - 27 = 11, the Acoustic Snare on pad 2.
    return &kGmDrums[key - kFirstGmDrumKey];
}

} // namespace mapfile
