#include "KitReport.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kitreport {

namespace {

// A sample map's fields: each ends with a comma; line breaks are not part of
// any field.
std::vector<std::string> mapFields(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == ',') {
            const auto first = field.find_first_not_of(" \t");
            const auto last = field.find_last_not_of(" \t");
            fields.push_back(first == std::string::npos ? ""
                                                        : field.substr(first, last - first + 1));
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    return fields;
}

constexpr std::size_t kHeaderFields = 4;
constexpr std::size_t kZoneFields = 14;
// Maps that declare alternatives carry a set and a mode after each zone.
constexpr std::size_t kZoneFieldsWithSets = 16;

bool declaresAlternatives(const std::string& field) {
    const std::string word = "alternatives";
    for (std::size_t at = field.find(word); at != std::string::npos;
         at = field.find(word, at + 1)) {
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(field[at - 1]));
        const std::size_t end = at + word.size();
        const bool endsWord =
            end == field.size() || !std::isalnum(static_cast<unsigned char>(field[end]));
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool isAudioFile(const std::filesystem::path& p) {
    const std::string ext = lowered(p.extension().string());
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".aifc" || ext == ".flac" ||
           ext == ".ogg";
}

void measureInto(ReportRow& row) {
    kitgen::Sound sound;
    if (readSound(row.file, sound, row.error)) {
        row.measures = kitgen::measureSound(sound);
        row.character = kitgen::measureCharacter(sound, row.measures.fundamentalHz);
    }
}

} // namespace

bool readSound(const std::string& path, kitgen::Sound& sound, std::string& error) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = std::string("cannot read: ") + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.frames < 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "no audio in the file";
        return false;
    }
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    std::vector<double> frames;
    std::vector<double> chunk(4096 * channels);
    for (;;) {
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
    for (std::size_t i = 0; i < n; ++i) {
        sound.left[i] = frames[i * channels];
        if (channels > 1) {
            sound.right[i] = frames[i * channels + 1];
        }
    }
    return true;
}

bool reportMap(const std::string& mapPath, std::vector<ReportRow>& rows, std::string& error) {
    std::ifstream in(mapPath, std::ios::binary);
    if (!in) {
        error = mapPath + ": cannot open";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> fields = mapFields(text);
    const std::size_t zoneFields = fields.size() >= kHeaderFields && declaresAlternatives(fields[3])
                                       ? kZoneFieldsWithSets
                                       : kZoneFields;
    if (fields.size() < kHeaderFields || (fields.size() - kHeaderFields) % zoneFields != 0) {
        error = mapPath + ": not a sample map (" + std::to_string(fields.size()) + " fields)";
        return false;
    }
    std::string folder = fields[2];
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::filesystem::path base =
        std::filesystem::path(mapPath).parent_path() / std::filesystem::path(folder);
    for (std::size_t i = kHeaderFields; i < fields.size(); i += zoneFields) {
        auto number = [&](std::size_t k) { return std::atoi(fields[i + k].c_str()); };
        ReportRow row;
        row.pad = number(0);
        row.rootKey = number(3);
        row.name = fields[i + 4];
        row.file = (base / fields[i + 5]).string();
        row.velocityLow = number(6);
        row.velocityHigh = number(7);
        row.kickOrTom = row.pad == 1 || (row.pad >= 8 && row.pad <= 13);
        row.set = zoneFields == kZoneFieldsWithSets ? number(14) : 0;
        measureInto(row);
        rows.push_back(row);
    }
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
        std::sort(files.begin(), files.end());
    } else {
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
        std::fprintf(out, "%3d %3d %-8s %-20.20s ", r.pad, r.rootKey, vel, r.name.c_str());
        if (!r.error.empty()) {
            std::fprintf(out, " %s\n", r.error.c_str());
            continue;
        }
        const kitgen::SoundMeasures& m = r.measures;
        std::fprintf(out,
                     "%6.1f %6.1f %6.1f %7.1f %6.3f %6.3f %6.0f %7.0f %7.0f %6.1f %7.1f %6.1f "
                     "%6.1f %6.4f",
                     m.peakDb, m.firstFrameDb, m.loudness, m.attack * 1000.0, m.decay20, m.decay60,
                     m.centroidHz, m.rolloff50Hz, m.rolloff90Hz, m.below150Db, m.body150to500Db,
                     m.mid500to2kDb, m.above1kDb, m.flatness);
        if (r.kickOrTom) {
            std::fprintf(out, " %6.1f", m.fundamentalHz);
        } else {
            std::fprintf(out, "      -");
        }
        const kitgen::CharacterMeasures& c = r.character;
        std::fprintf(out, " %5.1f %2d %5.2f %5.3f", c.lineShare * 100.0, c.lines, c.tailToStrike,
                     c.within20);
        if (familyOf(r) == Family::Tom) {
            std::fprintf(out, " %5.2f", c.strikeGlide);
        } else {
            std::fprintf(out, "     -");
        }
        std::fprintf(out, " %5.2f\n", c.width);
    }
}

} // namespace kitreport
