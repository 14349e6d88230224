/*
 * Checks a voice group with a limit and the pool that its entries come from. The fixture holds six
 * recording voices and one pool; a test builds groups on that pool, joins voices and reads back
 * the steal calls, the chain order and the pool's free count. A join that passes the limit asks a
 * voice to give way but leaves its entry in the chain, so the count falls when leave is called and
 * not when the voice is asked. Groups on the same pool draw from the same entries, so the tests
 * that loop over rows reset it before they build the next group.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VoiceTestSupport.h"
#include "voice/VoiceGroup.h"

namespace {

class VoiceGroupTest : public ::testing::Test {
  protected:
    // Entries from newest to oldest, as the voices' indices; checks the
    // links both ways and the count on the way.
    std::vector<int32_t> order(const VoiceGroup& group) {
        std::vector<int32_t> result;
        const GroupEntry* newer = nullptr;
        // The cap of 64 ends the walk should a wrong link turn the chain into a ring; the chains
        // checked here hold at most six entries.
        for (const GroupEntry* e = group.newest(); e != nullptr && result.size() < 64;
             e = e->older) {
            EXPECT_EQ(e->newer, newer);
            // An entry whose voice is not one of the fixture's adds nothing to the result, so the
            // comparison with the count below fails.
            for (int32_t i = 0; i < kVoices; ++i)
                if (e->voice == voices[i])
                    result.push_back(i);
            newer = e;
        }
        // Here newer is the last entry visited, or null if the group is empty, so one comparison
        // covers both cases.
        EXPECT_EQ(group.oldest(), newer);
        EXPECT_EQ(static_cast<int32_t>(result.size()), group.count());
        return result;
    }

    static constexpr int32_t kVoices = 6;
    TestOwner owner;
    RecordingVoice voiceStorage[kVoices] = {RecordingVoice(&owner), RecordingVoice(&owner),
                                            RecordingVoice(&owner), RecordingVoice(&owner),
                                            RecordingVoice(&owner), RecordingVoice(&owner)};
    RecordingVoice* voices[kVoices] = {&voiceStorage[0], &voiceStorage[1], &voiceStorage[2],
                                       &voiceStorage[3], &voiceStorage[4], &voiceStorage[5]};
    GroupEntryPool pool;
};

TEST_F(VoiceGroupTest, JoinAsksTheOldestUnaskedVoiceOnceTheLimitIsPassed) {
    struct Row {
        int32_t limit;
        int32_t joins;
        std::vector<int32_t> asked; // steal calls per voice after the joins
    };
    // With limit 2 and five joins, the third join asks voice 0, the fourth voice 1 and the fifth
    // voice 2, hence {1, 1, 1, 0, 0}. Asked voices still count, so a group past its limit asks one
    // more voice at each further join.
    const Row rows[] = {
        {1, 2, {1, 0}},    {1, 3, {1, 1, 0}},       {2, 2, {0, 0}},
        {2, 3, {1, 0, 0}}, {2, 5, {1, 1, 1, 0, 0}}, {128, 6, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "limit " << row.limit << ", " << row.joins);
        // Rows share the pool and the voices, so both the entries and the steal counts have to
        // start afresh.
        pool.reset();
        VoiceGroup group(&pool, row.limit);
        for (RecordingVoice* voice : voices)
            voice->steals = 0;
        GroupEntry* entries[kVoices] = {};
        for (int32_t i = 0; i < row.joins; ++i) {
            entries[i] = group.join(voices[i]);
            ASSERT_NE(entries[i], nullptr);
            EXPECT_EQ(entries[i]->voice, voices[i]);
        }
        EXPECT_EQ(group.count(), row.joins); // asked voices keep their entries
        for (int32_t i = 0; i < row.joins; ++i) {
            EXPECT_EQ(voices[i]->steals, row.asked[i]) << "voice " << i;
            EXPECT_EQ(entries[i]->asked, row.asked[i] == 1) << "voice " << i;
        }
        // A join puts its entry at the newest end, so three joins read back as 2, 1, 0.
        std::vector<int32_t> newestFirst;
        for (int32_t i = row.joins - 1; i >= 0; --i)
            newestFirst.push_back(i);
        EXPECT_EQ(order(group), newestFirst);
    }
}

TEST_F(VoiceGroupTest, NewEntryIsAskedWhenEveryOlderOneWasAskedAlready) {
    VoiceGroup group(&pool, 1);
    GroupEntry* a = group.join(voices[0]);
    GroupEntry* b = group.join(voices[1]); // asks a
    // This brings the count back to 1, but the entry that stays is the one already asked, so the
    // next join passes the limit with no unasked older voice left.
    group.leave(b);
    EXPECT_EQ(group.count(), 1);
    GroupEntry* c = group.join(voices[2]); // a was asked: c itself is next
    EXPECT_EQ(voices[0]->steals, 1);
    EXPECT_TRUE(a->asked);
    EXPECT_TRUE(c->asked);
    EXPECT_EQ(voices[2]->steals, 1);

    // Once the asked voices have left, the group is within its limit again.
    group.leave(a);
    group.leave(c);
    group.join(voices[3]);
    EXPECT_EQ(voices[3]->steals, 0);
    EXPECT_EQ(group.count(), 1);
}

TEST_F(VoiceGroupTest, LeaveKeepsTheOtherEntriesInOrder) {
    struct Row {
        const char* what;
        int32_t leaving;
        std::vector<int32_t> left; // newest first
    };
    const Row rows[] = {
        {"newest", 3, {2, 1, 0}},
        {"oldest", 0, {3, 2, 1}},
        {"middle", 1, {3, 2, 0}},
        {"next to the newest", 2, {3, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        pool.reset();
        // The limit lies far above the four joins, so no voice is asked and the links alone are
        // under test.
        VoiceGroup group(&pool, 32);
        GroupEntry* entries[4];
        for (int32_t i = 0; i < 4; ++i)
            entries[i] = group.join(voices[i]);
        const int32_t freeBefore = pool.freeCount();
        // Taking entry 1 out of 3, 2, 1, 0 has to join 2 to 0 in both directions; order() follows
        // one direction and checks the other.
        group.leave(entries[row.leaving]);
        EXPECT_EQ(order(group), row.left);
        EXPECT_EQ(pool.freeCount(), freeBefore + 1);
        // The given-back entry is the next one handed out.
        EXPECT_EQ(pool.take(), entries[row.leaving]);
    }
}

TEST_F(VoiceGroupTest, LeavingEveryEntryEmptiesTheGroup) {
    VoiceGroup group(&pool, 2);
    GroupEntry* a = group.join(voices[0]);
    GroupEntry* b = group.join(voices[1]);
    group.leave(a);
    // By now b is both the newest and the oldest entry, so its leaving has to clear both ends of
    // the chain.
    group.leave(b);
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.newest(), nullptr);
    EXPECT_EQ(group.oldest(), nullptr);
    EXPECT_EQ(pool.freeCount(), kGroupEntriesInUse);
    // A fresh join after emptying starts a new chain.
    GroupEntry* c = group.join(voices[2]);
    EXPECT_EQ(group.newest(), c);
    EXPECT_EQ(group.oldest(), c);
}

TEST_F(VoiceGroupTest, StrayLeavesAreIgnored) {
    VoiceGroup group(&pool, 4);
    VoiceGroup other(&pool, 4);
    GroupEntry* a = group.join(voices[0]);
    GroupEntry* b = group.join(voices[1]);
    // This entry comes from the same pool as a and b, so pool ownership cannot mark it as a stray;
    // the group has to tell its own entries from those of another group.
    GroupEntry* foreign = other.join(voices[2]);
    const int32_t freeBefore = pool.freeCount();

    group.leave(nullptr);
    group.leave(foreign);
    group.leave(b);
    group.leave(b); // twice
    EXPECT_EQ(order(group), std::vector<int32_t>{0});
    EXPECT_EQ(order(other), std::vector<int32_t>{2});
    // Of the four calls just the first leave of b gives an entry back. Giving it back twice would
    // let the pool hand the same entry to two voices.
    EXPECT_EQ(pool.freeCount(), freeBefore + 1);

    // clear forgets the entries but keeps the limit; a stale leave after it
    // must not touch the emptied group.
    group.clear();
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.limit(), 4);
    group.leave(a);
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.newest(), nullptr);

    group.setLimit(1);
    EXPECT_EQ(group.limit(), 1);
    EXPECT_EQ(group.join(nullptr), nullptr);
}

TEST_F(VoiceGroupTest, PoolHandsOutSixtyThreeEntriesThenRefuses) {
    EXPECT_EQ(pool.freeCount(), kGroupEntriesInUse);
    GroupEntry* taken[kGroupEntriesInUse];
    for (int32_t i = 0; i < kGroupEntriesInUse; ++i) {
        taken[i] = pool.take();
        ASSERT_NE(taken[i], nullptr) << i;
        EXPECT_TRUE(pool.owns(taken[i]));
        EXPECT_EQ(taken[i]->older, nullptr);
        EXPECT_EQ(taken[i]->newer, nullptr);
        EXPECT_FALSE(taken[i]->asked);
        for (int32_t j = 0; j < i; ++j)
            ASSERT_NE(taken[i], taken[j]);
        if (i > 0) { // storage order
            EXPECT_EQ(taken[i], taken[i - 1] + 1);
        }
    }
    EXPECT_EQ(pool.take(), nullptr);

    // A full pool lets the voice play outside the group.
    VoiceGroup group(&pool, 1);
    EXPECT_EQ(group.join(voices[0]), nullptr);
    EXPECT_EQ(group.count(), 0);

    // The entry is marked before it goes back, so the checks after the next take show that its old
    // contents are cleared.
    taken[10]->asked = true;
    taken[10]->voice = voices[0];
    pool.giveBack(taken[10]);
    GroupEntry foreign;
    pool.giveBack(&foreign); // not from this pool: ignored
    pool.giveBack(nullptr);
    EXPECT_EQ(pool.freeCount(), 1);
    GroupEntry* again = pool.take();
    EXPECT_EQ(again, taken[10]);
    EXPECT_FALSE(again->asked);
    EXPECT_EQ(again->voice, nullptr);
    EXPECT_EQ(pool.take(), nullptr);

    // The reset takes back entries that are still out and starts again from the first in storage,
    // so pointers taken before it no longer stand for an entry of their holder.
    pool.reset();
    EXPECT_EQ(pool.freeCount(), kGroupEntriesInUse);
    EXPECT_EQ(pool.take(), taken[0]);
}

} // namespace
