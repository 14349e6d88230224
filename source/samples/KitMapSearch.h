// Where the map of a kit named by a bare file name lies. Kits come from two
// folders: the one the module's maps are installed in, and the user's own kit
// folder (platformUserKitFolder), where imported kits go. The module's folder
// is searched first, so an installed kit always plays as installed; a map
// found in neither is left to the caller's fallback.
//
// Runs outside the audio path (it opens files); any thread.
#pragma once

#include <cstddef>

enum class KitMapPlace {
    None,   // in neither folder
    Module, // beside the module (or the folder that stands for it)
    User,   // in the user's kit folder
};

// Looks for `mapFileName` (a bare file name) in `moduleFolder` (module path
// form, no trailing separator), then in the user's kit folder. Where found,
// `mapPath` receives the map's path and `folder` its folder, where the map's
// relative sample folder starts; both in module path form and bounded by
// their capacities. A name with a separator, or one that does not fit, is
// found nowhere.
KitMapPlace findKitMap(const char* mapFileName, const char* moduleFolder, char* mapPath,
                       size_t mapPathCapacity, char* folder, size_t folderCapacity);
