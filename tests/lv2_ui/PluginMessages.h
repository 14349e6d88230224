// The notify port's messages as the plug-in sends them, forged for the
// panel's tests with a host's URID map: the atom's bytes, header included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <lv2/urid/urid.h>

std::vector<uint8_t> forgePanelState(LV2_URID_Map* map, uint32_t lights, bool echo);
// One label per name (pads past the names get none); with `groups` given,
// their voice groups too.
std::vector<uint8_t> forgePadLabels(LV2_URID_Map* map, const std::vector<std::string>& names,
                                    const std::vector<int32_t>& groups = {});
