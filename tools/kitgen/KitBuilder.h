#pragma once

// Writes one kit: its sample files and the sample map that ties them to
// pads, keys and velocities.
//
// Map text rules the module's reader imposes (and that the checks below
// keep): every field ends with a comma; text fields keep only letters,
// digits, period, colon, backslash and blank, so file and zone names use
// nothing else; the sample folder is relative to the module's folder and
// uses backslashes; a zone's root key lies inside its key range.

#include "Common/Limits.h"
#include "SampleMapWriter.h"
#include "SampleWriter.h"
#include "Sound.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kitgen {

// Receives each finished file: its path relative to the output folder (with
// '/' separators) and its bytes.
using FileSink = std::function<void(const std::string& path, const std::vector<uint8_t>& bytes)>;

using Renderer = std::function<Sound(int rate)>;

struct ZoneSpec {
    int pad = 1; // 1..18, as the map writes it
    int rootKey = 36;
    int keyLow = 36;
    int keyHigh = 36;
    int velocityLow = 1;
    int velocityHigh = 127;
    std::string name;     // pad label, at most kMaxZoneName characters
    std::string fileStem; // file name without extension
    int group = 0;
    int groupLimit = 0;
    int set = 0; // 0: a zone of its own; n: a member of set n (the first is its leader)
    mapfile::AlternativeMode mode = mapfile::AlternativeMode::RoundRobin;
};

// Longest zone name that fits the editor's pad label.
constexpr std::size_t kMaxZoneName = kPadLabelLength;

class KitBuilder {
  public:
    // mapFile: "GM Real Drumset.txt"; folder: the folder below "Kits".
    KitBuilder(std::string mapFile, std::string folder, FileSink sink);

    // Renders the sound at the format's rate, trims and levels it to peakDb
    // and writes it; the zone is listed in the map.
    void add(const ZoneSpec& zone, const SampleFormat& format, double peakDb,
             const Renderer& render);

    // Writes a sound that is levelled and trimmed already.
    void write(const ZoneSpec& zone, const SampleFormat& format, const Sound& sound);

    // Writes the map. Returns false when any zone broke a map rule; errors()
    // says which.
    bool finish();

    const std::vector<std::string>& errors() const { return problems; }

  private:
    void check(const ZoneSpec& zone);

    std::string mapFile;
    std::string folder;
    FileSink sink;
    std::vector<mapfile::MapRecord> records;
    std::vector<std::string> problems;
    std::vector<std::string> stems;
};

// True when every character survives the map's text reader.
bool isMapText(const std::string& text);

// Stable 32-bit hash of a text (FNV-1a), for seeds derived from names.
uint32_t hashOf(const std::string& text);

} // namespace kitgen
