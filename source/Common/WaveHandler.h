// Reader of RIFF WAVE headers. Integers in these files are little-endian.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "Common/AudioFileHandler.h"

class WaveHandler : public AudioFileHandler {
  public:
    explicit WaveHandler(AudioFile& owner) : AudioFileHandler(owner) {}

    // slot 2
    bool readHeader() override;

  private:
    bool readRiffChunk();
    bool readFormatChunk(uint32_t size, int32_t& blockAlign);
};
