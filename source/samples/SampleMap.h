// The sample map: a text file beside the plug-in module that names a folder
// of sample files and lists zones. Loading reads every zone's sample,
// converts it to floats at the host's rate and enters the zone into a key map
// of kKeyMapCells cells (key * 128 + velocity); later zones win cells that
// earlier ones held.
//
// These run outside the audio path (the instrument loads from its idle and
// resume handling) and may allocate. They are not re-entrant for one table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "samples/SampleZone.h"

// Clears zoneTable, then loads the map `mapFileName` (a bare file name) from
// the folder of the plug-in's module file. Answers the number of zones
// accepted; 0 with an empty table when the map is missing or its header is
// wrong. A zone that breaks a rule, or whose sample cannot be loaded, ends
// the map after the zones accepted before it.
int32_t loadSampleMap(const char* mapFileName, SampleZone** zoneTable, double hostSampleRate);

// The same for map text held in memory; relative sample folders are taken
// relative to `moduleFolder` (backslash form, no trailing backslash).
int32_t loadSampleMapFromText(const char* text, size_t length, const char* moduleFolder,
                              SampleZone** zoneTable, double hostSampleRate);

// Deletes every distinct zone of the table once, with its samples, and
// empties all cells.
void releaseZones(SampleZone** zoneTable);
