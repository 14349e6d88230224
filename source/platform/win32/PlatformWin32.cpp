// Windows services: GetModuleFileNameA for the module file, GetTickCount, and
// CreateFileA/SetFilePointerEx/ReadFile/GetFileSizeEx for files.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "Common/Limits.h"
#include "platform/Platform.h"

// The count is in milliseconds and wraps to 0 after about 49.7 days, so compare two readings by
// unsigned subtraction, not by order.
uint32_t platformSystemTickCount() {
    return GetTickCount();
}

bool platformSystemModulePath(char* path, size_t capacity) {
    char name[512];
    // A null module handle makes the system answer with the path of the running executable.
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(platformModuleHandle()), name,
                                            static_cast<DWORD>(sizeof name));
    // The returned length leaves out the terminator. A path cut to fit fills the whole buffer, so
    // a length of 512 counts as failure here.
    if (length == 0 || length >= sizeof name || length >= capacity)
        return false;
    std::memcpy(path, name, length + 1);
    return true;
}

bool platformUserKitFolder(char* path, size_t capacity) {
    if (path == nullptr || capacity == 0)
        return false;
    char roaming[kPathSize];
    const DWORD length =
        GetEnvironmentVariableA("APPDATA", roaming, static_cast<DWORD>(sizeof roaming));
    // When the value does not fit, the system returns the size it needs, which also fails this
    // test. Zero means unset or empty, and passing this check keeps the index length - 1 below in
    // range.
    if (length == 0 || length >= sizeof roaming)
        return false;
    const bool separator = roaming[length - 1] == '\\' || roaming[length - 1] == '/';
    const int written =
        std::snprintf(path, capacity, "%s%sTamo Drums\\Kits", roaming, separator ? "" : "\\");
    // snprintf returns the length the full text would have had, so a result equal to the capacity
    // already means a cut path.
    return written > 0 && static_cast<size_t>(written) < capacity;
}

bool platformNativePath(const char* path, char* native, size_t capacity) {
    if (path == nullptr || native == nullptr || capacity == 0)
        return false;
    const size_t length = std::strlen(path);
    if (length >= capacity)
        return false;
    std::memcpy(native, path, length + 1);
    return true;
}

// Only an existing file or folder resolves, because the attribute query fails for anything else.
bool platformResolvePath(const char* path, char* resolved, size_t capacity) {
    if (path == nullptr || resolved == nullptr || capacity == 0 ||
        GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD length = GetFullPathNameA(path, static_cast<DWORD>(capacity), resolved, nullptr);
    // On success the length excludes the terminator; with too little room it is the required size
    // including it, so it is never below the capacity.
    return length > 0 && length < capacity;
}

namespace {
// Call this straight after the failing system call, since a later call may replace the thread's
// last error.
void storeError(int32_t* error) {
    if (error != nullptr)
        *error = static_cast<int32_t>(GetLastError());
}
} // namespace

PlatformFile platformOpenRead(const char* path, int32_t* error) {
    char native[kPathSize];
    if (!platformNativePath(path, native, sizeof native)) {
        // No system call has failed at this point, so the code is set by hand.
        if (error != nullptr)
            *error = ERROR_FILENAME_EXCED_RANGE;
        return kPlatformNoFile;
    }
    // Sharing only reads lets other readers in, while opening the file for writing fails as long
    // as this handle is open.
    HANDLE file = CreateFileA(native, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        storeError(error);
        return kPlatformNoFile;
    }
    return reinterpret_cast<PlatformFile>(file);
}

int64_t platformSeek(PlatformFile file, int64_t offset, int origin, int32_t* error) {
    // Origin 1 is the current position and 2 the end; every other value counts from the beginning.
    const DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(file), distance, &position, method)) {
        storeError(error);
        return -1;
    }
    return position.QuadPart;
}

int64_t platformRead(PlatformFile file, void* buffer, size_t count, int32_t* error) {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        // ReadFile takes a 32-bit count, so large requests go in pieces of at most 1 GiB: 2.5 GiB
        // becomes 1, 1 and 0.5.
        const size_t chunk = count - done > 0x40000000u ? 0x40000000u : count - done;
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file), bytes + done, static_cast<DWORD>(chunk), &got,
                      nullptr)) {
            storeError(error);
            // Bytes already read win over the failure: the caller gets a short count with the
            // error stored, and -1 only if nothing came.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

int64_t platformFileSize(PlatformFile file, int32_t* error) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size)) {
        storeError(error);
        return -1;
    }
    return size.QuadPart;
}

void platformClose(PlatformFile file) {
    if (file != kPlatformNoFile)
        CloseHandle(reinterpret_cast<HANDLE>(file));
}

void platformPrepareFill(void* memory, size_t bytes) {
    // Pages come in as they are first touched.
    (void)memory;
    (void)bytes;
}

void platformWriteError(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
