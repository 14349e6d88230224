// kit-report PATH...: prints the measures of every sample of a kit. A PATH
// is a sample map (".txt", ".smps": one line per zone, that is per pad and
// velocity layer), an audio file or a folder of audio files.

#include "KitReport.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kit-report MAP|AUDIOFILE|FOLDER...\n"
                             "  times in ms (attack) and s (decays), frequencies in Hz, band "
                             "shares in dB of the total\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::vector<kitreport::ReportRow> rows;
        std::string error;
        const bool isMap = path.size() > 4 && (path.compare(path.size() - 4, 4, ".txt") == 0 ||
                                               path.compare(path.size() - 5, 5, ".smps") == 0);
        const bool ok = isMap ? kitreport::reportMap(path, rows, error)
                              : kitreport::reportFiles(path, rows, error);
        if (!ok) {
            std::fprintf(stderr, "kit-report: %s\n", error.c_str());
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
