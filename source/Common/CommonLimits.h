// Limits shared by the file stream and the audio file readers.
#pragma once

#include <cstdint>

// Every path the readers hold, terminator included. A longer path is refused
// when the file is opened, never cut short.
constexpr int kPathSize = 2048;

// Frames converted per file read; the sample loader asks for no more at once.
constexpr int32_t kReadBlockFrames = 4096;

// Widest frame the readers convert: two channels of 24 bits.
constexpr int32_t kMaxBytesPerFrame = 6;
