#pragma once

#include "GmKit.h"

namespace kitgen {

// Drum kits in the General MIDI layout.
DrumKitStyle realKit();
DrumKitStyle eightiesKit();
DrumKitStyle heavyKit();
DrumKitStyle jazzKit();
DrumKitStyle powerKit();
DrumKitStyle soulKit();
DrumKitStyle electro1Kit();
DrumKitStyle electro2Kit();
// The compact kit behind the fallback map.
DrumKitStyle basicKit();

// The two sound sets use the 18 pads' keys with sounds of their own.
bool buildPostProSet(const FileSink& sink, std::vector<std::string>& errors);
bool buildFxSet(const FileSink& sink, std::vector<std::string>& errors);

// Every map and sample of the bundle. Returns false (with the reasons in
// errors) when a kit breaks a map rule.
bool generateAllKits(const FileSink& sink, std::vector<std::string>& errors);

} // namespace kitgen
