// BMP pictures for tests of the bitmap reader and the panel art.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testfiles {

// A 24-bit bottom-up BMP file whose pixel (x, y) is colour(x, y), a value
// with red in the low byte.
std::vector<uint8_t> makeBmp(int32_t width, int32_t height,
                             const std::function<uint32_t(int32_t x, int32_t y)>& colour);

} // namespace testfiles
