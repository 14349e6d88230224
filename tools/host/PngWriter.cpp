/*
 * Turns an RGB picture into the bytes of a PNG file and writes them to disk. encodePng does the
 * work in memory: it checks the picture, lays out the scanlines, wraps them in a zlib stream and
 * frames that in chunks, each closed by its CRC. writePng takes an empty result as a refused
 * picture, so it touches no file in that case.
 */
#include "PngWriter.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

namespace tamohost {

namespace {

// A stored deflate block holds at most 65535 bytes.
constexpr size_t kStoredBlockLimit = 65535;
// Keeps width x height x 3 far inside size_t and the chunk length field.
constexpr int32_t kMaxSide = 16384;

// Most significant byte first, as PNG and the zlib trailer want it: 258 becomes 00 00 01 02.
void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, hence the mark after it. An index is kept,
    // not a pointer, as the inserts may reallocate.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, pngCrc32(out.data() + typeAt, data.size() + 4));
}

} // namespace

uint32_t RgbImage::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    // The fields are public, so `rgb` can be shorter than width and height promise.
    if (at + 2 >= rgb.size())
        return 0;
    return static_cast<uint32_t>(rgb[at]) << 16 | static_cast<uint32_t>(rgb[at + 1]) << 8 |
           rgb[at + 2];
}

// Pass an earlier result as `crc` to go on over more data: the inversion on entry undoes the one
// on return.
uint32_t pngCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at every byte keeps both sums far from overflow. A single zero byte gives a = 1 and b =
// 1, so 0x00010001.
uint32_t adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> encodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide)
        return {};
    const size_t row = static_cast<size_t>(image.width) * 3;
    // The size must match exactly, or the row copies below would run past the end of `rgb` or
    // leave pixels out.
    if (image.rgb.size() != row * static_cast<size_t>(image.height))
        return {};

    // The raw scanlines, each led by filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto begin = image.rgb.begin() + static_cast<std::ptrdiff_t>(row * y);
        raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
    }

    // zlib stream: header (deflate, 32K window, no dictionary), stored blocks,
    // Adler-32 of the raw data.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // For 70000 raw bytes the blocks hold 65535 and 4465, and only the second is marked last.
    for (size_t at = 0; at < raw.size() || at == 0; at += kStoredBlockLimit) {
        const size_t length = std::min(kStoredBlockLimit, raw.size() - at);
        const bool last = at + length >= raw.size();
        zlib.push_back(last ? 1 : 0);
        // Length, then its complement, both low byte first, unlike the chunk fields: 4465 (0x1171)
        // gives 71 11 8E EE.
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        if (last)
            break;
    }
    putBig32(zlib, adler32(raw.data(), raw.size()));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(image.width));
    putBig32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    return png;
}

bool writePng(const std::string& path, const RgbImage& image, std::string* error) {
    const std::vector<uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        *error = "no picture to write (" + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + ")";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so that a failure while flushing the last bytes is reported too.
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace tamohost
