// Builds small standard MIDI files byte by byte for the reader tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace midibytes {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes* to, const Bytes& from) {
    to->insert(to->end(), from.begin(), from.end());
}

inline Bytes header(int format, int tracks, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            uint8_t(format >> 8),
            uint8_t(format),
            uint8_t(tracks >> 8),
            uint8_t(tracks),
            uint8_t(division >> 8),
            uint8_t(division)};
}

// A chunk with the given id around `body`, its length taken from the body.
inline Bytes chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const uint32_t size = uint32_t(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(size >> shift));
    append(&out, body);
    return out;
}

inline Bytes track(const Bytes& events) {
    return chunk("MTrk", events);
}

// A whole file: header then tracks.
inline Bytes file(int format, int division, std::initializer_list<Bytes> tracks) {
    Bytes out = header(format, int(tracks.size()), division);
    for (const Bytes& t : tracks)
        append(&out, track(t));
    return out;
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Tempo meta event at delta 0.
inline Bytes tempo(uint32_t microsecondsPerQuarter) {
    return {0x00,
            0xFF,
            0x51,
            0x03,
            uint8_t(microsecondsPerQuarter >> 16),
            uint8_t(microsecondsPerQuarter >> 8),
            uint8_t(microsecondsPerQuarter)};
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    append(&a, b);
    return a;
}

} // namespace midibytes
