/*
 * Turns zone descriptions into the text of a sample map. padZones makes one ZoneLine per pad,
 * record() turns its numbers into text fields, and sampleMapText puts the header before the
 * records. Tests that need malformed fields can fill a MapRecord themselves and enter at
 * sampleMapText.
 */
#include "support/SampleMapText.h"

namespace testfiles {

std::string MapRecord::text() const {
    std::string out;
    // The order of this list is the column order of the file, whatever order the struct declares.
    for (const std::string* field :
         {&pad, &start, &length, &root, &name, &file, &velocityLow, &velocityHigh, &keyLow,
          &keyHigh, &gainLeft, &gainRight, &group, &limit})
        out += *field + ",";
    return out + "\r\n";
}

MapRecord ZoneLine::record() const {
    // length is not set below, so it keeps its default "0".
    MapRecord r;
    r.pad = std::to_string(pad);
    r.start = std::to_string(startFrame);
    r.root = std::to_string(rootKey);
    r.name = name;
    r.file = file;
    r.velocityLow = std::to_string(velocityLow);
    r.velocityHigh = std::to_string(velocityHigh);
    r.keyLow = std::to_string(keyLow);
    r.keyHigh = std::to_string(keyHigh);
    r.gainLeft = gainLeft;
    r.gainRight = gainRight;
    r.group = std::to_string(group);
    r.limit = std::to_string(groupLimit);
    return r;
}

std::string sampleMapText(const std::vector<MapRecord>& records, const std::string& folder) {
    std::string text = "mox samples,\r\nTest kit,\r\n" + folder + ",\r\nfree text,\r\n";
    for (const MapRecord& record : records)
        text += record.text();
    return text;
}

std::string sampleMap(const std::string& folder, const std::vector<ZoneLine>& zones) {
    std::vector<MapRecord> records;
    for (const ZoneLine& zone : zones)
        records.push_back(zone.record());
    return sampleMapText(records, folder);
}

std::vector<ZoneLine> padZones(int groups, const std::function<std::string(int)>& file) {
    std::vector<ZoneLine> zones;
    for (int pad = 1; pad <= 18; ++pad) {
        ZoneLine zone;
        zone.pad = pad;
        zone.rootKey = zone.keyLow = zone.keyHigh = 35 + pad;
        zone.name = "P" + std::to_string(pad);
        zone.file = file(pad);
        // groups must not be 0. With 3 groups, pad 4 gets group 1 and limit 1, while pad 6 gets 0
        // for both.
        zone.group = zone.groupLimit = pad % groups;
        zones.push_back(zone);
    }
    return zones;
}

} // namespace testfiles
