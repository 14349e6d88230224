// The fixed sizes of the engine, each defined once: paths, the key map and
// its zones, the voices and their groups. Every area includes this header
// rather than spelling a size out; it pulls in nothing but <cstdint>.
#pragma once

#include <cstdint>

// --- files ----------------------------------------------------------------------
// Every path the engine holds, terminator included. A longer path is refused
// when the file is opened, never cut short.
constexpr int32_t kPathSize = 2048;

// Frames converted per file read; the sample loader asks for no more at once.
constexpr int32_t kReadBlockFrames = 4096;

// Widest frame the audio file readers convert: two channels of 24 bits.
constexpr int32_t kMaxBytesPerFrame = 6;

// --- key map ------------------------------------------------------------------------
// The key map has one cell per MIDI key and velocity, at key * 128 + velocity.
constexpr int32_t kMidiKeyCount = 128;
constexpr int32_t kMidiVelocityCount = 128;
constexpr int32_t kKeyMapCells = kMidiKeyCount * kMidiVelocityCount; // 16384

constexpr int32_t kMidiChannelCount = 16;

// Zone names: 30 characters and the terminator, in a 32-byte field.
constexpr int32_t kZoneNameSize = 32;
constexpr int32_t kZoneNameLimit = 30;

// Alternatives: a zone set holds at most this many zones, its leader
// included; the map's later members of a full set are read and left out.
constexpr int32_t kMaxAlternatives = 16;

// Zone gains: a map's gain is kept when above 0 and below this; any other
// reads as 1.
constexpr double kZoneGainLimit = 8.0;

// --- pads and kits ------------------------------------------------------------------
// Pads 0..17 play (a map writes them from 1); each has its own parameters.
constexpr int32_t kPadCount = 18;

// The characters of a zone name the editor's pad label shows whole.
constexpr int32_t kPadLabelLength = 7;

// Kit names: 63 characters and the terminator. A kit plays the map named
// after it, so a longer name would load another map than the one asked for.
constexpr int32_t kKitNameSize = 64;
constexpr int32_t kKitNameLength = kKitNameSize - 1;

// The voice group the bundled and imported kits give their hi-hats, with a
// limit of 1, so that each hat cuts the one before.
constexpr int32_t kHatGroup = 1;

// --- voices ---------------------------------------------------------------------------
// Polyphony of the drum instrument: the number of voices it hands to its
// manager at set-up. The manager itself works with any number it is given.
constexpr int32_t kVoiceCount = 32;

// A new note makes the oldest sounding voice fade out (a soft steal) once
// this many of the manager's `capacity` voices sound: half, rounded up.
constexpr int32_t softStealThreshold(int32_t capacity) {
    return (capacity + 1) / 2;
}
static_assert(softStealThreshold(kVoiceCount) == 16, "soft steal from 16 of 32 voices");

// Upper bound of input and output buffers the manager shifts for a voice that
// starts or releases inside a block; the owner's declared counts are cut to it.
constexpr int32_t kMaxBufferChannels = 64;

// Voice groups: 32 groups share one pool. The pool has room for 66 entries but
// hands out only the first 63, so at most 63 voices belong to groups at once.
constexpr int32_t kVoiceGroupCount = 32;
constexpr int32_t kGroupEntryStorage = 66;
constexpr int32_t kGroupEntriesInUse = 63;
static_assert(kGroupEntriesInUse <= kGroupEntryStorage, "pool hands out what it stores");
