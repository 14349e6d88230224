/*
 * Hands out and takes back group entries from a fixed array, using each entry's own links as a
 * free chain so nothing is allocated. `reset` builds the chain, `take` removes its head and
 * `giveBack` pushes a new head, so the entry given back last goes out first.
 */
#include "voice/GroupEntryPool.h"

GroupEntryPool::GroupEntryPool() noexcept {
    reset();
}

GroupEntry* GroupEntryPool::take() noexcept {
    GroupEntry* entry = freeChain_;
    if (entry == nullptr)
        return nullptr;
    freeChain_ = entry->older;
    // The new head keeps a null `newer`, as the head built by `reset` has.
    if (freeChain_ != nullptr)
        freeChain_->newer = nullptr;
    entry->voice = nullptr;
    entry->older = nullptr;
    entry->newer = nullptr;
    // `giveBack` leaves the flag as it was, so it must be cleared here, or a new member could look
    // already asked.
    entry->asked = false;
    return entry;
}

void GroupEntryPool::giveBack(GroupEntry* entry) noexcept {
    if (!owns(entry))
        return;
    entry->voice = nullptr;
    entry->newer = nullptr;
    entry->older = freeChain_;
    if (freeChain_ != nullptr)
        freeChain_->newer = entry;
    freeChain_ = entry;
}

void GroupEntryPool::reset() noexcept {
    for (int32_t i = 0; i < kGroupEntryStorage; ++i)
        entries_[i] = GroupEntry();
    // Entries 63 to 65 stay unlinked: `owns` accepts their addresses, but `take` cannot reach
    // them.
    for (int32_t i = 0; i < kGroupEntriesInUse; ++i) {
        entries_[i].older = i + 1 < kGroupEntriesInUse ? &entries_[i + 1] : nullptr;
        entries_[i].newer = i > 0 ? &entries_[i - 1] : nullptr;
    }
    freeChain_ = &entries_[0];
}

int32_t GroupEntryPool::freeCount() const noexcept {
    int32_t count = 0;
    for (const GroupEntry* entry = freeChain_; entry != nullptr && count < kGroupEntryStorage;
         entry = entry->older)
        ++count;
    return count;
}

bool GroupEntryPool::owns(const GroupEntry* entry) const noexcept {
    // Compared as addresses: entries_ is one array, so the range test is exact.
    const auto address = reinterpret_cast<uintptr_t>(entry);
    const auto first = reinterpret_cast<uintptr_t>(&entries_[0]);
    const auto last = reinterpret_cast<uintptr_t>(&entries_[kGroupEntryStorage - 1]);
    return entry != nullptr && address >= first && address <= last &&
           (address - first) % sizeof(GroupEntry) == 0;
}
