// The host's RIFF WAVE writer, the same on every platform, so that a render
// gives the same file bytes everywhere: 32-bit float (format 3, with a fact
// chunk) or 24-bit integer PCM (format 1). The sizes in the header are written
// as 0 at open and filled in by close, so a file cut short by a crash is
// recognisably incomplete rather than silently wrong.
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

    // Creates or replaces the file: by close, nothing of an old file's bytes
    // is left. False with a message on failure.
    bool open(const std::string& path, int channels, uint32_t sampleRate, SampleFormat format,
              std::string* error);
    // `frames` frames of `channels` interleaved samples.
    bool write(const float* interleaved, size_t frames, std::string* error);
    // `frames` frames whose bytes are all zero: +0.0 as floats, silence as
    // integers. Where they fill whole chunks of the file they are skipped
    // instead of written, so a silent bus costs no copying; the file reads
    // back the same.
    bool writeZeros(size_t frames, std::string* error);
    // The file will hold `frames` frames in all. The first piece of sound
    // that reaches past a chunk then reserves the rest of the file's bytes
    // where the system does that cheaply (HostPlatform.h), so the later writes
    // cost less; a file that stays silent keeps its holes. The file's bytes
    // and length stay as written.
    void planFrames(uint64_t frames);
    // Completes the header and closes; a writer destroyed unclosed closes too,
    // but cannot report a failure.
    bool close(std::string* error);

    // Float to signed 24-bit: scaled by 2^23, rounded, clipped; NaN is 0.
    static int32_t toInt24(float sample);

  private:
    size_t bytesPerSample() const;
    bool accepts(uint64_t byteCount, std::string* error);
    bool counted(bool appended, uint64_t byteCount, std::string* error);
    bool append(const uint8_t* bytes, size_t count);
    bool appendZeros(uint64_t count);
    bool flushChunk();
    bool skipped(uint64_t start, uint64_t end);

    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    SampleFormat format_ = SampleFormat::Float32;
    uint64_t dataBytes_ = 0;
    long dataSizeOffset_ = 0;
    long factOffset_ = 0;
    bool failed_ = false;
    std::vector<uint8_t> bytes_; // converted samples, kept between writes

    // The file's bytes pass through one chunk, which starts at a multiple of
    // its size in the file (see the .cpp).
    std::unique_ptr<uint8_t[]> chunk_;
    uint64_t chunkStart_ = 0; // where the chunk goes in the file
    size_t chunkUsed_ = 0;    // bytes of it that are decided
    size_t chunkDataEnd_ = 0; // one past its last data byte; zeros after it
                              // are stored once data follows them
    uint64_t fileEnd_ = 0;    // one past the last byte written
    uint64_t plannedEnd_ = 0; // the planned file's end until reserved, else 0
    uint64_t staleEnd_ = 0;   // length of the replaced file's bytes
    uint64_t clearStart_ = 0; // skipped bytes of the replaced file not yet
    uint64_t clearEnd_ = 0;   // cleared
};

} // namespace tamohost
