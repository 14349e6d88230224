// Fixed sizes of the voice engine, defined once.
#pragma once

#include <cstdint>

// Polyphony of the drum instrument: the number of voices it hands to its
// manager at set-up. The manager itself works with any number it is given.
constexpr int32_t kVoiceCount = 32;

constexpr int32_t kMidiChannelCount = 16;
constexpr int32_t kMidiKeyCount = 128;

// Upper bound of input and output buffers the manager shifts for a voice that
// starts or releases inside a block; the owner's declared counts are cut to it.
constexpr int32_t kMaxBufferChannels = 64;

// Voice groups: 32 groups share one pool. The pool has room for 66 entries but
// hands out only the first 63, so at most 63 voices belong to groups at once.
constexpr int32_t kVoiceGroupCount = 32;
constexpr int32_t kGroupEntryStorage = 66;
constexpr int32_t kGroupEntriesInUse = 63;
static_assert(kGroupEntriesInUse <= kGroupEntryStorage, "pool hands out what it stores");
