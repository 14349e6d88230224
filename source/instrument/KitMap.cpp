/*
 * Fills the cell table from a sample map and derives two lookups from it: each pad's first
 * playable cell and each voice group's limit. load() resets both before reading, then derives them
 * in one pass over the cells; padZone() depends on that pass, while zoneAt() reads the table
 * directly.
 */
#include "instrument/KitMap.h"

#include "samples/SampleMap.h"
#include "samples/SampleZone.h"

namespace {

constexpr int32_t kLoadGroupLimit = 32;

} // namespace

// The cells start null because the destructor hands the table to releaseZones() even if load()
// never ran.
KitMap::KitMap() noexcept : zoneCount(0), alternativeRandom(kAlternativeSeed) {
    for (auto& cell : zoneTable)
        cell = nullptr;
    for (auto& cell : padFirstCell)
        cell = -1;
    for (auto& limit : groupLimits)
        limit = kLoadGroupLimit;
}

KitMap::~KitMap() {
    releaseZones(zoneTable);
}

int32_t KitMap::load(const char* mapFileName, double sampleRate) {
    zoneCount = 0;
    for (auto& cell : padFirstCell)
        cell = -1;
    for (auto& limit : groupLimits)
        limit = kLoadGroupLimit;
    zoneCount = loadSampleMap(mapFileName, zoneTable, sampleRate);
    // Every load plays its sets from the start: the round-robin positions
    // are new with the zones, the random picks start from the same seed.
    alternativeRandom = kAlternativeSeed;

    // Ascending order settles ties: the first cell with samples keeps a pad, since later ones no
    // longer find -1, while the last zone with a limit overwrites its group's earlier ones.
    for (int32_t cell = 0; cell < kKeyMapCells; ++cell) {
        SampleZone* zone = zoneTable[cell];
        if (zone == nullptr)
            continue;
        if (zone->pad >= 0 && zone->pad < kPadCount && padFirstCell[zone->pad] == -1 &&
            zone->samples != nullptr)
            padFirstCell[zone->pad] = cell;
        if (zone->groupLimit != 0) {
            if (zone->group >= 0 && zone->group < kVoiceGroupCount) {
                groupLimits[zone->group] = zone->groupLimit;
            } else {
                // Clearing the limit too makes a further cell with the same zone skip this block.
                zone->group = 0;
                zone->groupLimit = 0;
            }
        }
    }
    return zoneCount;
}

const SampleZone* KitMap::zoneAt(int32_t key, int32_t velocity) const noexcept {
    if (key < 0 || key >= kMidiKeyCount || velocity < 0 || velocity >= kMidiVelocityCount)
        return nullptr;
    // Key 36 at velocity 100 reads cell 36 * 128 + 100 = 4708.
    return zoneTable[key * kMidiVelocityCount + velocity];
}

const SampleZone* KitMap::padZone(int32_t pad) const noexcept {
    if (pad < 0 || pad >= kPadCount || padFirstCell[pad] < 0)
        return nullptr;
    const SampleZone* zone = zoneTable[padFirstCell[pad]];
    return zone != nullptr && zone->samples != nullptr ? zone : nullptr;
}
