// The General MIDI percussion keys and the pad of Tamo's 18 that each one
// plays on: 1 kick, 2 snare, 3 side stick, 4 clap, 5-7 closed, pedal and open
// hi-hat, 8-13 toms from low to high, 14 crash, 15 ride, 16 ride bell,
// 17 tambourine, 18 cowbell. Keys without a pad of their own (congas,
// claves, triangles, ...) sit on the pad of the nearest role.
#pragma once

#include <string>

namespace kitimport {

constexpr int kPadCount = 18;
constexpr int kFirstHatPad = 5;
constexpr int kLastHatPad = 7;
constexpr int kFirstTomPad = 8;
constexpr int kLastTomPad = 13;

// The short name (a pad label) and 1-based pad of a GM percussion key
// 27..87; null name and pad 0 for other keys.
struct GmDrum {
    const char* name;
    int pad;
};
GmDrum gmDrum(int key);

// The pad a name suggests ("Floor Tom", "Hat Open", "Ride Bell", ...); 0 when
// the name says nothing known.
int padFromName(const std::string& name);

// True for the pads of the three hi-hats.
inline bool isHatPad(int pad) {
    return pad >= kFirstHatPad && pad <= kLastHatPad;
}

} // namespace kitimport
