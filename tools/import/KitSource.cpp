/*
 * Turns a path into a format and then into a Kit. recogniseSource looks at the file system, the
 * extension and, where these do not settle it, the content; readKitSource calls it first, refuses
 * a preset for anything but a SoundFont, and hands the path to the reader for that format.
 * Failures come back as false with a message in error.
 */
#include "KitSource.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "KitReaders.h"
#include "SoundFontRenderer.h"

namespace kitimport {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    return lowerCase(fs::path(path).extension().string());
}

// A file that is missing or shorter than 12 bytes fails the count and reads as no SoundFont. Bytes
// 4 to 7 hold the RIFF chunk size and are not compared.
bool startsAsSoundFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    return in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "sfbk", 4) == 0;
}

// Hydrogen's drumkit.xml has <drumkit_info>, DrumGizmo's <drumkit>; the root
// element is all that is read here (the reader reports XML errors).
bool drumkitFormat(const std::string& xmlPath, SourceFormat* format, std::string* error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(xmlPath.c_str());
    if (!parsed) {
        *error =
            xmlPath + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    if (document.child("drumkit_info")) {
        *format = SourceFormat::Hydrogen;
        return true;
    }
    if (document.child("drumkit")) {
        *format = SourceFormat::DrumGizmo;
        return true;
    }
    *error = xmlPath + " is neither a Hydrogen drumkit (<drumkit_info>) nor a DrumGizmo kit "
                       "(<drumkit>)";
    return false;
}

} // namespace

const char* formatName(SourceFormat format) {
    switch (format) {
    case SourceFormat::Hydrogen:
        return "Hydrogen drumkit";
    case SourceFormat::Sfz:
        return "SFZ";
    case SourceFormat::SoundFont:
        return "SoundFont 2";
    case SourceFormat::DrumGizmo:
        return "DrumGizmo kit";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new format is not handled.
    return "kit";
}

bool recogniseSource(const std::string& source, SourceFormat* format, std::string* error) {
    // The error_code overloads report a failed lookup as false instead of throwing, so an
    // unreadable path ends in a message below.
    std::error_code code;
    if (fs::is_directory(source, code)) {
        const fs::path xml = fs::path(source) / "drumkit.xml";
        if (!fs::is_regular_file(xml, code)) {
            *error = "the folder " + source + " holds no drumkit.xml";
            return false;
        }
        return drumkitFormat(xml.string(), format, error);
    }
    if (!fs::is_regular_file(source, code)) {
        *error = "cannot find " + source;
        return false;
    }
    const std::string extension = lowerExtension(source);
    if (extension == ".sfz") {
        *format = SourceFormat::Sfz;
        return true;
    }
    // The content test lets a SoundFont under another extension through. It comes after .sfz,
    // which is decided by name alone.
    if (extension == ".sf2" || startsAsSoundFont(source)) {
        *format = SourceFormat::SoundFont;
        return true;
    }
    if (extension == ".xml")
        return drumkitFormat(source, format, error);
    if (extension == ".h2drumkit") {
        *error = source + " is a packed Hydrogen drumkit; unpack it (tar -xf) and import its "
                          "folder";
        return false;
    }
    *error = "cannot tell what kind of kit " + source +
             " is (expected a drumkit folder or drumkit.xml, an .sfz or an .sf2 file)";
    return false;
}

bool readKitSource(const std::string& source, const std::string& preset, Kit* kit,
                   SourceFormat* format, std::string* error) {
    // The format must be known before the preset can be judged. It stays set in the caller's
    // variable even when the preset is refused or the reader fails.
    if (!recogniseSource(source, format, error))
        return false;
    if (!preset.empty() && *format != SourceFormat::SoundFont) {
        *error = std::string("--preset chooses a SoundFont preset; ") + source + " is a " +
                 formatName(*format);
        return false;
    }
    // A folder stands for its drumkit.xml; a named XML file is read itself.
    std::error_code code;
    // recogniseSource does not return the path it examined, so the folder case is worked out again
    // here.
    const std::string xml =
        fs::is_directory(source, code) ? (fs::path(source) / "drumkit.xml").string() : source;
    switch (*format) {
    case SourceFormat::Hydrogen:
        return readHydrogenKit(xml, kit, error);
    case SourceFormat::DrumGizmo:
        return readDrumGizmoKit(xml, kit, error);
    case SourceFormat::Sfz:
        return readSfzKit(source, kit, error);
    case SourceFormat::SoundFont:
        return renderSoundFontKit(source, preset, kit, error);
    }
    return false;
}

} // namespace kitimport
