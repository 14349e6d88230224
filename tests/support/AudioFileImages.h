// Images of audio files for tests: RIFF WAVE and AIFF/AIFC files built
// chunk by chunk (well formed or not), and the chunks of a WAVE file found
// again for checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace testfiles {

// Integers in the chosen byte order, appended to a byte image.
struct ByteWriter {
    explicit ByteWriter(bool bigEndian) : bigEndian(bigEndian) {}
    ByteWriter& u16(uint32_t value);
    ByteWriter& u32(uint32_t value);
    ByteWriter& text(const char* characters); // no terminator
    ByteWriter& raw(const Bytes& more);
    Bytes bytes;
    bool bigEndian;
};

// A chunk: id, size, body and the pad byte after an odd size.
Bytes chunk(const char* id, const Bytes& body, bool bigEndian);
Bytes concat(std::initializer_list<Bytes> parts);

// Samples as integers of `bits` (16 or 24, or 8 and 32 for odd shapes).
Bytes pcm(const std::vector<int32_t>& values, int bits, bool bigEndian);

// RIFF WAVE
Bytes riffFile(const Bytes& chunks, const char* formType = "WAVE");
Bytes waveFormat(int tag, int channels, uint32_t rate, int blockAlign, int bits);
Bytes waveExtensibleFormat(int channels, uint32_t rate, int bits, bool pcmSubFormat);
Bytes waveFile(int channels, int bits, uint32_t rate, const std::vector<int32_t>& values);

// AIFF and AIFC
Bytes extended(double value);
Bytes formFile(const Bytes& chunks, const char* formType = "AIFF");
Bytes aiffCommon(int channels, uint32_t frames, int bits, double rate,
                 const char* compression = nullptr);
Bytes aiffSound(const Bytes& data, uint32_t offset = 0);
Bytes aiffFile(int channels, int bits, double rate, const std::vector<int32_t>& values);

// `bytes` low bytes of value appended to text bytes, lowest first.
void putLittle(std::string& out, uint32_t value, int bytes);

// A 16-bit PCM WAVE file as text bytes; `samples` holds channels x frames
// interleaved values.
std::string wave16(const std::vector<int16_t>& samples, int channels, uint32_t rate);

// Little-endian integers of a byte image (no bounds check: callers check).
uint32_t littleEndian32(const Bytes& bytes, size_t at);
uint16_t littleEndian16(const Bytes& bytes, size_t at);

struct WaveChunk {
    size_t offset = 0; // of the chunk's body
    uint32_t size = 0;
    bool found = false; // and its body lies inside the image
};

// Walks the chunks after "RIFF....WAVE"; stops at anything that overruns.
WaveChunk findWaveChunk(const Bytes& bytes, const char* id);
// The body of the chunk `id`; empty when there is none.
Bytes waveChunkBody(const Bytes& bytes, const char* id);

} // namespace testfiles
