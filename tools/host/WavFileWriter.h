// Our own RIFF WAVE writer: 32-bit float (format 3, with a fact chunk) or
// 24-bit integer PCM (format 1). The sizes in the header are written as 0 at
// open and filled in by close, so a file cut short by a crash is recognisably
// incomplete rather than silently wrong.
#pragma once

#include <cstdio>

#include "AudioFileWriter.h"

namespace tamohost {

class WavFileWriter : public AudioFileWriter {
  public:
    ~WavFileWriter() override;

    bool open(const std::string& path, int channels, uint32_t sampleRate, SampleFormat format,
              std::string* error) override;
    bool write(const float* interleaved, size_t frames, std::string* error) override;
    bool close(std::string* error) override;

    // Float to signed 24-bit: scaled by 2^23, rounded, clipped; NaN is 0.
    static int32_t toInt24(float sample);

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    SampleFormat format_ = SampleFormat::Float32;
    uint64_t dataBytes_ = 0;
    long dataSizeOffset_ = 0;
    long factOffset_ = 0;
    bool failed_ = false;
};

} // namespace tamohost
