/*
 * Decodes bitmap files in two stages: readLayout checks the headers and works out where the pixel
 * rows lie, then bmpDecode walks those rows and repacks each pixel. Both public functions go
 * through readLayout first, so they accept and reject the same files. The Layout may be partly
 * filled when a check fails, so it is used only after an Ok result.
 */
#include "gui/BmpReader.h"

namespace {
uint32_t read16(const uint8_t* at) {
    return static_cast<uint32_t>(at[0] | at[1] << 8);
}
uint32_t read32(const uint8_t* at) {
    // Each byte is widened before its shift, because a high byte shifted by 24 as a plain int
    // could reach the sign bit.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

struct Layout {
    int32_t width;
    int32_t height;
    bool topDown;
    uint32_t bytesPerPixel;
    size_t rowSize;
    size_t pixelOffset;
};

BmpResult readLayout(const uint8_t* data, size_t size, Layout* layout) {
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize)
        return BmpResult::TooShort;
    if (data[0] != 'B' || data[1] != 'M')
        return BmpResult::NotBitmap;
    const uint32_t offset = read32(data + 10);
    const uint32_t headerSize = read32(data + 14);
    if (headerSize < kInfoHeaderSize)
        return BmpResult::Unsupported;
    const auto width = static_cast<int32_t>(read32(data + 18));
    const auto rawHeight = static_cast<int32_t>(read32(data + 22));
    const uint32_t planes = read16(data + 26);
    const uint32_t bits = read16(data + 28);
    const uint32_t compression = read32(data + 30);
    // 0: plain rows; 3 (bit fields) is accepted for 32-bit files whose masks
    // are the usual byte order.
    if (planes != 1 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3) ||
        (compression == 3 && bits != 32))
        return BmpResult::Unsupported;
    // Runs before the negation below, since -INT32_MIN overflows. Once past it, width and height
    // are both within 1..kBmpMaxDimension.
    if (rawHeight == INT32_MIN || width <= 0 || rawHeight == 0 || width > kBmpMaxDimension ||
        rawHeight > kBmpMaxDimension || rawHeight < -kBmpMaxDimension)
        return BmpResult::BadDimensions;
    layout->width = width;
    layout->topDown = rawHeight < 0;
    layout->height = rawHeight < 0 ? -rawHeight : rawHeight;
    layout->bytesPerPixel = bits / 8;
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
    // bytes, of which 9 hold pixels.
    layout->rowSize = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    layout->pixelOffset = offset;
    // The offset is compared with the size before the subtraction, which would otherwise wrap.
    // Dividing by the row size, at least 4 here, avoids a product that could overflow.
    if (offset < kFileHeaderSize + headerSize || offset > size ||
        (size - offset) / layout->rowSize < static_cast<size_t>(layout->height))
        return BmpResult::TooShort;
    return BmpResult::Ok;
}
} // namespace

BmpResult bmpReadInfo(const uint8_t* data, size_t size, BmpInfo* info) {
    Layout layout{};
    const BmpResult result = readLayout(data, size, &layout);
    if (result == BmpResult::Ok && info != nullptr) {
        info->width = layout.width;
        info->height = layout.height;
    }
    return result;
}

BmpResult bmpDecode(const uint8_t* data, size_t size, uint32_t* pixels, size_t capacity) {
    Layout layout{};
    const BmpResult result = readLayout(data, size, &layout);
    if (result != BmpResult::Ok)
        return result;
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    if (pixels == nullptr || capacity < count)
        return BmpResult::TooShort;
    for (int32_t row = 0; row < layout.height; ++row) {
        // Bottom-up files store the last row first: with height 4, output row 0 comes from file
        // row 3.
        const int32_t fileRow = layout.topDown ? row : layout.height - 1 - row;
        const uint8_t* from =
            data + layout.pixelOffset + static_cast<size_t>(fileRow) * layout.rowSize;
        uint32_t* to = pixels + static_cast<size_t>(row) * static_cast<size_t>(layout.width);
        for (int32_t x = 0; x < layout.width; ++x) {
            // The fourth byte of a 32-bit pixel is ignored, and the top byte of the result stays
            // zero.
            const uint8_t* p = from + static_cast<size_t>(x) * layout.bytesPerPixel;
            // Stored blue, green, red.
            to[x] = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 |
                    static_cast<uint32_t>(p[0]) << 16;
        }
    }
    return BmpResult::Ok;
}
