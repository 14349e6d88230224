// WAVE writer on libsndfile (built where the library is available).
#pragma once

#include "AudioFileWriter.h"

namespace tamohost {

class SndfileWriter : public AudioFileWriter {
  public:
    ~SndfileWriter() override;

    bool open(const std::string& path, int channels, uint32_t sampleRate, SampleFormat format,
              std::string* error) override;
    bool write(const float* interleaved, size_t frames, std::string* error) override;
    bool close(std::string* error) override;

  private:
    void* file_ = nullptr; // SNDFILE*, kept opaque so the header needs no library header
    std::string path_;
};

} // namespace tamohost
