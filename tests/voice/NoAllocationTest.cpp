// After set-up the engine must not allocate: this binary replaces the global
// allocation functions with counting ones and drives a manager with grouped
// voices through a long random event stream and many render passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "VoiceTestSupport.h"
#include "support/CountingAllocator.h"
#include "voice/VoiceGroup.h"

namespace {

constexpr int32_t kGroups = 4;
constexpr int32_t kFadeFrames = 64;

// A one-shot voice in the manner of a drum voice: plays a fixed length, joins
// a group by key, fades when asked to give way and leaves its group when it
// ends or is freed early.
class GroupedVoice : public Voice {
  public:
    GroupedVoice(EffectBase* owner, VoiceGroup* groups) : Voice(owner, 0), groups(groups) {}

    void noteOn(int32_t noteKey, double) noexcept override {
        if (noteKey % 7 == 0) { // nothing to play
            state = VoiceState::Finished;
            return;
        }
        ++notesStarted;
        remaining = 50 + noteKey * 3;
        fading = 0;
        group = noteKey % kGroups;
        entry = groups[group].join(this);
    }
    bool release(double) noexcept override { return key % 5 != 0; }
    bool steal() noexcept override {
        ++stealsAccepted;
        fading = kFadeFrames;
        return true;
    }
    void onFree() noexcept override {
        if (state == VoiceState::Sounding)
            leaveGroup();
    }
    void render(float**, float** outputs, int32_t frames) noexcept override {
        int32_t n = frames < remaining ? frames : remaining;
        if (fading > 0 && fading < n)
            n = fading;
        for (int32_t i = 0; i < n; ++i)
            outputs[0][i] += 0.001f;
        remaining -= n;
        if (fading > 0)
            fading -= n;
        if (remaining <= 0 || (stealing && fading <= 0)) {
            state = VoiceState::Finished;
            leaveGroup();
        }
    }

    static int64_t notesStarted;
    static int64_t stealsAccepted;

  private:
    void leaveGroup() {
        groups[group].leave(entry);
        entry = nullptr;
    }

    VoiceGroup* groups;
    GroupEntry* entry = nullptr;
    int32_t group = 0;
    int32_t remaining = 0;
    int32_t fading = 0;
};

int64_t GroupedVoice::notesStarted = 0;
int64_t GroupedVoice::stealsAccepted = 0;

TEST(VoiceEngineAllocationTest, EventsAndRenderingDoNotAllocate) {
    constexpr int32_t kBlock = 128;
    constexpr int32_t kOutputs = 6;
    TestOwner owner(0, kOutputs);
    GroupEntryPool pool;
    VoiceGroup groups[kGroups] = {VoiceGroup(&pool, 1), VoiceGroup(&pool, 2), VoiceGroup(&pool, 3),
                                  VoiceGroup(&pool, 32)};
    VoiceManager manager(&owner);
    for (int32_t i = 0; i < kVoiceCount; ++i)
        manager.addVoice(new GroupedVoice(&owner, groups));
    auto* events = new TestEventList;
    static float buffers[kOutputs][kBlock];
    float* outputs[kOutputs];
    for (int32_t c = 0; c < kOutputs; ++c)
        outputs[c] = buffers[c];

    uint32_t seed = 12345; // fixed: the same stream on every run
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const uint8_t statuses[] = {0x90, 0x90, 0x90, 0x80, 0xB0, 0xE0, 0xC0, 0xD0, 0xA0, 0xF0};

    // The counter must see allocations on this platform, or a zero below
    // would prove nothing.
    countingallocator::count = 0;
    countingallocator::counting = true;
    int* volatile probe = new int(1);
    countingallocator::counting = false;
    delete probe;
    ASSERT_EQ(countingallocator::count.load(), 1);

    GroupedVoice::notesStarted = 0;
    GroupedVoice::stealsAccepted = 0;
    countingallocator::count = 0;
    countingallocator::counting = true;
    for (int32_t block = 0; block < 3000; ++block) {
        events->count = 0;
        const int32_t eventCount = static_cast<int32_t>(next(40));
        for (int32_t e = 0; e < eventCount; ++e) {
            uint8_t status = statuses[next(sizeof statuses)];
            uint8_t first = static_cast<uint8_t>(30 + next(40));
            if (status == 0xB0)
                first = static_cast<uint8_t>(next(8) == 0 ? 123 : next(128));
            events->add(static_cast<uint8_t>(status | next(2)), first,
                        static_cast<uint8_t>(next(128)), static_cast<int32_t>(next(kBlock)));
        }
        manager.processEvents(events->list());
        if (block % 500 == 499)
            manager.freeAllVoices();
        if (block % 2 == 0)
            manager.renderReplacing(nullptr, outputs, kBlock);
        else
            manager.render(nullptr, outputs, kBlock);
    }
    countingallocator::counting = false;

    EXPECT_EQ(countingallocator::count.load(), 0);
    // The stream really exercised allocation, stealing and the groups.
    EXPECT_GT(GroupedVoice::notesStarted, 10000);
    EXPECT_GT(GroupedVoice::stealsAccepted, 1000);
    EXPECT_TRUE(listsAreConsistent(manager));
    delete events;
}

} // namespace
