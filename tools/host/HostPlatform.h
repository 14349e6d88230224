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

// Moves `file` to byte `offset` from its start, beyond 2 GB as well.
bool seekFile(std::FILE* file, uint64_t offset);

// File name of the module on this platform.
const char* moduleFileName();

} // namespace tamohost
