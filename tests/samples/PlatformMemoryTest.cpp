#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

// Preparing memory for filling must not disturb what it already holds, inside
// the range or in the partial pages at its ends that other data shares:
// ranges of whole pages, unaligned ones and ones too short to bother with.
TEST(PlatformMemoryTest, PreparingForFillKeepsEveryByte) {
    constexpr size_t kBytes = 256 * 1024;
    std::vector<uint8_t> memory(kBytes);
    for (size_t i = 0; i < kBytes; ++i)
        memory[i] = uint8_t(i * 7 + 3);
    struct Range {
        size_t start, length;
    };
    const Range ranges[] = {{0, kBytes}, {1, kBytes - 3}, {4093, 9000}, {100, 10}, {kBytes, 0}};
    for (const Range& range : ranges)
        platformPrepareFill(memory.data() + range.start, range.length);
    for (size_t i = 0; i < kBytes; ++i)
        ASSERT_EQ(memory[i], uint8_t(i * 7 + 3)) << i;
}
