// POSIX services: dladdr for the module file, the monotonic clock,
// open/lseek/read/fstat for files, and madvise to fill in fresh memory.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/Limits.h"
#include "platform/Platform.h"

uint32_t platformSystemTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

// The file that holds this code: the module when linked into it, the program
// itself when linked statically.
bool platformSystemModulePath(char* path, size_t capacity) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&platformSystemModulePath), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    char resolved[4096];
    const char* name = info.dli_fname;
    // This makes a relative name absolute and follows links; if it fails, the loader's name is
    // used as it is.
    if (realpath(info.dli_fname, resolved) != nullptr)
        name = resolved;
    const size_t length = std::strlen(name);
    // The length leaves out the terminator, which the loop below copies too, so an equal capacity
    // is already too small.
    if (length >= capacity)
        return false;
    for (size_t i = 0; i <= length; ++i)
        path[i] = name[i] == '/' ? '\\' : name[i];
    return true;
}

bool platformUserKitFolder(char* path, size_t capacity) {
    if (path == nullptr || capacity == 0)
        return false;
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const char* base = nullptr;
    const char* below = "";
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else if (home != nullptr && home[0] == '/') {
        base = home;
        below = "/.local/share";
    } else {
        return false;
    }
    const int length = std::snprintf(path, capacity, "\\\\%s%s/tamo-drums/kits", base + 1, below);
    // snprintf answers the length the whole text needs, even when it was cut, so this catches
    // truncation.
    if (length < 0 || static_cast<size_t>(length) >= capacity)
        return false;
    size_t end = static_cast<size_t>(length);
    for (size_t i = 0; i < end; ++i)
        if (path[i] == '/')
            path[i] = '\\';
    // A base given with a trailing separator leaves no empty part behind.
    size_t out = 2;
    // Closes up runs of backslashes in place; out never gets ahead of i. Starting at 2 keeps the
    // leading pair, and running to end inclusive moves the terminator along.
    for (size_t i = 2; i <= end; ++i)
        if (!(path[i] == '\\' && path[out - 1] == '\\'))
            path[out++] = path[i];
    return true;
}

bool platformNativePath(const char* path, char* native, size_t capacity) {
    if (path == nullptr || native == nullptr || capacity == 0)
        return false;
    // A leading double backslash names the root, as a single one does.
    const char* from = path;
    if (from[0] == '\\' && from[1] == '\\')
        ++from;
    const size_t length = std::strlen(from);
    if (length >= capacity)
        return false;
    for (size_t i = 0; i <= length; ++i)
        native[i] = from[i] == '\\' ? '/' : from[i];
    return true;
}

bool platformResolvePath(const char* path, char* resolved, size_t capacity) {
    char native[kPathSize];
    char real[PATH_MAX];
    if (resolved == nullptr || !platformNativePath(path, native, sizeof native) ||
        realpath(native, real) == nullptr)
        return false;
    const size_t length = std::strlen(real);
    // Room for the extra leading backslash and the terminator.
    if (length + 2 > capacity)
        return false;
    // realpath answers an absolute path, so its first slash becomes the second backslash of the
    // root.
    resolved[0] = '\\';
    for (size_t i = 0; i <= length; ++i)
        resolved[i + 1] = real[i] == '/' ? '\\' : real[i];
    return true;
}

namespace {
// Call this straight after the failed system call, before anything else can change errno.
void storeError(int32_t* error) {
    if (error != nullptr)
        *error = errno;
}
} // namespace

PlatformFile platformOpenRead(const char* path, int32_t* error) {
    char native[kPathSize];
    // No system call has run yet, so errno holds nothing useful and a fixed code is given.
    if (!platformNativePath(path, native, sizeof native)) {
        if (error != nullptr)
            *error = ENAMETOOLONG;
        return kPlatformNoFile;
    }
    const int fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        storeError(error);
        return kPlatformNoFile;
    }
    struct stat status {};
    // Opening a directory for reading succeeds on POSIX systems, so the type is checked here;
    // whatever is not a regular file is closed again and refused.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (error != nullptr)
            *error = EISDIR;
        ::close(fd);
        return kPlatformNoFile;
    }
    return fd;
}

int64_t platformSeek(PlatformFile file, int64_t offset, int origin, int32_t* error) {
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t result = lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
    if (result < 0) {
        storeError(error);
        return -1;
    }
    return result;
}

int64_t platformRead(PlatformFile file, void* buffer, size_t count, int32_t* error) {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    // One read may deliver less than asked, so it is repeated until the count is met or the file
    // ends. A call interrupted by a signal is simply tried again.
    while (done < count) {
        const ssize_t got = ::read(static_cast<int>(file), bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            storeError(error);
            // Bytes already read are not lost to a later failure: the short count is returned,
            // with *error set as well.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t platformFileSize(PlatformFile file, int32_t* error) {
    struct stat status {};
    if (fstat(static_cast<int>(file), &status) != 0) {
        storeError(error);
        return -1;
    }
    return status.st_size;
}

void platformClose(PlatformFile file) {
    // Accepts the result of a failed open, so callers may close without checking.
    if (file != kPlatformNoFile)
        ::close(static_cast<int>(file));
}

void platformPrepareFill(void* memory, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    // One call costs about what two page faults do.
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(memory);
    if (page == 0 || bytes > UINTPTR_MAX - start)
        return;
    // The start is rounded up and the end down, so only whole pages inside the buffer are touched.
    // With 4096-byte pages, 30000 bytes at address 10000 give 12288 to 36864, six pages.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + bytes) / page * page;
    // A buffer inside a single page can give an end below first, and the unsigned difference would
    // then wrap; hence the comparison before it.
    if (end > first && end - first >= 4 * page) {
#if defined(MADV_HUGEPAGE)
        // The whole huge pages inside a large buffer are filled as such,
        // where the system offers them: one page each instead of 512 small
        // ones. Only those inside it: no neighbouring memory is affected.
        constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
        const uintptr_t hugeFirst = (first + kHugePage - 1) / kHugePage * kHugePage;
        const uintptr_t hugeEnd = end / kHugePage * kHugePage;
        // This has to come before the populate call, which would otherwise already have filled the
        // range with small pages. Both calls are only hints, so their results are ignored: pages
        // not made present here fault in when first written.
        if (hugeEnd > hugeFirst)
            madvise(reinterpret_cast<void*>(hugeFirst), hugeEnd - hugeFirst, MADV_HUGEPAGE);
#endif
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
#else
    (void)memory;
    (void)bytes;
#endif
}

void platformWriteError(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
