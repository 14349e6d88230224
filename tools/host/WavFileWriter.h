// The host's RIFF WAVE writer, the same on every platform, so that a render
// gives the same file bytes everywhere: 32-bit float (format 3, with a fact
// chunk) or 24-bit integer PCM (format 1). The sizes in the header are written
// as 0 at open and filled in by close, so a file cut short by a crash is
// recognisably incomplete rather than silently wrong; a pipe, which cannot go
// back to them, gets those of a stream of unknown length.
//
// Each file goes out through one stream buffer. Opening truncates, so any
// path the user names serves: a new or an existing file, a link, /dev/null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tamohost {

enum class SampleFormat {
    Float32, // IEEE float, the module's own sample format
    Int24,   // integer PCM, clipped to full scale
};

class WavFileWriter {
  public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates the file, or empties an existing one. False with a message on
    // failure.
    bool open(const std::string& path, int channels, uint32_t sampleRate, SampleFormat format,
              std::string* error);
    // `frames` frames of `channels` interleaved samples.
    bool write(const float* interleaved, size_t frames, std::string* error);
    // `frames` frames whose bytes are all zero: +0.0 as floats, silence as
    // integers. Where they fill whole pieces of a file that can seek, those
    // are stepped over instead of written, so a silent bus costs no copying;
    // the file reads back the same.
    bool writeZeros(size_t frames, std::string* error);
    // The file will hold `frames` frames in all. The first piece of sound
    // then reserves the rest of the file's bytes where the system does that
    // cheaply (HostPlatform.h), so the later writes cost less; a file that
    // stays silent keeps its holes. The file's bytes and length stay as
    // written.
    void planFrames(uint64_t frames);
    // Completes the header and closes; a writer destroyed unclosed closes too,
    // but cannot report a failure.
    bool close(std::string* error);

    // Float to signed 24-bit: scaled by 2^23, rounded, clipped; NaN is 0.
    static int32_t toInt24(float sample);

  private:
    size_t bytesPerSample() const;
    bool accepts(uint64_t byteCount, std::string* error);
    bool counted(bool done, uint64_t byteCount, std::string* error);
    bool put(const void* bytes, size_t count);
    bool putZeros(uint64_t count);
    bool flush();
    bool seekTo(uint64_t offset);

    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    SampleFormat format_ = SampleFormat::Float32;
    bool seekable_ = false;
    bool failed_ = false;
    uint64_t dataBytes_ = 0;
    long dataSizeOffset_ = 0;
    long factOffset_ = 0;
    std::vector<uint8_t> bytes_; // converted samples, kept between writes

    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t bufferStart_ = 0; // the buffer's place in the file
    size_t used_ = 0;          // bytes of it that are decided
    size_t dataEnd_ = 0;       // one past its last data byte; zeros after it
                               // are stored once data follows them
    uint64_t streamAt_ = 0;    // the stream's position
    uint64_t fileEnd_ = 0;     // one past the last byte written
    uint64_t plannedEnd_ = 0;  // the planned file's end until reserved, else 0
};

} // namespace tamohost
