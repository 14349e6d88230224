/*
 * Serves byte reads, seeks and integer decoding from either a memory block or a platform file. The
 * memory side needs just a position; the file side keeps a window of buffered bytes, and seek and
 * read must both maintain the rule that the system's file position equals the window's end. A
 * stream has to be opened before it delivers anything, and closing it resets the window and the
 * remembered length, so it can be opened again.
 */
#include "Common/FileStream.h"

#include <cstring>

namespace {
// Error code stored for failures of the memory stream, which has no system
// call to blame.
constexpr int32_t kMemoryStreamError = -1;
} // namespace

FileStream::FileStream(const char* path) {
    // A null path leaves the name empty, which open refuses just as it refuses a path that did not
    // fit.
    if (path == nullptr)
        return;
    const size_t length = std::strlen(path);
    if (length >= sizeof fileName) {
        pathFits = false;
        return;
    }
    std::memcpy(fileName, path, length + 1);
}

FileStream::FileStream(const void* data, size_t size)
    : memoryData(static_cast<const uint8_t*>(data)), memorySize(data != nullptr ? size : 0) {}

FileStream::~FileStream() {
    close();
}

bool FileStream::open(int32_t mode) {
    // Refusing a second open keeps the current handle from being overwritten, which would leave it
    // without anyone to close it.
    if ((mode & kModeRead) == 0 || isOpen())
        return false;
    if (memoryData != nullptr) {
        memoryOpen = true;
        memoryPosition = 0;
        return true;
    }
    if (!pathFits || fileName[0] == '\0')
        return false;
    int32_t error = 0;
    handle = platformOpenRead(fileName, &error);
    if (handle == kPlatformNoFile) {
        lastError = error;
        return false;
    }
    restartBuffer(0);
    knownSize = -1;
    return true;
}

bool FileStream::isOpen() const {
    return memoryOpen || handle != kPlatformNoFile;
}

// May be called repeatedly, and the destructor relies on that: the handle is reset once closed, so
// it is not handed to the platform twice.
void FileStream::close() {
    if (handle != kPlatformNoFile) {
        platformClose(handle);
        handle = kPlatformNoFile;
    }
    memoryOpen = false;
    restartBuffer(0);
    knownSize = -1;
}

void FileStream::restartBuffer(int64_t position) {
    bufferStart = position;
    bufferLength = 0;
    bufferPosition = 0;
}

void FileStream::rewind() {
    seek(0, 0);
}

int64_t FileStream::seek(int64_t offset, int origin) {
    if (memoryOpen) {
        int64_t base = 0;
        if (origin == 1)
            base = static_cast<int64_t>(memoryPosition);
        else if (origin == 2)
            base = static_cast<int64_t>(memorySize);
        // Offsets near the limits of int64 are refused rather than wrapped.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
            lastError = kMemoryStreamError;
            return -1;
        }
        // Cannot wrap: the check above rules out overflow upwards, and a negative offset is added
        // to a base that is at least 0.
        const int64_t target = base + offset;
        // Like a file, memory may be positioned past its end; reads there give 0.
        memoryPosition =
            static_cast<uint64_t>(target) > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(target);
        return target;
    }
    if (handle == kPlatformNoFile)
        return -1;
    // A target inside the buffered bytes needs no system call.
    const int64_t current = bufferStart + bufferPosition;
    if (origin == 0 || origin == 1) {
        const int64_t base = origin == 0 ? 0 : current;
        // The first two tests bound the offset before base + offset is computed, so the sum cannot
        // overflow. A target exactly at the window's end is accepted too, since the file already
        // stands there and the next read continues from it.
        if (offset >= -base && offset <= bufferStart + bufferLength - base &&
            base + offset >= bufferStart) {
            bufferPosition = static_cast<int32_t>(base + offset - bufferStart);
            return base + offset;
        }
    }
    // The file itself stands at the end of the buffered bytes, not at the
    // reader's position: a relative offset is converted to count from there.
    const int64_t unread = bufferLength - bufferPosition;
    // Example: with 4096 bytes buffered from 0 and the reader at 100, 3996 are unread. A relative
    // seek of 5000 becomes 1004 from the file's position 4096 and lands on 5100, as asked. The
    // clamp below keeps the subtraction from overflowing.
    int64_t fileOffset = offset;
    if (origin == 1)
        fileOffset = offset < INT64_MIN + unread ? INT64_MIN : offset - unread;
    int32_t error = 0;
    const int64_t position = platformSeek(handle, fileOffset, origin, &error);
    if (position < 0) {
        lastError = error;
        return -1;
    }
    // Reached only on success; a failed seek leaves the window and the reader's position as they
    // were.
    restartBuffer(position);
    return position;
}

