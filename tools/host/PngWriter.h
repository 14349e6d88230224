// A small PNG writer for pictures of the panel: 8-bit RGB, no filtering, the
// image data in stored (uncompressed) deflate blocks. Readers accept this as
// any other PNG; the files are just larger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamohost {

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // width x height x 3 bytes, rows top first

    uint32_t pixel(int32_t x, int32_t y) const; // 0xRRGGBB; 0 outside
};

// The PNG file's bytes; empty for an empty or inconsistent image.
std::vector<uint8_t> encodePng(const RgbImage& image);

// False with a message when the image is empty or the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image, std::string* error);

// Checksums of the format, exposed for tests.
uint32_t pngCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t adler32(const uint8_t* data, size_t size);

} // namespace tamohost
