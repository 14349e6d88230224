/*
 * Turns a sample map or loose audio files into report rows, measures their sounds and prints them
 * as a table. For a map, the module's own loader does the reading while RowRecorder notes a row
 * for each record, and the files are measured after the loader is done. Loose files get their rows
 * directly. A sound that cannot be read keeps its message in its row, so the rest of the report
 * goes on; both ways append to the caller's rows.
 */
#include "KitReport.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

#include "Common/AudioFile.h"
#include "Common/Limits.h"
#include "platform/Platform.h"
#include "samples/SampleMap.h"

namespace kitreport {

namespace {

// The rate the loader is asked for; the report measures the files as they are.
constexpr double kReadRate = 44100.0;

std::string lowered(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool isAudioFile(const std::filesystem::path& p) {
    // The extension is lowered first, so "KICK.WAV" is taken too.
    const std::string ext = lowered(p.extension().string());
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".aifc" || ext == ".flac" ||
           ext == ".ogg";
}

void measureInto(ReportRow& row) {
    kitgen::Sound sound;
    // On failure the message lands in the row's error and the measures stay as they were. The
    // order inside matters: measureCharacter needs the fundamental that measureSound finds.
    if (readSound(row.file, sound, row.error)) {
        row.measures = kitgen::measureSound(sound);
        row.character = kitgen::measureCharacter(sound, row.measures.fundamentalHz);
    }
}

} // namespace

bool readSound(const std::string& path, kitgen::Sound& sound, std::string& error) {
    // libsndfile wants the format field zero when a file is opened for reading.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // No handle exists after a failed open; a null one asks libsndfile for that last error.
        error = std::string("cannot read: ") + sf_strerror(nullptr);
        return false;
    }
    // Also guards the division by the channel count further down.
    if (info.channels < 1 || info.frames < 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "no audio in the file";
        return false;
    }
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    std::vector<double> frames;
    std::vector<double> chunk(4096 * channels);
    for (;;) {
        // The count is in frames, not values, so 4096 frames fill the chunk exactly. Reading on
        // until nothing comes makes the length what was really read, not what the header claims.
        const sf_count_t got = sf_readf_double(file, chunk.data(), 4096);
        if (got <= 0) {
            break;
        }
        frames.insert(frames.end(), chunk.begin(),
                      chunk.begin() +
                          static_cast<std::ptrdiff_t>(got) * static_cast<std::ptrdiff_t>(channels));
    }
    sf_close(file);
    const std::size_t n = frames.size() / channels;
    sound = kitgen::Sound(info.samplerate, n, channels > 1);
    // The values are interleaved: in stereo, frame 3 lies at 6 and 7. Channels beyond the second
    // are dropped.
    for (std::size_t i = 0; i < n; ++i) {
        sound.left[i] = frames[i * channels];
        if (channels > 1) {
            sound.right[i] = frames[i * channels + 1];
        }
    }
    return true;
}

namespace {

// The path in the loader's form: backslashes, no trailing one.
std::string loaderPath(const std::filesystem::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    // The size test leaves a path that is a lone backslash intact.
    while (text.size() > 1 && text.back() == '\\')
        text.pop_back();
    return text;
}

// The rows as the module's loader reads the map: one per record read, with
// the sample's path as the loader made it.
class RowRecorder : public SampleMapObserver {
  public:
    explicit RowRecorder(std::vector<ReportRow>& rows) : rows_(rows) {}
    void fieldRead(const MapField&) override {}
    void sampleOpened(int32_t, const char* path, const AudioFile&) override {
        char native[kPathSize];
        // If the path cannot be converted, the loader's own form is kept, so the row still names a
        // file.
        samplePath_ = platformNativePath(path, native, sizeof native) ? native : path;
    }
    void zoneRead(int32_t, const SampleZone& zone, bool) override {
        ReportRow row;
        // Counted from 1, which leaves 0 to mark loose files; familyOf and the choice of hardest
        // layers rely on that.
        row.pad = zone.pad + 1;
        row.rootKey = zone.rootKey;
        row.name = zone.name;
        row.file = samplePath_;
        row.velocityLow = zone.velocityLow;
        row.velocityHigh = zone.velocityHigh;
        row.kickOrTom = row.pad == 1 || (row.pad >= 8 && row.pad <= 13);
        row.set = zone.setNumber;
        rows_.push_back(row);
        // Cleared so that a record whose sample was not opened does not inherit the path of the
        // one before.
        samplePath_.clear();
    }
    void mapEnded(const MapStop& ended, int32_t) override { stop = ended; }
    MapStop stop;

