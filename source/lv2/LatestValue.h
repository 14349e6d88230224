// The latest value one side writes, for another side that reads it at any
// moment, handed over without a lock and without waiting on either side:
// three slots, one the writer fills, one the reader reads, and one in the
// middle that they exchange with an atomic swap. The reader always gets a
// whole value, the newest published before its read (or the one it had).
//
// One writer and one reader at a time; the writer may move between threads
// (the host orders those calls), and so may the reader.
#pragma once

#include <atomic>
#include <cstdint>

namespace tamo_lv2 {

template <typename Value> class LatestValue {
  public:
    LatestValue() = default;
    LatestValue(const LatestValue&) = delete;
    LatestValue& operator=(const LatestValue&) = delete;

    // Writer: the slot to fill, then publish() it. The slot keeps nothing of
    // what was written before.
    Value& next() noexcept { return slots_[back_]; }
    void publish() noexcept {
        back_ = middle_.exchange(static_cast<uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
                kSlot;
    }

    // Reader: the newest published value; a value-initialised one before
    // the first publish().
    const Value& latest() noexcept {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kSlot;
        return slots_[front_];
    }

  private:
    static constexpr uint8_t kSlot = 3;
    static constexpr uint8_t kFresh = 4; // the middle slot holds a value not yet read
    static_assert(std::atomic<uint8_t>::is_always_lock_free, "the hand-over never locks");

    Value slots_[3]{};
    uint8_t back_ = 0;  // the writer's
    uint8_t front_ = 1; // the reader's
    std::atomic<uint8_t> middle_{2};
};

} // namespace tamo_lv2
