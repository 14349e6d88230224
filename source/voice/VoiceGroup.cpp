#include "voice/VoiceGroup.h"

#include "voice/Voice.h"

VoiceGroup::VoiceGroup(GroupEntryPool* pool, int32_t limit) noexcept : pool_(pool), limit_(limit) {}

void VoiceGroup::clear() noexcept {
    newest_ = nullptr;
    oldest_ = nullptr;
    count_ = 0;
}

GroupEntry* VoiceGroup::join(Voice* voice) noexcept {
    if (voice == nullptr || pool_ == nullptr)
        return nullptr;
    GroupEntry* entry = pool_->take();
    if (entry == nullptr)
        return nullptr;
    entry->voice = voice;
    if (count_ <= 0) {
        newest_ = entry;
        oldest_ = entry;
        count_ = 1;
        return entry;
    }
    entry->older = newest_;
    newest_->newer = entry;
    newest_ = entry;
    ++count_;

    if (count_ > limit_) {
        // Oldest first; entries already asked are passed over, so the new
        // entry itself is reached only when every older one was asked.
        GroupEntry* candidate = oldest_;
        for (int32_t guard = 0; candidate != nullptr && guard < count_; ++guard) {
            if (!candidate->asked) {
                candidate->asked = true;
                candidate->voice->steal();
                break;
            }
            candidate = candidate->newer;
        }
    }
    return entry;
}

void VoiceGroup::leave(GroupEntry* entry) noexcept {
    if (!contains(entry))
        return;
    if (count_ <= 1) {
        newest_ = nullptr;
        oldest_ = nullptr;
    } else if (entry == newest_) {
        newest_ = entry->older;
        newest_->newer = nullptr;
    } else if (entry == oldest_) {
        oldest_ = entry->newer;
        oldest_->older = nullptr;
    } else {
        entry->older->newer = entry->newer;
        entry->newer->older = entry->older;
    }
    --count_;
    pool_->giveBack(entry);
}

// A stale entry (one kept across clear, or one of another group) must not be
// unlinked here: it would corrupt this group's chain and count.
bool VoiceGroup::contains(const GroupEntry* entry) const noexcept {
    if (entry == nullptr)
        return false;
    const GroupEntry* member = newest_;
    for (int32_t guard = 0; member != nullptr && guard < count_; ++guard) {
        if (member == entry)
            return true;
        member = member->older;
    }
    return false;
}
