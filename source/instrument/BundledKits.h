// The kits that come with the module, in program order: programs 0 to 9 are
// named after them and play their maps ("<name>.txt"); the later programs
// start as the first kit. The kit generator writes exactly these maps and the
// fallback map, and the build reads the list of files it installs from this
// header: keep the names as plain literals.
#pragma once

#include <cstdint>

constexpr int32_t kBundledKitCount = 10;
constexpr const char* kBundledKitNames[kBundledKitCount] = {
    "GM Real Drumset",  "GM Eighties Drumset", "GM Electro1 Drumset", "GM Electro2 Drumset",
    "GM Heavy Drumset", "GM Jazz Drumset",     "GM Power Drumset",    "GM Soul Drumset",
    "PostPro Soundset", "FX Soundset",
};

// The map a kit falls back to when its own map is missing or unreadable.
constexpr char kFallbackMapName[] = "Drums.smps";
