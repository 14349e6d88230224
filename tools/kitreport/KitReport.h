#pragma once

// The kit report: the measures of every sample of a kit, zone by zone, read
// from the files as a user's host would find them.

#include "SoundMeasures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kitreport {

struct ReportRow {
    int pad = 0; // 1..18 from a sample map, 0 for a file given on its own
    int rootKey = 0;
    int velocityLow = 1;
    int velocityHigh = 127;
    std::string name; // zone name, or the file name
    std::string file; // path as opened
    bool kickOrTom = false;
    kitgen::SoundMeasures measures;
    std::string error; // empty when the file was read
};

// Reads any file libsndfile reads into a Sound (at most two channels kept).
bool readSound(const std::string& path, kitgen::Sound& sound, std::string& error);

// One row per zone of a sample map (".txt" or ".smps"); the sample folder is
// taken relative to the map's folder. Returns false with a reason when the
// map cannot be read; rows of unreadable samples carry their error.
bool reportMap(const std::string& mapPath, std::vector<ReportRow>& rows, std::string& error);

// One row per audio file; a folder stands for the audio files in it, sorted.
bool reportFiles(const std::string& path, std::vector<ReportRow>& rows, std::string& error);

// The table: a header line, then one line per row.
void printReport(std::FILE* out, const std::vector<ReportRow>& rows);

} // namespace kitreport
