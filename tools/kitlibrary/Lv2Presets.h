// LV2 presets of the plug-in, as Turtle: the bundle's presets of its 20
// programs and the preset each imported kit gets in the user's ~/.lv2. A
// preset sets every control port and restores the plug-in's state (the
// program and the programs' names), so choosing one in a host's preset menu
// renames a program to the kit and loads its map, as renaming a program does
// in the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kitlibrary {

// `text` as a Turtle string literal, quotes and backslashes escaped.
std::string turtleString(const std::string& text);

// The control-port symbol of parameter `index` (0..73): "volume",
// "velocity", "pad1_volume" .. "pad18_output".
std::string parameterPortSymbol(int32_t index);

struct PresetSettings {
    std::string label;                     // the name the host's menu shows
    int32_t program = 0;                   // the program chosen (the Kit port)
    std::vector<std::string> programNames; // names of programs 0, 1, ...
    std::vector<float> parameters;         // the parameter ports, by parameter index
};

// The URI of the bundle's preset for `program` (0-based), and of an
// imported kit's preset.
std::string programPresetUri(int32_t program);
std::string kitPresetUri(const std::string& kitName);

// A preset's own description: its ports and state, as the subject `subject`
// ("<>" in a file of its own).
std::string presetTurtle(const std::string& subject, const PresetSettings& settings);

// The manifest entry that lets hosts find the preset described in
// `fileName` (relative to the manifest).
std::string presetManifestEntry(const std::string& subject, const std::string& label,
                                const std::string& fileName);

// The prefixes preset Turtle uses.
std::string presetPrefixes();

// Writes the preset of an imported kit as a bundle of its own in
// `lv2Folder` (~/.lv2): a folder named after the kit holding manifest.ttl and
// preset.ttl. An existing preset bundle of that name is written over: it is
// the same kit's. Answers the files written, or false with a message.
bool writeKitPreset(const std::string& lv2Folder, const std::string& kitName,
                    const PresetSettings& settings, std::vector<std::string>* files,
                    std::string* error);

// The folder name of an imported kit's preset bundle, and whether a folder
// name is one (remove-kit removes only those).
std::string kitPresetBundleName(const std::string& kitName);
bool isKitPresetBundleName(const std::string& folderName);

} // namespace kitlibrary
