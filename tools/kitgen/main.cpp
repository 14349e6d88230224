// kitgen OUTDIR: synthesizes the bundled kits into OUTDIR: the sample maps
// beside the module and the sample folders below OUTDIR/Kits.

#include "Kits.h"
#include "instrument/BundledKits.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Removes files below OUTDIR/Kits that this run did not write, so that a
// sample renamed or dropped from a kit does not linger in the bundle.
void removeStale(const std::filesystem::path& root, const std::set<std::string>& written) {
    const std::filesystem::path kits = root / "Kits";
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (auto it = std::filesystem::recursive_directory_iterator(kits, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) &&
            written.count(it->path().lexically_relative(root).generic_string()) == 0) {
            stale.push_back(it->path());
        }
    }
    for (const std::filesystem::path& p : stale) {
        std::filesystem::remove(p, ec);
    }
}

// The maps the module plays are its bundled kits' and the fallback map: a
// kit written under another name, or one missing, would never be heard.
bool writesTheModulesMaps(const std::set<std::string>& written) {
    std::set<std::string> expected = {kFallbackMapName};
    for (const char* name : kBundledKitNames)
        expected.insert(std::string(name) + ".txt");
    std::set<std::string> maps;
    for (const std::string& path : written)
        if (path.find('/') == std::string::npos)
            maps.insert(path);
    bool same = true;
    for (const std::string& map : expected)
        if (maps.count(map) == 0) {
            std::fprintf(stderr, "kitgen: no map %s written\n", map.c_str());
            same = false;
        }
    for (const std::string& map : maps)
        if (expected.count(map) == 0) {
            std::fprintf(stderr, "kitgen: %s is no kit of the module\n", map.c_str());
            same = false;
        }
    return same;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kitgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    bool written = true;
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::set<std::string> paths;
    auto sink = [&](const std::string& path, const std::vector<uint8_t>& data) {
        const std::filesystem::path target = root / std::filesystem::path(path);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out) {
            std::fprintf(stderr, "kitgen: cannot write %s\n", target.string().c_str());
            written = false;
        }
        ++files;
        bytes += data.size();
        paths.insert(path);
    };
    std::vector<std::string> errors;
    const bool ok = kitgen::generateAllKits(sink, errors);
    for (const std::string& e : errors) {
        std::fprintf(stderr, "kitgen: %s\n", e.c_str());
    }
    if (!ok || !written || !writesTheModulesMaps(paths)) {
        return 1;
    }
    removeStale(root, paths);
    std::printf("kitgen: %zu files, %zu bytes\n", files, bytes);
    return 0;
}
