/*
 * Turns a bundle path into the folder kits are read from, and a kit name into the native path of
 * its map. Paths are put into module form for resolving and searching, then go back through
 * platformNativePath(). The folder from findKitFolder() is what kitMapPath() takes as `kitFolder`.
 */
#include "lv2/Lv2KitFolder.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Common/Limits.h"
#include "instrument/BundledKits.h"
#include "platform/Platform.h"
#include "samples/KitMapSearch.h"

namespace tamo_lv2 {

namespace {

const char kMapSuffix[] = ".txt";

// A native absolute path in module form: a double backslash for the root,
// backslashes between the parts, no trailing separator.
bool moduleForm(const char* native, char* out, size_t capacity) {
    const size_t length = std::strlen(native);
    if (native[0] != '/' || length + 2 > capacity)
        return false;
    size_t o = 0;
    out[o++] = '\\';
    for (size_t i = 0; i < length; ++i)
        out[o++] = native[i] == '/' ? '\\' : native[i];
    // Stops at two characters, so that "/" alone keeps its double backslash.
    while (o > 2 && out[o - 1] == '\\')
        --o;
    out[o] = '\0';
    return true;
}

// The folder `relative` below `bundle` (module form), resolved, native with
// a trailing separator, when it holds the fallback map.
bool holdsKits(const char* bundle, const char* relative, char* folder, size_t capacity) {
    char candidate[kPathSize];
    char resolved[kPathSize];
    const int length =
        std::snprintf(candidate, sizeof candidate, "%s%s\\%s", bundle, relative, kFallbackMapName);
    if (length < 0 || static_cast<size_t>(length) >= sizeof candidate ||
        !platformResolvePath(candidate, resolved, sizeof resolved))
        return false;
    // The folder is cut from the resolved map path, not from the candidate; the terminator goes
    // after the last separator, which therefore stays.
    char* separator = std::strrchr(resolved, '\\');
    if (separator == nullptr)
        return false;
    separator[1] = '\0';
    return platformNativePath(resolved, folder, capacity);
}

} // namespace

bool findKitFolder(const char* bundlePath, char* folder, size_t capacity) {
    char bundle[kPathSize];
    if (bundlePath == nullptr || folder == nullptr || capacity == 0 ||
        !moduleForm(bundlePath, bundle, sizeof bundle))
        return false;
    // The bundle resolved first: a bundle linked into a host's search path
    // finds the kits beside the one it links to.
    char resolved[kPathSize];
    // A bundle that cannot be resolved is still searched under the path it was given.
    const char* base = platformResolvePath(bundle, resolved, sizeof resolved) ? resolved : bundle;
    for (const char* relative : {"", "\\..", "\\..\\..\\tamo-drums"})
        if (holdsKits(base, relative, folder, capacity))
            return true;
    char native[kPathSize];
    if (!platformNativePath(base, native, sizeof native))
        return false;
    // moduleForm() dropped any trailing separator, so one is added here. A result cut short by
    // snprintf reports a length of at least `capacity` and counts as failure.
    const int length = std::snprintf(folder, capacity, "%s/", native);
    return length > 0 && static_cast<size_t>(length) < capacity;
}

bool kitMapPath(const char* kitFolder, const char* name, char* path, size_t capacity) {
    if (kitFolder == nullptr || name == nullptr || path == nullptr || capacity == 0)
        return false;
    char fileName[kPathSize];
    const size_t nameLength = std::strlen(name);
    const size_t suffixLength = sizeof kMapSuffix - 1;
    // The length test comes first, because a shorter name would be compared from before its start.
    // "Rock" becomes "Rock.txt", while "Rock.txt" stays as it is.
    const bool hasSuffix = nameLength >= suffixLength &&
                           std::strcmp(name + nameLength - suffixLength, kMapSuffix) == 0;
    const int fileLength =
        std::snprintf(fileName, sizeof fileName, "%s%s", name, hasSuffix ? "" : kMapSuffix);
    if (fileLength < 0 || static_cast<size_t>(fileLength) >= sizeof fileName)
        return false;
    char folder[kPathSize];
    char mapPath[kPathSize];
    char mapFolder[kPathSize];
    if (moduleForm(kitFolder, folder, sizeof folder) &&
        findKitMap(fileName, folder, mapPath, sizeof mapPath, mapFolder, sizeof mapFolder) !=
            KitMapPlace::None)
        return platformNativePath(mapPath, path, capacity);
    // Also reached when `kitFolder` has no module form, for instance a relative one. No separator
    // is inserted, so `kitFolder` must bring its own.
    const int length = std::snprintf(path, capacity, "%s%s", kitFolder, fileName);
    return length > 0 && static_cast<size_t>(length) < capacity;
}

} // namespace tamo_lv2