  private:
    std::vector<ReportRow>& rows_;
    std::string samplePath_;
};

} // namespace

bool reportMap(const std::string& mapPath, std::vector<ReportRow>& rows, std::string& error) {
    std::error_code failure;
    // Made absolute so that a bare "kit.txt" still has a parent folder to pass to the loader.
    const std::filesystem::path path = std::filesystem::absolute(mapPath, failure);
    if (failure) {
        error = mapPath + ": cannot open";
        return false;
    }
    // The map's folder stands for the module's, as check-map takes it.
    std::vector<SampleZone*> table(static_cast<std::size_t>(kKeyMapCells), nullptr);
    RowRecorder recorder(rows);
    // The caller may bring rows of its own; those from here on belong to this map.
    const std::size_t first = rows.size();
    loadSampleMapFile(loaderPath(path).c_str(), loaderPath(path.parent_path()).c_str(),
                      table.data(), kReadRate, &recorder);
    // The rows have what they need from the zones, and measuring reads the files afresh, so the
    // loader's zones can go now.
    releaseZones(table.data());
    const MapStop& stop = recorder.stop;
    // A failure tied to no record, or one that left no rows, fails the whole report. Otherwise the
    // rows read so far are kept and the last one carries the reason, which also keeps it from
    // being measured below.
    if (stop.reason != MapFailure::None && (stop.zone < 0 || rows.size() == first)) {
        error = mapPath + ": " + mapFailureText(stop.reason);
        return false;
    }
    if (stop.reason != MapFailure::None)
        rows.back().error = std::string("the map stops here: ") + mapFailureText(stop.reason);
    for (std::size_t i = first; i < rows.size(); ++i)
        if (rows[i].error.empty())
            measureInto(rows[i]);
    return true;
}

bool reportFiles(const std::string& path, std::vector<ReportRow>& rows, std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            if (entry.is_regular_file() && isAudioFile(entry.path())) {
                files.push_back(entry.path());
            }
        }
        // The order of a directory listing is unspecified; sorting makes the report repeatable.
        std::sort(files.begin(), files.end());
    } else {
        // A file named outright is tried whatever its extension; if it cannot be read, its row
        // says so.
        files.push_back(path);
    }
    if (files.empty()) {
        error = path + ": no audio files";
        return false;
    }
    for (const auto& file : files) {
        ReportRow row;
        row.name = file.filename().string();
        row.file = file.string();
        const std::string name = lowered(row.name);
        row.kickOrTom =
            name.find("kick") != std::string::npos || name.find("tom") != std::string::npos;
        measureInto(row);
        rows.push_back(row);
    }
    return true;
}

void printReport(std::FILE* out, const std::vector<ReportRow>& rows) {
    std::fprintf(out, "pad key vel      name                  peak  first   LUFS  att.ms  dec20  "
                      "dec60  centr  roll50  roll90 <150Hz 150-500 500-2k  >1kHz  flat   fund\n");
    for (const ReportRow& r : rows) {
        char vel[16];
        std::snprintf(vel, sizeof vel, "%d-%d", r.velocityLow, r.velocityHigh);
        // The name is both padded and cut to 20 characters, so a long one cannot push the columns
        // out of line.
        std::fprintf(out, "%3d %3d %-8s %-20.20s ", r.pad, r.rootKey, vel, r.name.c_str());
        // Such a row has no measures to show, so its message takes their place.
        if (!r.error.empty()) {
            std::fprintf(out, " %s\n", r.error.c_str());
            continue;
        }
        const kitgen::SoundMeasures& m = r.measures;
        // Attack is held in seconds and shown in milliseconds: 0.004 prints as 4.0.
        std::fprintf(out,
                     "%6.1f %6.1f %6.1f %7.1f %6.3f %6.3f %6.0f %7.0f %7.0f %6.1f %7.1f %6.1f "
                     "%6.1f %6.4f",
                     m.peakDb, m.firstFrameDb, m.loudness, m.attack * 1000.0, m.decay20, m.decay60,
                     m.centroidHz, m.rolloff50Hz, m.rolloff90Hz, m.below150Db, m.body150to500Db,
                     m.mid500to2kDb, m.above1kDb, m.flatness);
        // The dash is padded to the width of the number it replaces, so the later columns stay
        // aligned.
        if (r.kickOrTom) {
            std::fprintf(out, " %6.1f", m.fundamentalHz);
        } else {
            std::fprintf(out, "      -");
        }
        const kitgen::CharacterMeasures& c = r.character;
        std::fprintf(out, " %5.1f %2d %5.2f %5.3f", c.lineShare * 100.0, c.lines, c.tailToStrike,
                     c.within20);
        // Shown for toms alone, as the comparison with a reference uses it for toms alone.
        if (familyOf(r) == Family::Tom) {
            std::fprintf(out, " %5.2f", c.strikeGlide);
        } else {
            std::fprintf(out, "     -");
        }
        std::fprintf(out, " %5.2f\n", c.width);
    }
}

} // namespace kitreport
