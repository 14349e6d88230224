// Recognises what a source names (a Hydrogen or DrumGizmo drumkit folder or
// drumkit.xml, an SFZ file, a SoundFont 2 file) and reads it.
#pragma once

#include <string>

#include "KitDescription.h"

namespace kitimport {

enum class SourceFormat { Hydrogen, Sfz, SoundFont, DrumGizmo };

const char* formatName(SourceFormat format);

// False with a message when the source is none of the formats.
bool recogniseSource(const std::string& source, SourceFormat* format, std::string* error);

// `preset` chooses the SoundFont preset (see readSoundFontKit); other
// formats refuse it.
bool readKitSource(const std::string& source, const std::string& preset, Kit* kit,
                   SourceFormat* format, std::string* error);

} // namespace kitimport
