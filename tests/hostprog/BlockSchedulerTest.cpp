/*
 * Runs one fixed event list through BlockScheduler at several block sizes and checks where each
 * event comes out. Every size gets a new scheduler, which is asked for consecutive blocks from
 * frame 0. The deliveries gather in one list that is then compared with the input by position.
 */
#include <gtest/gtest.h>

#include "BlockScheduler.h"

using tamohost::BlockScheduler;
using tamohost::ScheduledEvent;

// Each event must arrive once, in the block that holds its frame, at the
// frame's offset inside that block, whatever the block size.
TEST(BlockSchedulerTest, EventsLandInTheirBlockAtTheirOffset) {
    // Two events share frame 64, and comparing by index also requires them to keep their order.
    const std::vector<ScheduledEvent> events = {
        {0, 0x99, 36, 100},  {63, 0x99, 38, 90},  {64, 0x99, 42, 80},  {64, 0x89, 36, 0},
        {127, 0x99, 46, 70}, {128, 0x99, 49, 60}, {511, 0x99, 51, 50}, {700, 0x99, 53, 40}};
    // One frame past the last event, at frame 700.
    const int64_t totalFrames = 701;
    for (int32_t blockSize : {1, 63, 64, 100, 512, 1024}) {
        SCOPED_TRACE(blockSize);
        BlockScheduler scheduler(events);
        std::vector<hostlib::PluginInstance::Midi> delivered;
        std::vector<int64_t> blockOf;
        for (int64_t start = 0; start < totalFrames; start += blockSize) {
            // The last block may be short: with 512 the blocks hold 512 and 189 frames.
            const int32_t frames = int32_t(std::min<int64_t>(blockSize, totalFrames - start));
            const size_t before = delivered.size();
            const int taken = scheduler.take(start, frames, &delivered);
            EXPECT_EQ(size_t(taken), delivered.size() - before);
            for (size_t i = before; i < delivered.size(); ++i) {
                EXPECT_GE(delivered[i].delta, 0);
                EXPECT_LT(delivered[i].delta, frames);
                blockOf.push_back(start / blockSize);
            }
        }
        EXPECT_TRUE(scheduler.finished());
        ASSERT_EQ(delivered.size(), events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            // Frame 700 with blocks of 512 belongs to block 1 at offset 188.
            EXPECT_EQ(blockOf[i], events[i].frame / blockSize);
            EXPECT_EQ(delivered[i].delta, int32_t(events[i].frame % blockSize));
            EXPECT_EQ(delivered[i].status, events[i].status);
            EXPECT_EQ(delivered[i].data1, events[i].data1);
        }
    }
}
