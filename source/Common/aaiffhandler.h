// Reader of AIFF and AIFC headers. Integers in these files are big-endian.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "Common/AudioFileHandler.h"

class AiffHandler : public AudioFileHandler {
  public:
    explicit AiffHandler(AudioFile& owner) : AudioFileHandler(owner) {}

    // slot 2
    bool readHeader() override;

  private:
    bool readFormChunk(bool& compressedForm);
    bool readCommonChunk(uint32_t size, bool compressedForm, uint32_t& frames);
    bool readSoundChunk(int64_t pos, uint32_t size, int64_t& dataBytes);
};

// The 80-bit IEEE 754 extended-precision number of the sample-rate field,
// big-endian, as a double: infinity for the largest exponent.
double extendedToDouble(const uint8_t (&bytes)[10]);
