// One sample file being read: recognizes AIFF or WAVE, positions on a frame
// and delivers blocks of frames as 32-bit floats, interleaved in file order.
// Only integer PCM of 16 or 24 bits, mono or stereo, is converted.
//
// Used by the sample map loader, outside the audio path. Construction reads
// the header and closes the file again; open() reads it once more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/AudioFileFailure.h"
#include "Common/AudioFormat.h"
#include "Common/Limits.h"

class AudioFileHandler;
class FileStream;

class AudioFile {
  public:
    explicit AudioFile(const char* path);
    // Reads the file image at `data`, which must outlive this object.
    AudioFile(const void* data, size_t size);
    ~AudioFile();

    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // True when the header was read again; mode as for FileStream::open.
    bool open(int32_t mode);
    // True when the file was open.
    bool close();
    // Positions the reader on frame `frame`; answers frame, or a negative
    // value on failure (-1 when the file is not recognized or not open).
    int32_t seekFrame(int32_t frame);
    // Reads `count` frames into `out` (count * channelCount floats). Answers
    // count, 0 when the file delivered nothing, -1 when the file is not open
    // or its shape cannot be converted. A block the file delivers only in
    // part is completed with zeros.
    int32_t readFrames(int32_t count, float* out);

    bool isRecognized() const { return handler != nullptr; }
    int32_t frameCount() const;
    float sampleRate() const;
    int32_t channelCount() const;
    int32_t bytesPerFrame() const;
    int32_t bitsPerSample() const;
    bool byteSwapped() const { return handler != nullptr && format.byteSwap != 0; }
    int64_t dataOffset() const { return format.dataOffset; }
    // True for the shapes readFrames converts.
    bool isConvertible() const { return shapeFailure() == AudioFileFailure::None; }
    // Why readFrames would refuse this file's shape; None when it converts it.
    AudioFileFailure shapeFailure() const;
    // The reason of the latest refusal: of recognition, open() or readFrames().
    AudioFileFailure failure() const { return failure_; }

    // Bytes of sample data read ahead of the frames asked for, so that a
    // file's blocks cost one read call per kReadAheadBytes, not one each.
    static constexpr int32_t kReadAheadBytes = 64 * 1024;
    static_assert(kReadAheadBytes >= 2 * kReadBlockFrames * kMaxBytesPerFrame,
                  "room for a block beside the rest of the one before");
    // Reads ahead into `buffer`, kReadAheadBytes bytes that the caller keeps
    // while this file reads, instead of into a buffer of its own: a loader
    // reading file after file then keeps one buffer for all of them.
    void useReadAheadBuffer(uint8_t* buffer);

  private:
    friend class AudioFileHandler;
    AudioFormat& formatForHandler() { return format; }
    void recordFailure(AudioFileFailure failure) { failure_ = failure; }
    // A stream on this file's path or memory image; null when out of memory.
    FileStream* createStream() const;
    void recognize();

    char fileName[kPathSize] = {};
    const void* memoryData = nullptr;
    size_t memorySize = 0;
    bool pathFits = true;
    AudioFormat format;
    bool isOpen = false;
    AudioFileHandler* handler = nullptr;
    AudioFileFailure failure_ = AudioFileFailure::None;
    void dropReadAhead() { aheadStart = aheadEnd = 0; }

    // kReadAheadBytes bytes, lent or had on first use; the file's bytes from
    // aheadStart to aheadEnd are the next frames'.
    uint8_t* blockBuffer = nullptr;
    bool ownsBlockBuffer = false;
    int32_t aheadStart = 0;
    int32_t aheadEnd = 0;
};
