// The record the importer leaves beside every kit it writes: NAME.kit-files
// in the kit's folder, listing the kit's source and every file the import
// made, so that `tamo-host remove-kit` removes exactly those and nothing
// else. A kit without one was not imported (an installed kit, or one made by
// hand) and is never removed.
//
// The text is one entry a line: a word, a blank, the value.
//   tamo-drums-kit 1
//   name NAME
//   source SOURCE           (the path imported from)
//   format FORMAT           (as the importer names it)
//   file RELATIVE           (a file of the kit, relative to the kit's folder)
//   preset ABSOLUTE         (a file of the kit's LV2 preset bundle)
#pragma once

#include <string>
#include <vector>

namespace kitlibrary {

struct KitManifest {
    std::string name;
    std::string source;
    std::string format;
    std::vector<std::string> files;       // relative to the kit's folder, '/'-separated
    std::vector<std::string> presetFiles; // absolute
};

// The manifest of the kit `kitName` in `kitFolder`.
std::string kitManifestPath(const std::string& kitFolder, const std::string& kitName);

bool writeKitManifest(const std::string& path, const KitManifest& manifest, std::string* error);
// False with a message when the file is missing or is not a kit manifest.
bool readKitManifest(const std::string& path, KitManifest* manifest, std::string* error);

} // namespace kitlibrary
