// A set of voices of related sounds that may play only `limit` at a time.
//
// A voice joins when its note starts; when the group then holds more entries
// than its limit, the oldest voice not yet asked is asked to give way
// (Voice::steal) and keeps its entry until it leaves, that is until its note
// ends. So with limit 1 a new closed hi-hat makes a ringing open hi-hat of the
// same group fade out.
//
// Entries come from a GroupEntryPool shared by all groups; nothing allocates.
// join and leave run on the audio thread; clear runs in the kit load after
// every voice has been stopped, followed by the pool's reset.
#pragma once

#include <cstdint>

#include "voice/GroupEntryPool.h"

class VoiceGroup {
  public:
    VoiceGroup(GroupEntryPool* pool, int32_t limit) noexcept;

    // Forgets all entries without giving them back (the caller resets the
    // pool); the limit stays.
    void clear() noexcept;
    // Adds `voice` as the newest entry and returns it; null when the pool is
    // empty (the voice then plays outside the group) or for a null voice.
    GroupEntry* join(Voice* voice) noexcept;
    // Removes the entry and gives it back to the pool. Null, or an entry that
    // is not in this group, is ignored.
    void leave(GroupEntry* entry) noexcept;

    void setLimit(int32_t limit) noexcept { limit_ = limit; }
    int32_t limit() const noexcept { return limit_; }
    // Entries in the group, including those already asked to give way.
    int32_t count() const noexcept { return count_; }
    GroupEntry* newest() const noexcept { return newest_; }
    GroupEntry* oldest() const noexcept { return oldest_; }

  private:
    bool contains(const GroupEntry* entry) const noexcept;

    GroupEntryPool* pool_;
    GroupEntry* newest_ = nullptr;
    GroupEntry* oldest_ = nullptr;
    int32_t limit_;
    int32_t count_ = 0;
};
