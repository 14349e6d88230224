// Reader of the uncompressed Windows bitmap files the panel art is made of
// (24 or 32 bits per pixel, bottom-up or top-down rows). Every size in the
// file is checked against the bytes actually there.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kBmpMaxDimension = 8192;

enum class BmpResult {
    Ok,
    TooShort,      // fewer bytes than the headers or the pixel rows need
    NotBitmap,     // no "BM" signature
    Unsupported,   // compression, bit depth or header kind not handled
    BadDimensions, // zero, negative width or beyond kBmpMaxDimension
};

struct BmpInfo {
    int32_t width = 0;
    int32_t height = 0;
};

// Checks the file and answers its size.
BmpResult bmpReadInfo(const uint8_t* data, size_t size, BmpInfo* info);

// Decodes into width x height pixels, top row first, each red | green << 8 |
// blue << 16. `pixels` must hold width * height values.
BmpResult bmpDecode(const uint8_t* data, size_t size, uint32_t* pixels, size_t capacity);
