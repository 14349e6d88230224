/*
 * Names the places kits and presets live from the platform layer and the environment; a place that
 * cannot be named comes back as an empty string.
 */
#include "KitFolders.h"

#include <cstdlib>
#include <filesystem>

#include "Common/Limits.h"
#include "platform/Platform.h"

namespace kitlibrary {

namespace fs = std::filesystem;

std::string userKitFolder() {
    char folder[kPathSize];
    char native[kPathSize];
    if (!platformUserKitFolder(folder, sizeof folder) ||
        !platformNativePath(folder, native, sizeof native))
        return "";
    return native;
}

std::string userLv2Folder() {
#if defined(_WIN32)
    return "";
#else
    const char* home = std::getenv("HOME");
    // A relative HOME is refused, since the result would then depend on the working directory.
    if (home == nullptr || home[0] != '/')
        return "";
    return (fs::path(home) / ".lv2").string();
#endif
}

std::string findKitMap(const std::string& moduleFolder, const std::string& mapName) {
    std::error_code code;
    for (const std::string& folder : {moduleFolder, userKitFolder()}) {
        // Joining an empty folder would make the candidate relative to the working directory.
        if (folder.empty())
            continue;
        const fs::path candidate = fs::path(folder) / mapName;
        if (fs::is_regular_file(candidate, code))
            return candidate.string();
    }
    return "";
}

} // namespace kitlibrary
