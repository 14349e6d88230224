/*
 * Resolves a sample name to a file on disk and supplies small path and level helpers. The lookup
 * tries the path as written, then walks it one part at a time, using sameWithoutCase where the
 * exact spelling is absent. The functions keep no state between calls.
 */
#include "SourceFiles.h"

#include <cctype>
#include <cmath>
#include <filesystem>

namespace kitimport {

namespace fs = std::filesystem;

namespace {

bool sameWithoutCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The unsigned char casts matter because std::tolower is undefined for negative values other
    // than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string findSourceFile(const std::string& folder, const std::string& name) {
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    std::error_code code;
    const fs::path wanted =
        fs::path(relative).is_absolute() ? fs::path(relative) : fs::path(folder) / relative;
    if (fs::is_regular_file(wanted, code))
        return wanted.string();
    // Part by part, each matched without case.
    fs::path found = fs::path(relative).is_absolute() ? fs::path("/") : fs::path(folder);
    for (const fs::path& part : fs::path(relative).relative_path()) {
        const std::string partName = part.string();
        if (partName == "." || partName.empty())
            continue;
        // Directory iteration leaves out the dot-dot entry, so it must be appended directly; a
        // search would find no match.
        if (partName == "..") {
            found /= part;
            continue;
        }
        // An exact spelling wins over a case variant, so "Kick" is kept even when "kick" sits
        // beside it.
        if (fs::exists(found / part, code)) {
            found /= part;
            continue;
        }
        bool matched = false;
        if (fs::is_directory(found, code)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(found, code)) {
                if (sameWithoutCase(entry.path().filename().string(), partName)) {
                    found = entry.path();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            return "";
    }
    // The walk may end on a folder, which counts as not found.
    return fs::is_regular_file(found, code) ? found.string() : "";
}

std::string fileStem(const std::string& path) {
    return fs::path(path).stem().string();
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// For example, 20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
double decibelsToGain(double decibels) {
    return std::pow(10.0, decibels / 20.0);
}

} // namespace kitimport
