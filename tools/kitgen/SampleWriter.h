#pragma once

#include "Sound.h"

#include <cstdint>
#include <vector>

namespace kitgen {

enum class FileKind { Wave, Aiff };

struct SampleFormat {
    FileKind kind = FileKind::Wave;
    int bits = 16;    // 16 or 24
    int rate = 44100; // the sound is rendered at this rate
};

// File name extension for a kind, with the dot.
const char* extensionOf(FileKind kind);

// Integer PCM of the sound: 16-bit samples get a deterministic triangular
// dither, 24-bit ones are rounded. Values are clipped to the integer range.
std::vector<int32_t> quantize(const Sound& sound, int bits, uint32_t ditherSeed);

// Complete file images. Odd-sized data chunks get the pad byte both formats
// prescribe.
std::vector<uint8_t> encodeWave(const std::vector<int32_t>& pcm, int channels, int bits, int rate);
std::vector<uint8_t> encodeAiff(const std::vector<int32_t>& pcm, int channels, int bits, int rate);

std::vector<uint8_t> encodeSound(const Sound& sound, const SampleFormat& format,
                                 uint32_t ditherSeed);

} // namespace kitgen
