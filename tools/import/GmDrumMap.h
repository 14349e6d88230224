// The General MIDI percussion keys and the pad of Tamo's 18 that each one
// plays on: 1 kick, 2 snare, 3 side stick, 4 clap, 5-7 closed, pedal and open
// hi-hat, 8-13 toms from low to high, 14 crash, 15 ride, 16 ride bell,
// 17 tambourine, 18 cowbell. Keys without a pad of their own (congas,
// claves, triangles, ...) sit on the pad of the nearest role.
#pragma once

#include <string>
#include <vector>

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

// The words of a name in lower case: runs of letters or digits, with a
// capital inside a run starting a word ("BassDrum 2" -> bass, drum, 2;
// "HHOpen" -> hh, open).
std::vector<std::string> nameWords(const std::string& name);

// The pad a name suggests by its words, the most specific match winning
// ("Floor Tom", "Hat Open", "Ride Bell" a bell, "Kick Stomp" a kick); 0 when
// the name says nothing known.
int padFromName(const std::string& name);

// True for the pads of the three hi-hats.
inline bool isHatPad(int pad) {
    return pad >= kFirstHatPad && pad <= kLastHatPad;
}

} // namespace kitimport
