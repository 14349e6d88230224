// Four-character codes, first character in the most significant byte: the
// chunk ids of the audio file formats (in file order) and the ids of the host
// interface. Built from the characters, so no multi-character literals are
// needed. Header-only, with nothing but <cstdint>, so the host interface's
// contract header can include it.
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
