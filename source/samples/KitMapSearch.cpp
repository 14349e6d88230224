/*
 * Finds a kit's map by trying to open the bare file name in the module's folder and then in the
 * user's kit folder, and hands back the path and folder of the first one that opens.
 */
#include "samples/KitMapSearch.h"

#include <cstring>

#include "Common/BoundedText.h"
#include "Common/Limits.h"
#include "platform/Platform.h"

namespace {

// A file that exists but cannot be opened for reading counts as absent.
bool fileExists(const char* path) {
    const PlatformFile file = platformOpenRead(path, nullptr);
    if (file == kPlatformNoFile)
        return false;
    platformClose(file);
    return true;
}

bool foundIn(const char* folderPath, const char* name, char* mapPath, size_t mapPathCapacity,
             char* folder, size_t folderCapacity) {
    char candidate[kPathSize];
    if (folderPath == nullptr || folderPath[0] == '\0' ||
        !joinPath(candidate, sizeof candidate, folderPath, name) || !fileExists(candidate) ||
        std::strlen(candidate) >= mapPathCapacity || std::strlen(folderPath) >= folderCapacity)
        return false;
    // Both outputs are written only after every check has passed, so a miss in the first folder
    // leaves them untouched for the second.
    copyBounded(mapPath, candidate, mapPathCapacity);
    copyBounded(folder, folderPath, folderCapacity);
    return true;
}

} // namespace

KitMapPlace findKitMap(const char* mapFileName, const char* moduleFolder, char* mapPath,
                       size_t mapPathCapacity, char* folder, size_t folderCapacity) {
    if (mapFileName == nullptr || mapFileName[0] == '\0' || mapPath == nullptr ||
        mapPathCapacity == 0 || folder == nullptr || folderCapacity == 0 ||
        std::strchr(mapFileName, '\\') != nullptr || std::strchr(mapFileName, '/') != nullptr)
        return KitMapPlace::None;
    if (foundIn(moduleFolder, mapFileName, mapPath, mapPathCapacity, folder, folderCapacity))
        return KitMapPlace::Module;
    char userFolder[kPathSize];
    // Without a user folder the search simply ends in None.
    if (platformUserKitFolder(userFolder, sizeof userFolder) &&
        foundIn(userFolder, mapFileName, mapPath, mapPathCapacity, folder, folderCapacity))
        return KitMapPlace::User;
    return KitMapPlace::None;
}
