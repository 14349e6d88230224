// One zone of a sample map: a sample, already converted to 32-bit floats at
// the host's rate, tied to a pad and to a rectangle of keys and velocities.
//
// Zones are made by the map loader (SampleMap.h) and never change afterwards;
// the voices only read them. A zone owns its samples. A key map holds each
// distinct zone once, however many cells refer to it; zones entered into a key
// map must come from `new SampleZone`, since releaseZones deletes them.
#pragma once

#include <cstdint>

#include "Common/Limits.h"

struct SampleZone {
    SampleZone() = default;
    ~SampleZone();
    SampleZone(const SampleZone&) = delete;
    SampleZone& operator=(const SampleZone&) = delete;

    // Channel gains, 1.0 unless the map gives a value in (0, 8).
    double gainLeft = 1.0;
    double gainRight = 1.0;
    // 0-based; pads 0..17 play.
    int32_t pad = 0;
    // First frame of the file's sample data that was loaded.
    int32_t startFrame = 0;
    // Frames in samples.
    int32_t frameCount = 0;
    // Voice group 0..31, joined when groupLimit is not 0.
    int32_t group = 0;
    int32_t groupLimit = 0;
    // frameCount frames: left and right interleaved when stereo. Owned; null
    // until loaded.
    float* samples = nullptr;
    char name[kZoneNameSize] = {};
    // Plays the zone in a pad preview; always inside the key range.
    int8_t rootKey = 0;
    int8_t velocityLow = 0;
    int8_t velocityHigh = 0;
    int8_t keyLow = 0;
    int8_t keyHigh = 0;
    bool stereo = false;

    // Bookkeeping of releaseZones, which lists each distinct zone once.
    SampleZone* releaseNext = nullptr;
    bool releaseListed = false;
};
