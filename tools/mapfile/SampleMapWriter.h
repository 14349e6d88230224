// The sample map writer that the importer and the kit generator share. It
// formats what it is given: the callers keep names and files to the
// characters the module's map reader keeps, and keys, velocities and gains
// inside the ranges it accepts.
#pragma once

#include <string>
#include <vector>

namespace mapfile {

enum class AlternativeMode { RoundRobin = 1, Random = 2 };

struct MapRecord {
    int pad = 1; // 1-based, as the map writes it
    int rootKey = 36;
    std::string name;
    std::string file;
    int velocityLow = 1, velocityHigh = 127, keyLow = 36, keyHigh = 36;
    double gainLeft = 1.0, gainRight = 1.0;
    int group = 0, groupLimit = 0;
    int set = 0; // 0: the zone stands alone; n >= 1: a member of set n
    AlternativeMode mode = AlternativeMode::RoundRobin;
};

// The whole map text, "\r\n" after every field line. A map with any record
// in a set declares alternatives in its fourth field and writes two more
// fields (set, mode) per record; a map without sets keeps the 14-field
// records.
std::string sampleMapText(const std::string& comment, const std::string& folderField,
                          const std::vector<MapRecord>& records);

} // namespace mapfile
