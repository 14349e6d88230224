// Reading back the WAVE files the host writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wavtest {

// A file that cannot be opened gives an empty vector, just as an empty file does, and findChunk
// then reports nothing found for either.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Reads four bytes without a bounds check, so the caller must make sure that at + 4 <= b.size().
// findChunk does so with its at + 8 test.
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

struct Chunk {
    size_t offset = 0; // of the chunk's body
    uint32_t size = 0;
    bool found = false;
};

// Walks the chunks after "RIFF....WAVE"; stops at anything that overruns.
inline Chunk findChunk(const std::vector<uint8_t>& b, const char* id) {
    Chunk result;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return result;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(b, at + 4);
        if (std::memcmp(b.data() + at, id, 4) == 0) {
            // When the body runs past the end of the file, `found` stays false, although offset
            // and size still hold what the chunk header claims.
            result = {at + 8, size, at + 8 + size <= b.size()};
            return result;
        }
        at += 8 + size + (size & 1);
    }
    return result;
}

} // namespace wavtest
