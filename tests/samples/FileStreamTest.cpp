#include <gtest/gtest.h>

#include <string>

#include "Common/FileStream.h"
#include "support/AudioFileImages.h"

using namespace testfiles;

namespace {

const Bytes kBytes = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};

// The same checks over a file and over memory: both sources must agree.
void checkStream(FileStream& stream) {
    ASSERT_TRUE(stream.open(FileStream::kModeRead));
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.size(), 6);

    int32_t word = 0;
    int16_t half = 0;
    ASSERT_TRUE(stream.readInt32(word));
    EXPECT_EQ(word, 0x78563412);
    ASSERT_TRUE(stream.readInt16(half));
    EXPECT_EQ(half, static_cast<int16_t>(0xbc9a));
    EXPECT_FALSE(stream.readInt16(half)); // at the end

    stream.rewind();
    stream.setBigEndian(true);
    ASSERT_TRUE(stream.readInt32(word));
    EXPECT_EQ(word, 0x12345678);
    EXPECT_FALSE(stream.readInt32(word)); // only 2 bytes left
    EXPECT_EQ(stream.seek(0, 1), 6);      // ... which the failed read consumed

    EXPECT_EQ(stream.seek(-2, 2), 4);
    ASSERT_TRUE(stream.readInt16(half));
    EXPECT_EQ(half, static_cast<int16_t>(0x9abc));
    EXPECT_EQ(stream.seek(-3, 1), 3);
    uint8_t buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 8), 3);
    EXPECT_EQ(buffer[0], 0x78);
    EXPECT_EQ(stream.read(buffer, 8), 0);
    EXPECT_EQ(stream.seek(-1, 0), -1);
    EXPECT_EQ(stream.seek(100, 0), 100); // past the end is allowed, reads give 0
    EXPECT_EQ(stream.read(buffer, 1), 0);
    stream.rewind();
    EXPECT_TRUE(stream.readExact(buffer, 6));
    stream.rewind();
    EXPECT_FALSE(stream.readExact(buffer, 7));

    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_FALSE(stream.readInt32(word));
    EXPECT_EQ(stream.size(), -1);
    EXPECT_EQ(stream.seek(0, 0), -1);
}

TEST(FileStreamTest, FileAndMemoryReadAlike) {
    ScratchFolder folder;
    const std::string path = folder.write("bytes.bin", kBytes);
    {
        SCOPED_TRACE("file");
        FileStream file(path.c_str());
        checkStream(file);
    }
    {
        SCOPED_TRACE("memory");
        FileStream memory(kBytes.data(), kBytes.size());
        checkStream(memory);
    }
}

// A file several read-ahead buffers long, walked with reads and seeks that
// start and end inside the buffered bytes, across their end and beyond
// them: every answer and every byte must be the memory stream's.
TEST(FileStreamTest, ReadAheadAnswersAsMemoryDoes) {
    Bytes bytes(3 * FileStream::kBufferSize + 123);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    ScratchFolder folder;
    const std::string path = folder.write("long.bin", bytes);
    FileStream file(path.c_str());
    FileStream memory(bytes.data(), bytes.size());
    ASSERT_TRUE(file.open(FileStream::kModeRead));
    ASSERT_TRUE(memory.open(FileStream::kModeRead));

    constexpr int32_t kBuffer = FileStream::kBufferSize;
    struct Step {
        int32_t read;   // bytes to read, or 0 for a seek
        int64_t offset; // of the seek
        int origin;
    } steps[] = {
        {4, 0, 0},           {8, 0, 0},
        {0, 2, 0},           {2, 0, 0},  // back inside the buffer
        {0, kBuffer - 3, 0}, {10, 0, 0}, // across its end
        {kBuffer + 5, 0, 0}, {1, 0, 0},  // a large read, then a small one
        {0, -20, 1},         {30, 0, 0}, // back across a buffer's start
        {0, 500, 1},         {4, 0, 0},  // forward past the buffered bytes
        {0, -7, 2},          {16, 0, 0}, // the end: a short read
        {3, 0, 0},           {0, 1, 0},
        {2 * kBuffer, 0, 0}, {0, kBuffer * 10, 0},  // past the end
        {5, 0, 0},           {0, -kBuffer * 20, 1}, // before the start fails
        {6, 0, 0},           {0, 0, 1},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (step.read == 0) {
            EXPECT_EQ(file.seek(step.offset, step.origin), memory.seek(step.offset, step.origin));
            continue;
        }
        Bytes fromFile(static_cast<size_t>(step.read), 0xee);
        Bytes fromMemory(fromFile);
        ASSERT_EQ(file.read(fromFile.data(), step.read), memory.read(fromMemory.data(), step.read));
        EXPECT_EQ(fromFile, fromMemory);
        EXPECT_EQ(file.seek(0, 1), memory.seek(0, 1));
    }
}

TEST(FileStreamTest, OpenFailures) {
    ScratchFolder folder;
    folder.write("sub/file.bin", kBytes);
    const std::string exact = folder.modulePath() + "\\sub\\file.bin";
    std::string longPath = folder.modulePath() + "\\";
    longPath.append(kPathSize - 1 - longPath.size(), 'x');

    struct Case {
        const char* what;
        std::string path;
        int32_t mode;
        bool opens;
    } cases[] = {
        {"existing file", exact, FileStream::kModeRead, true},
        {"without the read bit", exact, 2, false},
        {"missing file", folder.modulePath() + "\\none.bin", FileStream::kModeRead, false},
        {"a folder", folder.modulePath() + "\\sub", FileStream::kModeRead, false},
        {"empty path", "", FileStream::kModeRead, false},
        {"longest path, missing", longPath, FileStream::kModeRead, false},
        {"one past the longest", longPath + "x", FileStream::kModeRead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileStream stream(c.path.c_str());
        EXPECT_EQ(stream.open(c.mode), c.opens);
        EXPECT_EQ(stream.isOpen(), c.opens);
    }
    FileStream none(nullptr);
    EXPECT_FALSE(none.open(FileStream::kModeRead));
    EXPECT_STREQ(none.path(), "");
}

} // namespace
