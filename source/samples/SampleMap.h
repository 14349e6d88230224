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

#include "Common/AudioFileFailure.h"
#include "samples/MapFieldReader.h"
#include "samples/SampleZone.h"

class AudioFile;

// Why reading a map stopped. Every refusal has its reason; the loaders still
// answer only the number of zones accepted.
enum class MapFailure : uint8_t {
    None,                // read to its end: the text ended where a record would begin
    NoModuleFolder,      // the module's own path could not be had
    MapPathTooLong,      // the map's path does not fit
    CannotOpenMap,       // the map file is missing or cannot be read
    TextEnded,           // the text ended inside the header or a record
    EmptyHeaderField,    // a header field with no character kept
    NotASampleMap,       // the first field is not "mox samples"
    NotANumber,          // a number field without digits, or cut at a '-' or an eleventh digit
    PadBelowOne,         // pad 0
    RootKeyOutOfRange,   // a root key outside 1..127
    EmptyName,           // a zone name with no character kept
    EmptySampleField,    // a sample file name with no character kept
    SampleFolderTooLong, // the module folder and the sample folder do not fit one path
    SamplePathTooLong,   // the sample folder and the file name do not fit one path
    SampleRefused,       // the file reader refused the sample (MapStop::sample says why)
    NoFrames,            // the sample holds no frames from the start frame on
    OutOfMemory,         // a sample buffer could not be had
};

// A short text for the reason, for messages.
const char* mapFailureText(MapFailure failure);

// Where and why reading a map stopped.
struct MapStop {
    MapFailure reason = MapFailure::None;
    int32_t zone = -1;  // 0-based record; -1 in the header or before it
    int32_t field = 0;  // 1-based field of the header or the record; 0: the file itself
    int64_t offset = 0; // byte at which that field begins
    AudioFileFailure sample = AudioFileFailure::None; // for SampleRefused
};

// One field as the reader took it.
struct MapField {
    int32_t zone;       // 0-based record; -1 for the four header fields
    int32_t field;      // 1-based within the header or the record
    int64_t begin;      // its first byte that is not a blank, tab or line break
    int64_t end;        // where the next field's reading begins
    MapFieldEnd ending; // how its reading ended
    int32_t integer;    // number fields: the value read (-1: none)
    float real;         // real fields: the value read (-1.0: none)
    const char* text;   // text fields: the characters kept; null for numbers
};

// Told about every step of a load, in order, by the code that loads; the
// module loads without one. Calls come on the loading thread.
class SampleMapObserver {
  public:
    virtual ~SampleMapObserver() = default;
    virtual void fieldRead(const MapField& field) = 0;
    // The sample file of record `zone` once its path was made, whether or
    // not the file could be read (file.failure() says why not).
    virtual void sampleOpened(int32_t zone, const char* path, const AudioFile& file) = 0;
    // After a record's fields; `zone` holds the values they gave. An accepted
    // zone is then in the table (until a later zone hides it).
    virtual void zoneRead(int32_t index, const SampleZone& zone, bool accepted) = 0;
    virtual void mapEnded(const MapStop& stop, int32_t zonesAccepted) = 0;
};

// Clears zoneTable, then loads the map `mapFileName`: a bare file name from
// the folder of the plug-in's module file or, where it is not there, from the
// user's kit folder (KitMapSearch.h); or an absolute path (drive or
// double-backslash form). The folder the map is found in then stands for the
// module's.
// Answers the number of zones accepted; 0 with an empty table when the map
// is missing or its header is wrong. A zone that breaks a rule, or whose
// sample cannot be loaded, ends the map after the zones accepted before it.
int32_t loadSampleMap(const char* mapFileName, SampleZone** zoneTable, double hostSampleRate,
                      SampleMapObserver* observer = nullptr);

// The same for the map file at `mapPath`, with relative sample folders taken
// relative to `moduleFolder` (backslash form, no trailing backslash).
int32_t loadSampleMapFile(const char* mapPath, const char* moduleFolder, SampleZone** zoneTable,
                          double hostSampleRate, SampleMapObserver* observer = nullptr);

// The same for map text held in memory.
int32_t loadSampleMapFromText(const char* text, size_t length, const char* moduleFolder,
                              SampleZone** zoneTable, double hostSampleRate,
                              SampleMapObserver* observer = nullptr);

// Deletes every distinct zone of the table once, with its samples, and
// empties all cells.
void releaseZones(SampleZone** zoneTable);
