// Chunk ids of the audio file formats, built from their four characters in
// file order, so no multi-character literals are needed.
#pragma once

#include <cstdint>

constexpr uint32_t fourCharCode(const char (&text)[5]) {
    return (uint32_t{static_cast<uint8_t>(text[0])} << 24) |
           (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}

// The four bytes as they stand in a file.
constexpr uint32_t fourCharCode(const uint8_t (&bytes)[4]) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}
