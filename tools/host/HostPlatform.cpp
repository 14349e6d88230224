#include "HostPlatform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace tamohost {

std::string executableDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string text(path, length);
    const size_t slash = text.find_last_of("\\/");
#else
    char path[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0 || length >= PATH_MAX)
        return std::string();
    std::string text(path, size_t(length));
    const size_t slash = text.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

bool standardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

bool seekFile(std::FILE* file, uint64_t offset) {
#if defined(_WIN32)
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
#else
    return offset <= uint64_t(INT64_MAX) && fseeko(file, off_t(offset), SEEK_SET) == 0;
#endif
}

const char* moduleFileName() {
#if defined(_WIN32)
    return "Tamo.dll";
#else
    return "Tamo.so";
#endif
}

} // namespace tamohost