int32_t FileStream::read(void* buffer, int32_t count) {
    if (buffer == nullptr || count <= 0)
        return 0;
    if (memoryOpen) {
        if (memoryPosition >= memorySize)
            return 0;
        const size_t available = memorySize - memoryPosition;
        const size_t wanted = static_cast<size_t>(count);
        const size_t taken = wanted < available ? wanted : available;
        std::memcpy(buffer, memoryData + memoryPosition, taken);
        memoryPosition += taken;
        return static_cast<int32_t>(taken);
    }
    if (handle == kPlatformNoFile)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Buffered bytes are the next ones in the file, so they must go out before any new system
    // read.
    const int32_t buffered = bufferLength - bufferPosition;
    const int32_t served = count < buffered ? count : buffered;
    if (served > 0) {
        std::memcpy(out, bufferBytes + bufferPosition, static_cast<size_t>(served));
        bufferPosition += served;
        if (served == count)
            return served;
    }
    const int32_t remaining = count - served;
    // Large reads go straight to the caller; small ones fill the buffer first.
    const bool direct = remaining >= kBufferSize;
    uint8_t* target = direct ? out + served : bufferBytes;
    const int32_t wanted = direct ? remaining : kBufferSize;
    int32_t error = 0;
    // One system read per call: the result may be shorter than asked, which readExact turns into
    // false.
    const int64_t got = platformRead(handle, target, static_cast<size_t>(wanted), &error);
    if (got < 0) {
        lastError = error;
        return served;
    }
    const auto gotBytes = static_cast<int32_t>(got);
    // Moves the window's start to where the read began, the old window's end, before the new bytes
    // are accounted for.
    restartBuffer(bufferStart + bufferLength);
    if (direct) {
        // These bytes bypassed the buffer, so the empty window is moved past them to match the
        // file's position.
        bufferStart += gotBytes;
        return served + gotBytes;
    }
    bufferLength = gotBytes;
    // Example: 6 bytes left and 10 asked serves 6, refills, copies 4 from the new window and
    // leaves the reader at 4 in it; the answer is 6 + 4 = 10. Near the end of the file, the copy
    // stops at what arrived.
    bufferPosition = remaining < gotBytes ? remaining : gotBytes;
    std::memcpy(out + served, bufferBytes, static_cast<size_t>(bufferPosition));
    return served + bufferPosition;
}

bool FileStream::readExact(void* buffer, int32_t count) {
    return count > 0 && read(buffer, count) == count;
}

bool FileStream::readInt32(int32_t& out) {
    uint8_t bytes[4];
    if (!readExact(bytes, 4))
        return false;
    // Assembled in unsigned arithmetic, so a top byte of 0x80 or more does not shift into a sign
    // bit. Bytes 00 00 01 02 give 258 when big-endian, 33619968 otherwise.
    uint32_t value = 0;
    if (bigEndian != 0)
        value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
    else
        value = (uint32_t{bytes[3]} << 24) | (uint32_t{bytes[2]} << 16) |
                (uint32_t{bytes[1]} << 8) | uint32_t{bytes[0]};
    out = static_cast<int32_t>(value);
    return true;
}

bool FileStream::readInt16(int16_t& out) {
    uint8_t bytes[2];
    if (!readExact(bytes, 2))
        return false;
    const uint16_t value = bigEndian != 0 ? static_cast<uint16_t>((bytes[0] << 8) | bytes[1])
                                          : static_cast<uint16_t>((bytes[1] << 8) | bytes[0]);
    out = static_cast<int16_t>(value);
    return true;
}

int64_t FileStream::size() {
    if (memoryOpen)
        return static_cast<int64_t>(memorySize);
    if (handle == kPlatformNoFile)
        return -1;
    // A length of 0 counts as known, which is why -1 marks the unasked state. Growth of the file
    // after the first query goes unnoticed until it is reopened.
    if (knownSize >= 0)
        return knownSize;
    int32_t error = 0;
    const int64_t length = platformFileSize(handle, &error);
    if (length < 0) {
        lastError = error;
        return -1;
    }
    knownSize = length;
    return length;
}
