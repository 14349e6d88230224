// The few system services tamo-host needs beyond standard C++.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tamohost {

// Folder of the running executable, with a trailing separator; empty if the
// system cannot tell.
std::string executableDirectory();

// True when the standard error stream is an interactive terminal.
bool standardErrorIsTerminal();

// Opens `path` to be written from its start, creating it if need be. An
// existing regular file keeps its bytes and length for now, and
// `staleLength` receives that length: the caller writes over them, clears
// what it does not write (clearFileRange) and sets the final length
// (setFileLength). Emptying the file first would make the system give back
// every cached page of the old file only to take as many new ones for the new
// bytes, which costs several times the writing itself. On Windows the file is
// emptied at once and `staleLength` is 0.
std::FILE* openFileForReplacing(const std::string& path, uint64_t* staleLength);

// Makes `length` bytes of `file` from `offset` read as zeros: a hole where the
// file system can punch one, otherwise written zeros. The length stays.
bool clearFileRange(std::FILE* file, uint64_t offset, uint64_t length);

// Cuts `file` to, or extends it with zeros to, `length` bytes.
bool setFileLength(std::FILE* file, uint64_t length);

// Writes `firstSize` bytes from `first`, then `secondSize` from `second`, to
// the unbuffered `file` from byte `offset` on (beyond 2 GB as well), in one
// system call where the system can gather them. Where the stream's position
// ends up is not defined.
bool writeFileAt(std::FILE* file, uint64_t offset, const void* first, size_t firstSize,
                 const void* second, size_t secondSize);

// Asks the file system to set aside the file's bytes from `offset` for
// `length` bytes, without changing the file's length or contents. Only done
// where it is known to make the writes that follow cheaper (ext4, which
// otherwise reserves space block by block as the file cache takes each write;
// on a memory file system it would fill pages with zeros that are written over
// right after); elsewhere, or when the system refuses, nothing happens.
void reserveFileSpace(std::FILE* file, uint64_t offset, uint64_t length);

// File name of the module on this platform.
const char* moduleFileName();

} // namespace tamohost
