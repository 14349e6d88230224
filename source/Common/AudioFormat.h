// What a header walk learns about a sample file.
#pragma once

#include <cstdint>

// How the samples are stored; only integers are converted.
enum class SampleEncoding : uint8_t { Integer, FloatingPoint, Compressed };

struct AudioFormat {
    int32_t frameCount = 0;
    // Byte offset from the start of the file to the first frame.
    int64_t dataOffset = 0;
    // 1 when samples are stored big-endian (AIFF), 0 for little-endian (WAVE).
    int16_t byteSwap = 0;
    float sampleRate = 44100.0f;
    int16_t bitsPerSample = 16;
    // channelCount * (bitsPerSample / 8)
    int16_t bytesPerFrame = 2;
    int16_t channelCount = 1;
    SampleEncoding encoding = SampleEncoding::Integer;
};
