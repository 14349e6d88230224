// One zone of a sample map: a sample, already converted to 32-bit floats at
// the host's rate, tied to a pad and to a rectangle of keys and velocities.
//
// Zones are made by the map loader (SampleMap.h) and never change afterwards;
// the voices only read them. A zone owns its samples. A key map holds each
// distinct zone once, however many cells refer to it; zones entered into a key
// map must come from `new SampleZone`, since releaseZones deletes them.
//
// A map that declares alternatives groups zones into sets: the first zone of
// a set (its leader) enters the key map as any zone does and owns the set;
// the later ones enter no cell and play, in turn or at random, when a note
// finds the leader. An alternative sounds with its leader's pad, voice group
// and group limit, and with its own sample and gains.
#pragma once

#include <cstdint>

#include "Common/Limits.h"

struct ZoneSet;

// How a note picks the member of a set. The map's numbers; any other number
// reads as round robin.
enum class AlternativeMode : uint8_t { RoundRobin = 1, Random = 2 };

// A zone's place in the sets of its map, decided when it is read.
enum class SetRole : uint8_t {
    Alone,       // in no set: enters its cells
    Leader,      // the first zone of its set: enters its cells, owns the set
    Alternative, // a later zone of a set: owned by the leader's set
    LeftOut,     // a later zone of a set that was full: read, then released
};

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

    // The set number and mode as the map gives them (0: no set).
    int32_t setNumber = 0;
    AlternativeMode setMode = AlternativeMode::RoundRobin;
    SetRole setRole = SetRole::Alone;
    // A leader's set, owned with its alternatives; null for any other zone.
    ZoneSet* set = nullptr;
    // An alternative's (or left-out zone's) leader; null for any other zone.
    const SampleZone* leader = nullptr;

    // Bookkeeping of releaseZones, which lists each distinct zone once.
    SampleZone* releaseNext = nullptr;
    bool releaseListed = false;
};

// The members of one set. Made by the map loader, read by the voices; only
// the round-robin position changes afterwards, on the audio side.
struct ZoneSet {
    ZoneSet() = default;
    ~ZoneSet(); // releases the alternatives (members 1 on)
    ZoneSet(const ZoneSet&) = delete;
    ZoneSet& operator=(const ZoneSet&) = delete;

    // The zone a note plays: round robin steps through the members in map
    // order from the leader; random advances `random` (the kit's generator)
    // once and draws from it. Never allocates.
    const SampleZone* pick(uint32_t* random) noexcept;

    SampleZone* members[kMaxAlternatives] = {}; // [0]: the leader
    int32_t count = 0;                          // members kept
    int32_t declared = 0;                       // members the map named, left-out ones included
    AlternativeMode mode = AlternativeMode::RoundRobin;
    int32_t nextMember = 0; // round robin: the member the next note plays
};

// The value a kit's generator of random picks starts from at every load, so
// that the same notes pick the same members on every run and every host.
constexpr uint32_t kAlternativeSeed = 0x2545F491u;
