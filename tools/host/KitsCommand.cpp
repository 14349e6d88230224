// tamo-host kits and remove-kit: the kits the module and the LV2 plug-in
// play, from the module's folder and the user's kit folder, and the removal
// of a kit that import wrote, by the record it left (KitManifest.h).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "HostProgram.h"
#include "KitFolders.h"
#include "KitManifest.h"
#include "Lv2Presets.h"

namespace tamohost {

namespace {

namespace fs = std::filesystem;

struct KitEntry {
    std::string name;
    fs::path map;
    std::string place; // "module" or "user"
    // For an imported kit, the sizes of the files its record lists; otherwise the map plus
    // everything in its sample folder.
    uintmax_t bytes = 0;
    std::string source;
    bool hidden = false; // a kit of the same name beside the module plays instead
};

// The sample folder a map names (its third field), as a path from the map's
// folder; empty when the map cannot be read.
fs::path sampleFolderOf(const fs::path& map) {
    std::ifstream in(map, std::ios::binary);
    std::string field;
    // Each pass overwrites the field, so after three reads it holds the text between the second
    // and third comma. A map with fewer than three fields ends in an empty path.
    for (int i = 0; i < 3; ++i)
        if (!std::getline(in, field, ','))
            return {};
    std::string folder;
    // Line breaks and tabs are dropped and backslashes become slashes, so "samples\snare" also
    // works where only "/" separates folders.
    for (char c : field)
        if (c != '\r' && c != '\n' && c != '\t')
            folder += c == '\\' ? '/' : c;
    const size_t first = folder.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    folder.erase(0, first);
    // Two leading slashes mean a path from the root: one is dropped, so "//kits/a" becomes
    // "/kits/a" and the map's folder plays no part.
    if (folder.size() > 2 && folder[0] == '/' && folder[1] == '/')
        return fs::path(folder.substr(1));
    return map.parent_path() / folder;
}

uintmax_t folderBytes(const fs::path& folder) {
    uintmax_t bytes = 0;
    std::error_code code;
    // The error-code forms keep the walk from throwing. A missing folder counts as 0 bytes, and an
    // error while advancing ends the walk with the sum so far.
    for (auto it = fs::recursive_directory_iterator(folder, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code))
        if (it->is_regular_file(code))
            bytes += it->file_size(code);
    return bytes;
}

std::string sizeText(uintmax_t bytes) {
    char text[32];
    // Decimal megabytes: 1500000 bytes print as "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

std::vector<KitEntry> kitsIn(const std::string& folder, const std::string& place) {
    std::vector<KitEntry> kits;
    std::error_code code;
    // A folder that is unknown or does not exist simply has no kits; callers need not check first.
    if (folder.empty() || !fs::is_directory(folder, code))
        return kits;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (!entry.is_regular_file(code) || entry.path().extension() != ".txt")
            continue;
        KitEntry kit;
        kit.name = entry.path().stem().string();
        kit.map = entry.path();
        kit.place = place;
        kitlibrary::KitManifest manifest;
        std::string error;
        // A readable record is what makes a kit count as imported. Without one, or when it cannot
        // be read, the kit is still listed and its size is worked out from the map instead.
        if (kitlibrary::readKitManifest(kitlibrary::kitManifestPath(folder, kit.name), &manifest,
                                        &error)) {
            kit.source = "imported: " + manifest.format + " " + manifest.source;
            for (const std::string& file : manifest.files)
                kit.bytes += fs::file_size(fs::path(folder) / file, code);
        } else {
            kit.source = place == "module" ? "installed" : "not imported";
            kit.bytes = entry.file_size(code);
            const fs::path samples = sampleFolderOf(kit.map);
            if (!samples.empty())
                kit.bytes += folderBytes(samples);
        }
        kits.push_back(kit);
    }
    // Directory iteration has no set order, so the sort keeps the listing the same from run to
    // run.
    std::sort(kits.begin(), kits.end(),
              [](const KitEntry& a, const KitEntry& b) { return a.name < b.name; });
    return kits;
}

// The LV2 bundle of the same build or install as the module: inside the
// module's folder (a build) or in ../lv2 beside it (an install). Its plug-in
// plays the kits of the module's folder (source/lv2/Lv2KitFolder.h).
std::string lv2BundleBeside(const fs::path& moduleFolder) {
    std::error_code code;
    // The folder inside the module's own is tried first. For a module in /opt/x/vst the second
    // candidate is /opt/x/lv2/tamo.lv2. Either counts only if it holds a manifest.ttl.
    for (const fs::path& candidate :
         {moduleFolder / "tamo.lv2", moduleFolder.parent_path() / "lv2" / "tamo.lv2"})
        if (fs::is_regular_file(candidate / "manifest.ttl", code))
            return candidate.string();
    return "";
}

// A relative path without a ".." part: one that stays inside its folder.
bool staysInside(const fs::path& relative) {
    // The root name is tested separately because a Windows path such as "C:kit.wav" is not
    // absolute, yet joining it to a folder can discard that folder.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return false;
    // Any ".." is refused, even in "a/../b", which would end up inside again; this way no path has
    // to be resolved.
    for (const fs::path& part : relative)
        if (part == "..")
            return false;
    return true;
}

// Removes the folders from `folder` up to (not including) `top` while empty.
void removeEmptyFolders(fs::path folder, const fs::path& top) {
    std::error_code code;
    // With top /kits and folder /kits/a/b, b goes first, then a if that left it empty, and the
    // climb ends at /kits. The relative test also recognises top when it is spelled differently,
    // for instance with a trailing slash.
    while (!folder.empty() && folder != top && folder.lexically_relative(top).string() != "." &&
           fs::is_directory(folder, code) && fs::is_empty(folder, code)) {
        fs::remove(folder, code);
        folder = folder.parent_path();
    }
}

} // namespace

int runKits(const HostOptions& options, const HostConsole& console) {
    const std::string modulePath = resolveModulePath(options.modulePath);
    const fs::path moduleFolder = fs::path(modulePath).parent_path();
    const std::string userFolder = kitlibrary::userKitFolder();
    std::vector<KitEntry> kits = kitsIn(moduleFolder.string(), "module");
    std::vector<KitEntry> user = kitsIn(userFolder, "user");
    // Only the user's kits can be hidden, and they are compared before the two lists are joined;
    // afterwards each would match itself.
    for (KitEntry& kit : user)
        kit.hidden = std::any_of(kits.begin(), kits.end(),
                                 [&kit](const KitEntry& other) { return other.name == kit.name; });
    kits.insert(kits.end(), user.begin(), user.end());

    std::ostream& out = console.out;
    const std::string lv2 = lv2BundleBeside(moduleFolder);
    out << "module:      " << modulePath << "\n"
        << "LV2 plug-in: " << (lv2.empty() ? "none beside the module" : lv2)
        << (lv2.empty() ? "" : " (plays the module's kits)") << "\n"
        << "kit folders: " << moduleFolder.string() << " (module), "
        << (userFolder.empty() ? "no user kit folder" : userFolder + " (user)") << "\n\n";
    // Starts at the length of the heading "name", so the column fits its title even when no kit is
    // listed.
    size_t width = 4;
    for (const KitEntry& kit : kits)
        width = std::max(width, kit.name.size());
    char line[512];
    std::snprintf(line, sizeof line, "%-*s  %-6s  %9s  %-11s  %s\n", int(width), "name", "place",
                  "size", "played by", "source");
    out << line;
    const std::string faces = lv2.empty() ? "module" : "module, LV2";
    for (const KitEntry& kit : kits) {
        // The strings built inside this call live until it returns, so their c_str() pointers stay
        // valid while the row is formatted.
        std::snprintf(
            line, sizeof line, "%-*s  %-6s  %9s  %-11s  %s\n", int(width), kit.name.c_str(),
            kit.place.c_str(), sizeText(kit.bytes).c_str(), kit.hidden ? "none" : faces.c_str(),
            kit.hidden ? ("hidden by the module's kit of that name; " + kit.source).c_str()
                       : kit.source.c_str());
        out << line;
    }
    return kExitOk;
}

int runRemoveKit(const HostOptions& options, const HostConsole& console) {
    const std::string& name = options.removeKit;
    const std::string modulePath = resolveModulePath(options.modulePath);
    const std::string moduleFolder = fs::path(modulePath).parent_path().string();
    std::error_code code;
    // The user's kits first: those are the ones import writes.
    std::string folder;
    bool mapFound = false;
    for (const std::string& candidate : {kitlibrary::userKitFolder(), moduleFolder}) {
        if (candidate.empty())
            continue;
        const bool hasMap = fs::is_regular_file(fs::path(candidate) / (name + ".txt"), code);
        // Remembers a map seen in either folder, so that the message can tell a kit without a
        // record from a name that does not exist.
        mapFound = mapFound || hasMap;
        // The record, not the map, decides the folder. A map without one does not end the search,
        // so the module's folder is still tried after the user's.
        if (fs::is_regular_file(kitlibrary::kitManifestPath(candidate, name), code)) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) {
        console.err << "tamo-host remove-kit: "
                    << (mapFound ? "\"" + name +
                                       "\" was not written by tamo-host import (it has no record "
                                       "of its files); it is left as it is"
                                 : "no kit named \"" + name + "\"")
                    << "\n";
        return kExitFailure;
    }
    const std::string manifestPath = kitlibrary::kitManifestPath(folder, name);
    kitlibrary::KitManifest manifest;
    std::string error;
    // The name inside the record must match too, since the record decides what is deleted. On a
    // mismatch the error text is empty, which selects the message below.
    if (!kitlibrary::readKitManifest(manifestPath, &manifest, &error) || manifest.name != name) {
        console.err << "tamo-host remove-kit: "
                    << (error.empty() ? manifestPath + " records another kit" : error) << "\n";
        return kExitFailure;
    }
    // Only what the record names, and only inside the kit's folder or the
    // kit's own preset bundle.
    const fs::path top(folder);
    int removed = 0;
    for (const std::string& file : manifest.files) {
        const fs::path relative(file);
        // An entry that leads out of the folder is skipped and the rest are still removed.
        if (!staysInside(relative))
            continue;
        const fs::path path = top / relative;
        // fs::remove would also delete an empty directory, hence the test for a regular file.
        // Files that are already gone are passed over and not counted.
        if (fs::is_regular_file(path, code) && fs::remove(path, code)) {
            ++removed;
            removeEmptyFolders(path.parent_path(), top);
        }
    }
    for (const std::string& file : manifest.presetFiles) {
        const fs::path path(file);
        // Preset files lie outside the kit's folder, so they are held to other conditions: an
        // absolute path, the .ttl extension and a parent folder with a kit preset bundle's name.
        if (!path.is_absolute() || path.extension() != ".ttl" ||
            !kitlibrary::isKitPresetBundleName(path.parent_path().filename().string()))
            continue;
        if (fs::is_regular_file(path, code) && fs::remove(path, code)) {
            ++removed;
            // The limit is the folder that holds the bundle, so at most the bundle's own folder is
            // removed.
            removeEmptyFolders(path.parent_path(), path.parent_path().parent_path());
        }
    }
    // The record goes last: a run cut short before this point can be repeated from it. This
    // removal is not added to the count.
    fs::remove(manifestPath, code);
    console.out << "removed \"" << name << "\": " << removed << " files from " << folder
                << (manifest.presetFiles.empty() ? "" : " and its LV2 preset") << "\n";
    return kExitOk;
}

} // namespace tamohost
