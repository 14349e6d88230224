// The readers of the source formats. Each fills a kit description and lists
// what it leaves out in Kit::dropped; false with a message when the source
// cannot be imported at all (unreadable, malformed, a sample missing).
#pragma once

#include <string>
#include <vector>

#include "KitDescription.h"

namespace kitimport {

// A Hydrogen drumkit: its drumkit XML file, whatever its name (layers
// directly under each instrument, or under instrumentComponent as since
// 0.9.7); sample files are found in the file's folder.
bool readHydrogenKit(const std::string& xmlPath, Kit* kit, std::string* error);

// An SFZ file with its #include files and #define substitutions.
bool readSfzKit(const std::string& file, Kit* kit, std::string* error);

struct SoundFontPreset {
    int bank = 0;
    int program = 0;
    std::string name;
};

// The presets of a SoundFont 2 file, by bank and program.
bool listSoundFontPresets(const std::string& file, std::vector<SoundFontPreset>* presets,
                          std::string* error);

// One preset of a SoundFont 2 file: `choice` is "BANK:PROGRAM" or a preset
// name; empty takes the first preset of bank 128 (the drum bank), or the
// file's first preset when it has no drum bank. The zones are read as they
// are: each key plays its samples at its pitch, without envelopes, filters,
// loops or modulators (see renderSoundFontKit for the preset as a
// synthesizer plays it). `chosen`, when given, receives the preset read.
bool readSoundFontKit(const std::string& file, const std::string& choice, Kit* kit,
                      std::string* error, SoundFontPreset* chosen = nullptr);

// A DrumGizmo kit: its drumkit.xml, the instrument files it names and the
// midimap.xml beside it; the microphone channels are mixed to stereo.
bool readDrumGizmoKit(const std::string& drumkitFile, Kit* kit, std::string* error);

} // namespace kitimport
