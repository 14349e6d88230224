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

// Writes `firstSize` bytes from `first`, then `secondSize` from `second`, to
// the unbuffered `file` at its position, in one system call where the system
// can gather them.
bool writeBoth(std::FILE* file, const void* first, size_t firstSize, const void* second,
               size_t secondSize);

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
