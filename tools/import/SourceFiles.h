// File helpers the readers share.
#pragma once

#include <string>

namespace kitimport {

// `name` inside `folder`, matched without case when no exact file exists
// (kits made on other systems often differ in case); empty when neither is
// there. Backslashes in `name` count as folder separators.
std::string findSourceFile(const std::string& folder, const std::string& name);

// The last part of a path without its extension ("kits/Rock.sfz" -> "Rock").
std::string fileStem(const std::string& path);

// The folder part of a path ("kits/Rock.sfz" -> "kits"; "." for a bare name).
std::string folderOf(const std::string& path);

// Linear gain of a level in decibels.
double decibelsToGain(double decibels);

} // namespace kitimport
