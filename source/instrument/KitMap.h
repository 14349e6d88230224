// One loaded kit: the key map read from a sample map and what the engine
// derives from it. The engine plays one at a time; a new one can be built
// aside, on another thread, while the engine plays the old one.
#pragma once

#include <cstdint>

#include "Common/Limits.h"
#include "instrument/DrumKit.h"

struct SampleZone;

struct KitMap {
    // Key map, cell key x 128 + velocity: the zone a note plays, or null.
    SampleZone* zoneTable[kKeyMapCells];
    // For each pad, the lowest cell whose zone belongs to it and has sample
    // data; -1 when it has none.
    int32_t padFirstCell[kPadCount];
    // The limit each voice group gets while this kit plays: 32, or the
    // limit of the zone of the group in the highest cell.
    int32_t groupLimits[kVoiceGroupCount];
    int32_t zoneCount;
    // The generator of the random picks among alternatives: from the same
    // value at every load. Audio side only.
    uint32_t alternativeRandom;

    KitMap() noexcept; // empty: no zones
    ~KitMap();         // releases the zones

    // Releases the zones held, then reads `mapFileName` with its samples made
    // for `sampleRate` and derives the first cells and the group limits; a
    // zone whose group is 32 or more is put into no group. Answers the zones
    // read (0 for a map that could not be read).
    int32_t load(const char* mapFileName, double sampleRate);

    // Null for an empty cell or arguments outside the map.
    const SampleZone* zoneAt(int32_t key, int32_t velocity) const noexcept;
    // The zone at the pad's first cell, if it has sample data; else null.
    const SampleZone* padZone(int32_t pad) const noexcept;

    KitMap(const KitMap&) = delete;
    KitMap& operator=(const KitMap&) = delete;
};
