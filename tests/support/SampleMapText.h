// Sample map texts for tests: the header lines and one record per zone, as a
// map file holds them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testfiles {

// One zone record field by field, as text, so that a test may put anything
// into any field.
struct MapRecord {
    std::string pad = "1", start = "0", length = "0", root = "36", name = "Kick", file = "kick.wav",
                velocityLow = "1", velocityHigh = "127", keyLow = "35", keyHigh = "36",
                gainLeft = "1.0", gainRight = "1.0", group = "0", limit = "0";
    // Every field followed by a comma, then a line break.
    std::string text() const;
};

// The same record with numbers where numbers belong.
struct ZoneLine {
    int pad = 1;
    int rootKey = 36;
    std::string name = "Kick";
    std::string file = "kick.wav";
    int velocityLow = 1, velocityHigh = 127;
    int keyLow = 36, keyHigh = 36;
    std::string gainLeft = "1.0", gainRight = "1.0";
    int group = 0, groupLimit = 0;
    int startFrame = 0;
    MapRecord record() const;
};

// The header (magic, a free text, the sample folder, another free text)
// and the records.
std::string sampleMapText(const std::vector<MapRecord>& records,
                          const std::string& folder = "Samples");
std::string sampleMap(const std::string& folder, const std::vector<ZoneLine>& zones);

// One zone on each of the 18 pads: pad p on key 35 + p, named "P<p>", playing
// file(p), in group p % groups with a voice limit of the same number.
std::vector<ZoneLine> padZones(int groups, const std::function<std::string(int)>& file);

} // namespace testfiles
