// The General MIDI percussion keys and the pad of Tamo's 18 that each one
// plays on, as the one table of the tools gives them (GmDrums.h: a key's
// entry, with its pad label, or null), and the pads that the words of a name
// suggest.
#pragma once

#include <string>
#include <vector>

#include "GmDrums.h"

namespace kitimport {

using mapfile::GmDrum;
using mapfile::gmDrum;
using mapfile::isHatPad;
using mapfile::kFirstHatPad;
using mapfile::kFirstTomPad;
using mapfile::kLastHatPad;
using mapfile::kLastTomPad;

// The words of a name in lower case: runs of letters or digits, with a
// capital inside a run starting a word ("BassDrum 2" -> bass, drum, 2;
// "HHOpen" -> hh, open).
std::vector<std::string> nameWords(const std::string& name);

// The pad a name suggests by its words, the most specific match winning
// ("Floor Tom", "Hat Open", "Ride Bell" a bell, "Kick Stomp" a kick); 0 when
// the name says nothing known.
int padFromName(const std::string& name);

} // namespace kitimport
