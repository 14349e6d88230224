/*
 * Builds a complete 24-bit BMP in memory, first the 54-byte header field by field and then the
 * pixel rows, filled by one call of the colour function per pixel.
 */
#include "support/BmpFiles.h"

namespace testfiles {

std::vector<uint8_t> makeBmp(int32_t width, int32_t height,
                             const std::function<uint32_t(int32_t x, int32_t y)>& colour) {
    // Rows are padded to a multiple of 4 bytes: width 3 needs 9, and (9 + 3) & ~3 gives 12.
    const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = rowSize * static_cast<uint32_t>(height);
    std::vector<uint8_t> file(54 + imageSize, 0);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            // Bottom-up storage: y = 0 lands in the last row of the file.
            uint8_t* p = &file[54 + rowSize * static_cast<uint32_t>(height - 1 - y) +
                               static_cast<uint32_t>(x) * 3];
            // Red sits in the low byte of c, but BMP stores blue, green, red.
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    return file;
}

} // namespace testfiles
