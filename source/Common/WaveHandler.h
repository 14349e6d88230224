// Reader of RIFF WAVE headers. Integers in these files are little-endian.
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
