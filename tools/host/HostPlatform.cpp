/*
 * Answers a few questions and does two file jobs whose system calls differ between Windows and
 * POSIX, with the branch chosen at compile time. The functions keep no state and do not call each
 * other. On POSIX the file helpers work on the descriptor beneath the FILE, so bytes still in a
 * stdio buffer would land out of order.
 */
#include "HostPlatform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <sys/types.h>
#if defined(__linux__)
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tamohost {

std::string executableDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as failure.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string text(path, length);
    const size_t slash = text.find_last_of("\\/");
#else
    char path[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    // readlink cuts silently and adds no terminator; a full buffer may be a cut path.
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

bool writeBoth(std::FILE* file, const void* first, size_t firstSize, const void* second,
               size_t secondSize) {
#if defined(_WIN32)
    return std::fwrite(first, 1, firstSize, file) == firstSize &&
           (secondSize == 0 || std::fwrite(second, 1, secondSize, file) == secondSize);
#else
    const int descriptor = fileno(file);
    iovec pieces[2] = {{const_cast<void*>(first), firstSize},
                       {const_cast<void*>(second), secondSize}};
    iovec* next = pieces;
    int left = 2;
    while (left > 0) {
        // An empty piece is skipped, as writing nothing returns 0, which below means failure.
        if (next->iov_len == 0) {
            ++next;
            --left;
            continue;
        }
        const ssize_t written = writev(descriptor, next, left);
        if (written <= 0)
            return false;
        // A partial write: step past what went out.
        auto done = size_t(written);
        // With pieces of 10 and 20 bytes and 15 written, the first is passed and the second
        // resumes 5 bytes in.
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
#endif
}

void reserveFileSpace(std::FILE* file, uint64_t offset, uint64_t length) {
#if defined(__linux__)
    const int descriptor = fileno(file);
    struct statfs system = {};
    // Subtracting avoids the overflow that offset + length could have.
    if (offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - offset ||
        fstatfs(descriptor, &system) != 0 || system.f_type != EXT4_SUPER_MAGIC)
        return;
    // The length stays that of the bytes written; a refusal changes nothing.
    (void)fallocate(descriptor, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
#else
    (void)file;
    (void)offset;
    (void)length;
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
