/*
 * Stores an import's record as lines of text and reads it back. The writer builds the text in
 * memory and writes it in one go; the reader insists on the first line and then takes the entries
 * in whatever order they come. Both sides share kMagic and the entry words, so a word changed in
 * one must change in the other.
 */
#include "KitManifest.h"

#include <fstream>
#include <sstream>

namespace kitlibrary {

namespace {

const char kMagic[] = "tamo-drums-kit 1";
const char kSuffix[] = ".kit-files";

} // namespace

std::string kitManifestPath(const std::string& kitFolder, const std::string& kitName) {
    return kitFolder + "/" + kitName + kSuffix;
}

bool writeKitManifest(const std::string& path, const KitManifest& manifest, std::string* error) {
    std::ostringstream text;
    text << kMagic << "\nname " << manifest.name << "\nsource " << manifest.source << "\nformat "
         << manifest.format << "\n";
    for (const std::string& file : manifest.files)
        text << "file " << file << "\n";
    for (const std::string& file : manifest.presetFiles)
        text << "preset " << file << "\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text.str();
    // Closing flushes the buffered text, so a write that fails late still shows in the test below.
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool readKitManifest(const std::string& path, KitManifest* manifest, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "no record of an import (" + path + ")";
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        *error = path + " is not a record of an import";
        return false;
    }
    *manifest = KitManifest{};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string word = line.substr(0, blank);
        // The split is at the first blank, so a value may hold blanks: "file My Kit/kick 1.wav"
        // gives "file" and "My Kit/kick 1.wav".
        const std::string value = line.substr(blank + 1);
        if (word == "name")
            manifest->name = value;
        else if (word == "source")
            manifest->source = value;
        else if (word == "format")
            manifest->format = value;
        else if (word == "file")
            manifest->files.push_back(value);
        else if (word == "preset")
            manifest->presetFiles.push_back(value);
    }
    return true;
}

} // namespace kitlibrary
