// kit-report PATH...: prints the measures of every sample of a kit. A PATH
// is a sample map (".txt", ".smps": one line per zone, that is per pad and
// velocity layer), an audio file or a folder of audio files.
//
// kit-report --against REFERENCE PATH...: sets the hardest layer of every
// pad of each kit against the samples of the same family in REFERENCE (a
// folder of recorded samples, or a kit) and prints what falls outside.
//
// kit-report --sheet OUT.png PATH: draws the hardest layer of every pad (or
// every file) as waveforms over spectrograms into one picture.

#include "KitReport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool isMapPath(const std::string& path) {
    return (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) ||
           (path.size() > 5 && path.compare(path.size() - 5, 5, ".smps") == 0);
}

bool report(const std::string& path, std::vector<kitreport::ReportRow>& rows) {
    std::string error;
    const bool ok = isMapPath(path) ? kitreport::reportMap(path, rows, error)
                                    : kitreport::reportFiles(path, rows, error);
    if (!ok) {
        std::fprintf(stderr, "kit-report: %s\n", error.c_str());
    }
    return ok;
}

int usage() {
    std::fprintf(stderr, "usage: kit-report MAP|AUDIOFILE|FOLDER...\n"
                         "       kit-report --against REFERENCE MAP|AUDIOFILE|FOLDER...\n"
                         "       kit-report --sheet OUT.png MAP|AUDIOFILE|FOLDER\n"
                         "  times in ms (attack) and s (decays), frequencies in Hz, band "
                         "shares in dB of the total;\n"
                         "  lines%%: share of the 1-16 kHz energy in spectral lines, n: their "
                         "count, t/s: tail over strike centroid,\n"
                         "  in20: seconds within 20 dB of the peak, glide: strike over "
                         "fundamental (toms), width: side over middle\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    if (std::strcmp(argv[1], "--against") == 0) {
        std::vector<kitreport::ReportRow> reference;
        if (argc < 4 || !report(argv[2], reference)) {
            return argc < 4 ? usage() : 1;
        }
        int status = 0;
        for (int i = 3; i < argc; ++i) {
            std::vector<kitreport::ReportRow> rows;
            if (!report(argv[i], rows)) {
                status = 1;
                continue;
            }
            std::printf("== %s against %s\n", argv[i], argv[2]);
            kitreport::printDeviations(stdout, kitreport::compareWithReference(rows, reference));
        }
        return status;
    }
    if (std::strcmp(argv[1], "--sheet") == 0) {
        std::vector<kitreport::ReportRow> rows;
        if (argc != 4) {
            return usage();
        }
        if (!report(argv[3], rows)) {
            return 1;
        }
        const std::vector<const kitreport::ReportRow*> drawn = kitreport::sheetRows(rows);
        std::string error;
        if (!kitreport::writeSheet(argv[2], drawn, error)) {
            std::fprintf(stderr, "kit-report: %s\n", error.c_str());
            return 1;
        }
        // The legend: cells from left to right, then down.
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            std::printf("%2zu %3d %s\n", i + 1, drawn[i]->rootKey, drawn[i]->name.c_str());
        }
        return 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::vector<kitreport::ReportRow> rows;
        if (!report(path, rows)) {
            status = 1;
            continue;
        }
        std::printf("== %s\n", path.c_str());
        kitreport::printReport(stdout, rows);
        for (const kitreport::ReportRow& row : rows) {
            status = row.error.empty() ? status : 1;
        }
    }
    return status;
}
