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
    int set = 0; // alternatives: the set the zone belongs to, 0 for none
    kitgen::SoundMeasures measures;
    kitgen::CharacterMeasures character;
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

// The family of drum a row belongs to: from the root key for a map's zones,
// from the words of the file name for loose files ("Snare-Hard.wav").
enum class Family {
    None,
    Kick,
    Snare,
    Stick,
    Clap,
    HatClosed,
    HatPedal,
    HatOpen,
    Tom,
    Crash,
    China,
    Splash,
    Ride,
    Bell,
    Tambourine,
    Cowbell
};
Family familyOf(const ReportRow& row);
const char* familyName(Family family);

// One measure that falls outside the range the reference samples of its
// family span (widened by a tolerance).
struct Deviation {
    Family family;
    std::string measure;
    std::string row; // the name of the row measured
    double value;
    double low;
    double high;
};

// Sets the hardest layer of every key of a kit against the reference rows
// of the same family (all their layers); families without references are
// left out.
std::vector<Deviation> compareWithReference(const std::vector<ReportRow>& kit,
                                            const std::vector<ReportRow>& reference);
void printDeviations(std::FILE* out, const std::vector<Deviation>& deviations);

// The rows to draw: the hardest layer of every key of a map, every file
// otherwise, in order.
std::vector<const ReportRow*> sheetRows(const std::vector<ReportRow>& rows);

// Draws the rows as a sheet of cells, four to a line (one wide cell for a
// single row): each a waveform over a spectrogram (logarithmic frequency,
// 40 Hz to 20 kHz; 90 dB of range). False with a message when a file cannot
// be read or written.
bool writeSheet(const std::string& pngPath, const std::vector<const ReportRow*>& rows,
                std::string& error);

} // namespace kitreport
