// The few system services tamo-host needs beyond standard C++.
#pragma once

#include <string>

namespace tamohost {

// Folder of the running executable, with a trailing separator; empty if the
// system cannot tell.
std::string executableDirectory();

// True when the standard error stream is an interactive terminal.
bool standardErrorIsTerminal();

// File name of the module on this platform.
const char* moduleFileName();

} // namespace tamohost
