/*
 * Finds the pad for a drum in two independent ways: by a table indexed with the percussion key, or
 * by searching a name for known words. Neither keeps any state. The name search returns at the
 * first match, so the order of its tests decides every name that holds more than one known word.
 */
#include "GmDrumMap.h"

#include <algorithm>
#include <cctype>

#include "KitDescription.h"

namespace kitimport {

namespace {

constexpr int kFirstGmKey = 27;
constexpr int kLastGmKey = 87;

// Keys 27..87 in order.
const GmDrum kGmDrums[] = {
    {"HighQ", 3},   {"Slap", 4},    {"ScrPush", 4},  {"ScrPull", 4},  {"Sticks", 3},
    {"SqClick", 3}, {"MetClk", 3},  {"MetBell", 16}, {"KickAc", 1},   {"Kick", 1},
    {"SStick", 3},  {"Snare", 2},   {"Clap", 4},     {"Snare2", 2},   {"FlTomL", 8},
    {"HHCl", 5},    {"FlTomH", 9},  {"HHPed", 6},    {"TomLo", 10},   {"HHOp", 7},
    {"TomLM", 11},  {"TomHM", 12},  {"Crash", 14},   {"TomHi", 13},   {"Ride", 15},
    {"China", 14},  {"RBell", 16},  {"Tamb", 17},    {"Splash", 14},  {"Cowbell", 18},
    {"Crash2", 14}, {"Vibra", 17},  {"Ride2", 15},   {"BongoH", 13},  {"BongoL", 12},
    {"CongaM", 11}, {"CongaH", 11}, {"CongaL", 10},  {"TimbH", 12},   {"TimbL", 10},
    {"AgogoH", 18}, {"AgogoL", 18}, {"Cabasa", 17},  {"Maracas", 17}, {"WhistS", 17},
    {"WhistL", 17}, {"GuiroS", 17}, {"GuiroL", 17},  {"Claves", 3},   {"WoodH", 3},
    {"WoodL", 3},   {"CuicaM", 11}, {"CuicaO", 11},  {"TriM", 16},    {"TriO", 16},
    {"Shaker", 17}, {"JBell", 17},  {"BellTr", 16},  {"Castan", 4},   {"SurdoM", 8},
    {"SurdoO", 8},
};
// Catches an entry added or left out (87 - 27 + 1 = 61), but not two entries swapped, so the order
// needs care when editing.
static_assert(sizeof kGmDrums / sizeof kGmDrums[0] == kLastGmKey - kFirstGmKey + 1,
              "one entry per key");

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

} // namespace

GmDrum gmDrum(int key) {
    if (key < kFirstGmKey || key > kLastGmKey)
        return {nullptr, 0};
    // Key 36 reads entry 9, "Kick" on pad 1. The range check above keeps the index within the
    // table.
    return kGmDrums[key - kFirstGmKey];
}

int padFromName(const std::string& name) {
    const std::string text = lowerCase(name);
    // Most specific words first: "ride bell" is a bell, "cowbell" no ride.
    if (contains(text, "cowbell") || contains(text, "agogo"))
        return 18;
    // A hat with no further word counts as closed. Pedal words are tested before open ones, and
    // half-open hats share the open pad.
    if (contains(text, "hat") || contains(text, "hh")) {
        if (contains(text, "pedal") || contains(text, "foot") || contains(text, "chick"))
            return 6;
        if (contains(text, "open") || contains(text, "semi") || contains(text, "half"))
            return 7;
        return 5;
    }
    if (contains(text, "bell") || contains(text, "triangle"))
        return 16;
    // Comes before the cymbal words, so that "Ride Cymbal" gives 15 and not 14.
    if (contains(text, "ride"))
        return 15;
    if (contains(text, "crash") || contains(text, "china") || contains(text, "splash") ||
        contains(text, "cymbal") || contains(text, "cym"))
        return 14;
    if (contains(text, "tamb") || contains(text, "shak") || contains(text, "maraca") ||
        contains(text, "cabasa"))
        return 17;
    // Only "floor" tells toms apart: "Floor Tom" gives 8, "Rack Tom" gives 10.
    if (contains(text, "tom") || contains(text, "conga") || contains(text, "bongo") ||
        contains(text, "timbal"))
        return contains(text, "floor") ? kFirstTomPad : 10;
    if (contains(text, "clap"))
        return 4;
    // Tested before the stick and rim words, so "Snare Rim" is a snare while "Rim" alone gives 3.
    if (contains(text, "snare") || contains(text, "sd"))
        return 2;
    if (contains(text, "stick") || contains(text, "rim") || contains(text, "clave") ||
        contains(text, "block"))
        return 3;
    if (contains(text, "kick") || contains(text, "bass") || contains(text, "bd"))
        return 1;
    return 0;
}

} // namespace kitimport
