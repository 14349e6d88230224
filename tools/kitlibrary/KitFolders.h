// The folders kits and their presets live in, as tamo-host and the importer
// see them (native paths). The module and the LV2 plug-in search the same
// places (source/samples/KitMapSearch.h).
#pragma once

#include <string>

namespace kitlibrary {

// The user's kit folder (${XDG_DATA_HOME:-$HOME/.local/share}/tamo-drums/kits,
// or %APPDATA%\Tamo Drums\Kits); empty when the environment names none.
std::string userKitFolder();

// The folder of the user's LV2 bundles, ~/.lv2, where hosts look for
// presets; empty where there is none to name (Windows, no HOME).
std::string userLv2Folder();

// Where the module in `moduleFolder` finds the map `mapName`: that folder
// first, then the user's kit folder. Empty when in neither.
std::string findKitMap(const std::string& moduleFolder, const std::string& mapName);

} // namespace kitlibrary
