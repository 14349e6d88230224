/*
 * Builds preset Turtle as plain strings and writes it out as a bundle of two files. The preset
 * text and the manifest entry rely on the names declared by presetPrefixes, which therefore goes
 * first in both files. The same subject URI stands in both, which is how a host joins the entry to
 * the description. Numbers, strings and URI parts each have a helper that gives them a form Turtle
 * accepts.
 */
#include "Lv2Presets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "instrument/DrumKit.h"
#include "lv2/Lv2Protocol.h"

namespace kitlibrary {

namespace {

namespace fs = std::filesystem;

// The order is that of the parameter blocks: parameterPortSymbol picks the word by block number.
const char* const kPadParameterWords[4] = {"volume", "tune", "pan", "output"};
const char kBundlePrefix[] = "tamo-drums-";
const char kBundleSuffix[] = ".preset.lv2";

// Shortest text that reads back as the same float.
std::string number(float value) {
    char text[32];
    // Nine significant digits are enough to tell any two floats apart, so the loop ends on an
    // exact text at the latest there. 12 fails as "1e+01" and stops at "12".
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    std::string s(text);
    // A bare "12" would be an integer in Turtle, so it becomes "12.0". A text with an exponent,
    // such as "1e+02" for 100, is a double already and stays as it is.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// Letters and digits as they are, everything else percent-encoded.
std::string uriPart(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Without the unsigned value, a byte above 127 could be negative and print as eight hex
        // digits, too long for the buffer.
        const auto u = static_cast<unsigned char>(c);
        // Hyphen, dot and underscore also pass unchanged.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '.' || c == '_') {
            out += c;
        } else {
            // Room for the percent sign, two hex digits and the terminating zero: a blank becomes
            // "%20".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            out += escaped;
        }
    }
    return out;
}

bool writeText(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is tested after closing, when the buffered text has been handed over.
    out.close();
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string quoted(const std::string& text) {
    return turtleString(text);
}

} // namespace

std::string turtleString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string parameterPortSymbol(int32_t index) {
    if (index == kParamVolume)
        return "volume";
    if (index == kParamVelocity)
        return "velocity";
    // The pad parameters lie in blocks of kPadCount, one block for each word, with the pads in
    // order inside it. With 18 pads, offset 19 gives block 1 and pad 1, which is "pad2_tune". An
    // index past the last block would read beyond kPadParameterWords.
    const int32_t block = (index - kParamPadVolume) / kPadCount;
    const int32_t pad = (index - kParamPadVolume) % kPadCount;
    return "pad" + std::to_string(pad + 1) + "_" + kPadParameterWords[block];
}

std::string programPresetUri(int32_t program) {
    // Programs count from 0 in the code and from 1 in the URI: program 0 is "program1".
    return std::string(TAMO_LV2_PREFIX) + "program" + std::to_string(program + 1);
}

std::string kitPresetUri(const std::string& kitName) {
    return std::string(TAMO_LV2_PREFIX) + "kit-" + uriPart(kitName);
}

std::string presetPrefixes() {
    return "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";
}

std::string presetTurtle(const std::string& subject, const PresetSettings& settings) {
    std::ostringstream t;
    // One subject carries the whole description, so its properties are joined by semicolons and
    // the ports by commas. The kit port comes first without a comma, and the loop below puts one
    // before each parameter port.
    t << subject << "\n    a pset:Preset ;\n"
      << "    lv2:appliesTo <" << tamo_lv2::kPluginUri << "> ;\n"
      << "    rdfs:label " << quoted(settings.label) << " ;\n"
      << "    lv2:port [\n        lv2:symbol \"kit\" ;\n        pset:value "
      << number(static_cast<float>(settings.program)) << "\n    ]";
    for (size_t index = 0; index < settings.parameters.size(); ++index)
        t << " , [\n        lv2:symbol " << quoted(parameterPortSymbol(int32_t(index)))
          << " ;\n        pset:value " << number(settings.parameters[index]) << "\n    ]";
    // The state the plug-in saves: its program and the programs' names.
    t << " ;\n    state:state [\n"
      << "        <" << tamo_lv2::kStateProgram << "> \"" << settings.program << "\"^^xsd:int ;\n"
      << "        <" << tamo_lv2::kStateProgramNames << "> [\n"
      << "            a atom:Tuple ;\n            rdf:value (";
    // The names go out in program order with no numbers beside them, so a name's position is what
    // ties it to its program.
    for (const std::string& name : settings.programNames)
        t << "\n                " << quoted(name);
    t << "\n            )\n        ]\n    ] .\n";
    return t.str();
}

std::string presetManifestEntry(const std::string& subject, const std::string& label,
                                const std::string& fileName) {
    std::ostringstream t;
    t << subject << "\n    a pset:Preset ;\n"
      << "    lv2:appliesTo <" << tamo_lv2::kPluginUri << "> ;\n"
      << "    rdfs:label " << quoted(label) << " ;\n"
      << "    rdfs:seeAlso <" << fileName << "> .\n";
    return t.str();
}

std::string kitPresetBundleName(const std::string& kitName) {
    std::string name = kBundlePrefix;
    for (char c : kitName) {
        const auto u = static_cast<unsigned char>(c);
        // Each byte outside this set turns into one hyphen, so a letter of two bytes in UTF-8
        // gives two. "Big Kit" becomes "tamo-drums-Big-Kit.preset.lv2".
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || c == '.' || c == '_' || c == '-';
        name += plain ? c : '-';
    }
    return name + kBundleSuffix;
}

bool isKitPresetBundleName(const std::string& folderName) {
    const std::string prefix = kBundlePrefix;
    const std::string suffix = kBundleSuffix;
    // The size test comes first because the subtraction below would wrap round for a name shorter
    // than the suffix. Being strict, it also demands at least one character between prefix and
    // suffix.
    return folderName.size() > prefix.size() + suffix.size() &&
           folderName.compare(0, prefix.size(), prefix) == 0 &&
           folderName.compare(folderName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeKitPreset(const std::string& lv2Folder, const std::string& kitName,
                    const PresetSettings& settings, std::vector<std::string>* files,
                    std::string* error) {
    const fs::path bundle = fs::path(lv2Folder) / kitPresetBundleName(kitName);
    std::error_code code;
    fs::create_directories(bundle, code);
    // A folder that already exists is no error here, which lets a second import write over the
    // first.
    if (code) {
        *error = "cannot make " + bundle.string() + ": " + code.message();
        return false;
    }
    const std::string uri = "<" + kitPresetUri(kitName) + ">";
    const fs::path manifest = bundle / "manifest.ttl";
    const fs::path preset = bundle / "preset.ttl";
    if (!writeText(manifest,
                   presetPrefixes() + presetManifestEntry(uri, settings.label, "preset.ttl"),
                   error) ||
        !writeText(preset, presetPrefixes() + presetTurtle(uri, settings), error))
        return false;
    // The paths are added once both files are written, so a failed call leaves the caller's list
    // as it was.
    files->push_back(preset.string());
    files->push_back(manifest.string());
    return true;
}

} // namespace kitlibrary
