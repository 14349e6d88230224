// Why a sample file was refused. The readers record a reason for every
// refusal; the module still answers only false, 0 or -1, while tests and the
// host's map checker read the reason.
#pragma once

#include <cstdint>

enum class AudioFileFailure : uint8_t {
    None,
    PathTooLong,      // the path does not fit the readers' path buffer
    CannotOpen,       // missing, or not readable
    EmptyFile,        // 0 bytes
    OutOfMemory,      // a reader's buffer could not be had
    NotAiffOrWave,    // starts with neither "FORM" nor "RIFF"
    UnknownFormType,  // a "FORM" that is not AIFF or AIFC, a "RIFF" that is not WAVE
    HeaderCutShort,   // ends before both the format and the data chunk were found
    RepeatedChunk,    // a second container, format or AIFF sound chunk
    ShortChunk,       // a format or sound chunk too small for its fields
    DataBeforeFormat, // a WAVE "data" chunk before any "fmt " chunk
    InvalidFormat,    // no channels, no bits, or a block alignment of 0
    Compressed,       // compressed AIFC or WAVE sample data
    FloatingPoint,    // floating-point samples
    EightBit,         // 8-bit samples
    UnsupportedBits,  // a sample width other than 8, 16 or 24 bits
    TooManyChannels,  // more than two channels
    NotOpen,          // frames asked of a file that is not open
    NoData,           // a read delivered no sample data
};

// A short text for the reason ("8-bit samples"), for messages.
const char* audioFileFailureText(AudioFileFailure failure);
