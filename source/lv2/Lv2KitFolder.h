// Where the LV2 plug-in finds its kits. The kits are installed once, beside
// the module; the plug-in's bundle does not carry a copy of its own but finds
// them from its own bundle path:
//   - in the bundle itself (a bundle that was given its kits);
//   - in the folder that holds the bundle (a build lays the bundle out inside
//     the module's folder);
//   - in ../../tamo-drums beside the bundle's LV2 folder (an install:
//     PREFIX/lib/lv2/tamo.lv2 and PREFIX/lib/tamo-drums).
// The first of these that holds the fallback map stands for the module's
// folder; kit maps named by the programs are then looked for there, then in
// the user's kit folder, as the module does.
//
// Not for the audio thread: these look at files.
#pragma once

#include <cstddef>

namespace tamo_lv2 {

// The kit folder for the bundle at `bundlePath` (native, with or without its
// trailing separator), native and with a trailing separator. False when the
// bundle path does not fit; a bundle where no candidate holds the fallback map
// answers its own (resolved) folder.
bool findKitFolder(const char* bundlePath, char* folder, size_t capacity);

// The native path of the kit map `name` (".txt" added unless it ends so):
// in `kitFolder` (native, trailing separator), else in the user's kit folder;
// the path in `kitFolder` when it is in neither, so that loading it fails
// and the fallback plays. False when the path does not fit.
bool kitMapPath(const char* kitFolder, const char* name, char* path, size_t capacity);

} // namespace tamo_lv2
