// Fixed storage for the entries of all voice groups.
//
// Voices join and leave groups on the audio thread, so group membership must
// not allocate. Every entry lives in this pool for the engine's whole life: a
// free chain links the entries not in use, `take` hands out its first entry
// and `giveBack` puts an entry back at its front, where the next `take` hands
// it out again. The pool never grows: when the chain is empty `take` answers
// null and the caller's voice plays outside any group.
//
// A given-back entry may be reused at once, so its former owner must forget
// it. `reset` (kit load, after every voice has been stopped) forgets all
// entries handed out and rebuilds the chain from the first 63 entries.
#pragma once

#include <cstdint>

#include "Common/Limits.h"

class Voice;

// One voice's membership of a group.
struct GroupEntry {
    Voice* voice = nullptr;
    // In a group: the entry that joined before this one. In the free chain:
    // the next free entry.
    GroupEntry* older = nullptr;
    // In a group: the entry that joined after this one. In the free chain:
    // the previous free entry.
    GroupEntry* newer = nullptr;
    bool asked = false; // the voice has already been asked to give way
};

class GroupEntryPool {
  public:
    GroupEntryPool() noexcept;

    // The first free entry with links, voice and asked flag cleared, or null
    // when all are in use.
    GroupEntry* take() noexcept;
    // Puts an entry of this pool back at the front of the free chain. Null or
    // an entry from elsewhere is ignored.
    void giveBack(GroupEntry* entry) noexcept;
    // Links the first kGroupEntriesInUse entries into the free chain in
    // storage order.
    void reset() noexcept;

    // Entries in the free chain, counted (bounded by the storage size).
    int32_t freeCount() const noexcept;
    // Whether `entry` points into this pool's storage.
    bool owns(const GroupEntry* entry) const noexcept;

  private:
    GroupEntry entries_[kGroupEntryStorage];
    GroupEntry* freeChain_ = nullptr;

    GroupEntryPool(const GroupEntryPool&) = delete;
    GroupEntryPool& operator=(const GroupEntryPool&) = delete;
};
