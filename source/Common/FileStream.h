// A thin reader of raw file bytes with optional byte swapping of 16- and
// 32-bit integers. It reads either a file, through the platform layer, or a
// block of memory that the caller keeps alive (tests and fuzzers feed bytes
// that way); the two behave alike.
//
// A file is read through a small buffer, so that a header walk's many small
// reads and seeks cost one system call; a read of a buffer's size or more
// goes to the file directly.
//
// Every operation reports failure through its result; lastError keeps the
// system's error code of the most recent failing call. Used by the audio file
// readers and the sample map reader, outside the audio path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Limits.h"
#include "platform/Platform.h"

class FileStream {
  public:
    // Bit of open()'s mode that requests reading, the only access offered.
    static constexpr int32_t kModeRead = 1;

    // A path longer than kPathSize - 1 is not copied; open() then fails.
    explicit FileStream(const char* path);
    // Reads `size` bytes at `data`, which must outlive the stream.
    FileStream(const void* data, size_t size);
    ~FileStream();

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens an existing file for shared reading; never creates one.
    bool open(int32_t mode);
    bool isOpen() const;
    void close();

    void rewind();
    // origin 0: from the start, 1: from the current position, 2: from the end.
    // Answers the new position, or -1.
    int64_t seek(int64_t offset, int origin);
    // Answers the number of bytes read: 0 on failure or at the end.
    int32_t read(void* buffer, int32_t count);
    bool readExact(void* buffer, int32_t count);
    bool readInt32(int32_t& out);
    bool readInt16(int16_t& out);
    // The file's length in bytes, or -1.
    int64_t size();

    void setBigEndian(bool value) { bigEndian = value ? 1 : 0; }
    int32_t lastErrorCode() const { return lastError; }
    const char* path() const { return fileName; }

    // Bytes a file is read ahead by.
    static constexpr int32_t kBufferSize = 4096;

  private:
    // Forgets the buffered bytes; the file's own position becomes `position`.
    void restartBuffer(int64_t position);

    PlatformFile handle = kPlatformNoFile;
    int32_t lastError = 0;
    int32_t bigEndian = 0;
    char fileName[kPathSize] = {};

    bool pathFits = true;
    const uint8_t* memoryData = nullptr;
    size_t memorySize = 0;
    size_t memoryPosition = 0;
    bool memoryOpen = false;

    // The file's own position is always bufferStart + bufferLength; the
    // reader's is bufferStart + bufferPosition.
    int64_t bufferStart = 0;
    int32_t bufferLength = 0;
    int32_t bufferPosition = 0;
    // The file's length, taken once per opening; -1 until then.
    int64_t knownSize = -1;
    uint8_t bufferBytes[kBufferSize];
};
