/*
 * Checks how AudioFile reads WAVE, AIFF and AIFC data, from the header through to float samples.
 * The tests build file images in memory, or write them to a scratch folder, and hand them to an
 * AudioFile. Its constructor already reads the header and closes the file again, so format fields
 * and the failure reason are there at once, while seekFrame and readFrames need open first. Tables
 * of cases cover accepted and refused headers and reads; the other tests follow sample values,
 * positions and the end of the data. Samples are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/AudioFile.h"
#include "Common/FileStream.h"
#include "Common/aaiffhandler.h"
#include "support/AudioFileImages.h"

using namespace testfiles;

namespace {

using Failure = AudioFileFailure;

// A header the readers accept has no failure; one they refuse has its reason.
struct HeaderCase {
    // Names the row in the trace when a check fails.
    const char* what;
    Bytes file;
    Failure failure;
    int32_t frames;
    int32_t channels;
    int32_t bits;
    // Refused headers expect 2 here, the value an AudioFile has when no format was accepted; the
    // other numbers stay 0.
    int32_t bytesPerFrame;
    float rate;
    bool byteSwapped;
};

const std::vector<int32_t> kFourFrames = {1, 2, 3, 4};
// The right channel is the left one negated, so swapped or shifted channels show up as a wrong
// sign.
const std::vector<int32_t> kFourStereoFrames = {1, -1, 2, -2, 3, -3, 4, -4};

// Rows give frames, channels, bits, bytes per frame, rate and byte order after the failure. Stereo
// 24-bit, for example, is 2 channels of 3 bytes, so 6 bytes per frame.
std::vector<HeaderCase> waveCases() {
    // The arguments are format tag, channels, rate, block alignment and bits per sample; tag 1 is
    // PCM.
    const Bytes fmt16 = waveFormat(1, 1, 44100, 2, 16);
    // Eight bytes of samples, which make 4 frames at a block alignment of 2 but only 2 frames at
    // 4, as in the extensible float row.
    const Bytes data4 = chunk("data", pcm(kFourFrames, 16, false), false);
    // Frame counts come from the bytes really present: the row that declares 1000000 data bytes
    // but stores 8 still has 4 frames. A header can be accepted although its samples cannot be
    // converted, so float rows have no failure here and are refused only when read.
    return {
        {"mono 16", waveFile(1, 16, 44100, kFourFrames), Failure::None, 4, 1, 16, 2, 44100, false},
        {"stereo 24", waveFile(2, 24, 48000, kFourStereoFrames), Failure::None, 4, 2, 24, 6, 48000,
         false},
        {"odd chunk before data",
         riffFile(concat({fmt16, chunk("LIST", Bytes(5, 'x'), false), data4})), Failure::None, 4, 1,
         16, 2, 44100, false},
        {"second data chunk skipped", riffFile(concat({fmt16, data4, data4})), Failure::None, 4, 1,
         16, 2, 44100, false},
        {"extensible 24-bit",
         riffFile(concat({waveExtensibleFormat(2, 96000, 24, true),
                          chunk("data", pcm(kFourStereoFrames, 24, false), false)})),
         Failure::None, 4, 2, 24, 6, 96000, false},
        {"extensible float gets 8 bits",
         riffFile(concat({waveExtensibleFormat(1, 44100, 32, false), data4})), Failure::None, 2, 1,
         8, 1, 44100, false},
        // Four 4-byte float samples: 16 bytes, 4 frames by the block alignment.
        {"float tag gets 8 bits",
         riffFile(concat(
             {waveFormat(3, 1, 44100, 4, 32), chunk("data", pcm(kFourFrames, 32, false), false)})),
         Failure::None, 4, 1, 8, 1, 44100, false},
        {"data size beyond the file",
         riffFile(concat({fmt16, ByteWriter(false).text("data").u32(1000000).bytes,
                          pcm(kFourFrames, 16, false)})),
         Failure::None, 4, 1, 16, 2, 44100, false},
        {"second fmt", riffFile(concat({fmt16, fmt16, data4})), Failure::RepeatedChunk, 0, 0, 0, 2,
         0, false},
        {"data before fmt", riffFile(concat({data4, fmt16})), Failure::DataBeforeFormat, 0, 0, 0, 2,
         0, false},
        {"block alignment 0", riffFile(concat({waveFormat(1, 1, 44100, 0, 16), data4})),
         Failure::InvalidFormat, 0, 0, 0, 2, 0, false},
        {"no channels", riffFile(concat({waveFormat(1, 0, 44100, 2, 16), data4})),
         Failure::InvalidFormat, 0, 0, 0, 2, 0, false},
        {"no data chunk", riffFile(fmt16), Failure::HeaderCutShort, 0, 0, 0, 2, 0, false},
        {"form type not WAVE", riffFile(concat({fmt16, data4}), "AVI "), Failure::UnknownFormType,
         0, 0, 0, 2, 0, false},
        {"short fmt", riffFile(concat({chunk("fmt ", Bytes(10, 1), false), data4})),
         Failure::ShortChunk, 0, 0, 0, 2, 0, false},
        {"cut inside the header", Bytes(fmt16.begin(), fmt16.begin() + 6), Failure::HeaderCutShort,
         0, 0, 0, 2, 0, false},
        {"empty", Bytes{}, Failure::EmptyFile, 0, 0, 0, 2, 0, false},
    };
}

// AIFF stores its numbers big-endian, so accepted rows expect byteSwapped to be true, except for
// "sowt", whose samples are little-endian. Chunks may come in either order, but each of COMM and
// SSND only once.
std::vector<HeaderCase> aiffCases() {
    // The arguments are channels, frames, bits and rate, with a compression type added for AIFC.
    const Bytes comm16 = aiffCommon(1, 4, 16, 44100.0);
    const Bytes ssnd4 = aiffSound(pcm(kFourFrames, 16, true));
    // As with WAVE, stored bytes win over the declared count: a COMM chunk that claims 0x7fffffff
    // frames over 8 bytes of sound gives 4. A rate of zero is accepted as it stands, while zero
    // channels are not. The "sowt" row reuses big-endian sound bytes, which is harmless because no
    // samples are read here.
    return {
        {"mono 16", aiffFile(1, 16, 44100.0, kFourFrames), Failure::None, 4, 1, 16, 2, 44100, true},
        {"stereo 24", aiffFile(2, 24, 48000.0, kFourStereoFrames), Failure::None, 4, 2, 24, 6,
         48000, true},
        {"sound before common, odd chunk between",
         formFile(concat({ssnd4, chunk("ANNO", Bytes(3, 'a'), true), comm16})), Failure::None, 4, 1,
         16, 2, 44100, true},
        {"offset in sound chunk",
         formFile(concat({comm16, aiffSound(pcm(kFourFrames, 16, true), 6)})), Failure::None, 4, 1,
         16, 2, 44100, true},
        {"common claims more frames than stored",
         formFile(concat({aiffCommon(1, 0x7fffffff, 16, 44100.0), ssnd4})), Failure::None, 4, 1, 16,
         2, 44100, true},
        {"AIFC NONE", formFile(concat({aiffCommon(1, 4, 16, 22050.0, "NONE"), ssnd4}), "AIFC"),
         Failure::None, 4, 1, 16, 2, 22050, true},
        {"AIFC sowt is little-endian",
         formFile(concat({aiffCommon(1, 4, 16, 22050.0, "sowt"), ssnd4}), "AIFC"), Failure::None, 4,
         1, 16, 2, 22050, false},
        {"AIFC compressed", formFile(concat({aiffCommon(1, 4, 16, 8000.0, "ulaw"), ssnd4}), "AIFC"),
         Failure::Compressed, 0, 0, 0, 2, 0, false},
        {"AIFC float", formFile(concat({aiffCommon(1, 4, 32, 8000.0, "fl32"), ssnd4}), "AIFC"),
         Failure::FloatingPoint, 0, 0, 0, 2, 0, false},
        {"zero rate", aiffFile(1, 16, 0.0, kFourFrames), Failure::None, 4, 1, 16, 2, 0, true},
        {"second common", formFile(concat({comm16, comm16, ssnd4})), Failure::RepeatedChunk, 0, 0,
         0, 2, 0, false},
        {"second sound", formFile(concat({ssnd4, ssnd4, comm16})), Failure::RepeatedChunk, 0, 0, 0,
         2, 0, false},
        {"no sound chunk", formFile(comm16), Failure::HeaderCutShort, 0, 0, 0, 2, 0, false},
        {"form type not AIFF", formFile(concat({comm16, ssnd4}), "8SVX"), Failure::UnknownFormType,
         0, 0, 0, 2, 0, false},
        {"form not first", concat({comm16, formFile(ssnd4)}), Failure::NotAiffOrWave, 0, 0, 0, 2, 0,
         false},
        {"short common", formFile(concat({chunk("COMM", Bytes(8, 0), true), ssnd4})),
         Failure::ShortChunk, 0, 0, 0, 2, 0, false},
        {"no channels", formFile(concat({aiffCommon(0, 4, 16, 44100.0), ssnd4})),
         Failure::InvalidFormat, 0, 0, 0, 2, 0, false},
    };
}

// Runs one table through the constructor and compares each field, then checks that open succeeds
// for exactly the files that were recognized.
void checkHeaders(const std::vector<HeaderCase>& cases) {
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioFile file(c.file.data(), c.file.size());
        const bool recognized = c.failure == Failure::None;
        EXPECT_EQ(file.isRecognized(), recognized);
        // The reason is printed as text too, since the bare enum value says little in a test log.
        EXPECT_EQ(file.failure(), c.failure) << audioFileFailureText(file.failure());
        EXPECT_EQ(file.frameCount(), c.frames);
        EXPECT_EQ(file.channelCount(), c.channels);
        EXPECT_EQ(file.bitsPerSample(), c.bits);
        EXPECT_EQ(file.bytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(file.sampleRate(), c.rate);
        EXPECT_EQ(file.byteSwapped(), c.byteSwapped);
        // Comes last because open reads the header again, and the checks above are about what the
        // constructor left.
        EXPECT_EQ(file.open(FileStream::kModeRead), recognized);
    }
}

TEST(WaveReaderTest, HeaderShapes) {
    checkHeaders(waveCases());
}

TEST(AiffReaderTest, HeaderShapes) {
    // The AIFC rows make the reader write a line to stderr. It is caught and dropped here; the
    // next test checks its wording.
    testing::internal::CaptureStderr();
    checkHeaders(aiffCases());
    testing::internal::GetCapturedStderr();
}

// The line appears even for type NONE, which is not compressed. The constructor reads the header
// once and open reads it again, hence two copies.
TEST(AiffReaderTest, CompressedFormWritesItsLineAtEveryHeaderRead) {
    const Bytes file = formFile(
        concat({aiffCommon(1, 4, 16, 44100.0, "NONE"), aiffSound(pcm(kFourFrames, 16, true))}),
        "AIFC");
    testing::internal::CaptureStderr();
    AudioFile audio(file.data(), file.size());
    ASSERT_TRUE(audio.open(FileStream::kModeRead));
    // Compared character by character, so the path and the number inside the text are fixed parts
    // of it.
    const std::string line = "source/Common/aaiffhandler(441) : Check for compression not "
                             "implemented\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
}

// AIFF keeps the rate as an 80-bit float: a sign and 15 exponent bits with a bias of 16383, then a
// 64-bit mantissa with its leading 1 stored. In the last row 0x400e is 16398, so the exponent is
// 15, and the mantissa's top 16 bits, 0xac44, are 44100 with the point after the first bit; scaled
// by 2 to the 15th that is 44100. The row with the highest exponent and no mantissa is infinity.
TEST(AiffReaderTest, ExtendedSampleRate) {
    struct Case {
        Bytes bytes;
        double expected;
    } cases[] = {
        {extended(44100.0), 44100.0},
        {extended(48000.0), 48000.0},
        {extended(1.0), 1.0},
        {extended(0.5), 0.5},
        {extended(-8000.0), -8000.0},
        {Bytes(10, 0), 0.0},
        {Bytes{0x7f, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}, HUGE_VAL},
        // The bytes of 44100 as files store them.
        {Bytes{0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        uint8_t bytes[10];
        // Each row has to hold exactly ten bytes, as the array is filled completely and nothing
        // else limits the copy.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes);
        EXPECT_EQ(extendedToDouble(bytes), c.expected);
    }
}

// The exponent field 0x7f00 is 32512, so the rate is 2 to the power 16129, too large even for a
// double. The file must still be recognized, with an infinite rate, because converting a finite
// double that is out of float's range would be undefined.
TEST(AiffReaderTest, HugeRateIsInfiniteNotUndefined) {
    // Exponent far beyond float range.
    Bytes comm = ByteWriter(true)
                     .u16(1)
                     .u32(4)
                     .u16(16)
                     .raw(Bytes{0x7f, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0})
                     .bytes;
    const Bytes file =
        formFile(concat({chunk("COMM", comm, true), aiffSound(pcm(kFourFrames, 16, true))}));
    AudioFile audio(file.data(), file.size());
    ASSERT_TRUE(audio.isRecognized());
    EXPECT_TRUE(std::isinf(audio.sampleRate()));
}

// One stored sample and the float it must become.
struct ValueCase {
    const char* what;
    int bits;
    int32_t value;
    float expected;
};

// 16-bit samples are divided by 32766, so 16383 gives exactly 0.5 and both extremes land slightly
// outside -1 to 1. 24-bit samples are divided by 8388607, so only the minimum does. The product is
// formed in double and rounded to float once. 0x123456 has three different bytes, so a wrong byte
// order cannot go unnoticed.
const ValueCase kValueCases[] = {
    {"16-bit half", 16, 16383, 0.5f},
    {"16-bit max", 16, 32767, static_cast<float>(32767 * (1.0 / 32766.0))},
    {"16-bit min", 16, -32768, static_cast<float>(-32768 * (1.0 / 32766.0))},
    {"16-bit -1", 16, -1, static_cast<float>(-1.0 / 32766.0)},
    {"24-bit max", 24, 8388607, 1.0f},
    {"24-bit min", 24, -8388608, static_cast<float>(-8388608 * (1.0 / 8388607.0))},
    {"24-bit -1", 24, -1, static_cast<float>(-1.0 / 8388607.0)},
    {"24-bit mixed bytes", 24, 0x123456, static_cast<float>(0x123456 * (1.0 / 8388607.0))},
};

// Each value passes through a big-endian AIFF, a little-endian WAVE and a little-endian AIFC, and
// all three must give the same float.
TEST(AudioFileTest, SampleValuesInBothByteOrders) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.what);
        // The zero behind the value shows that none of its bytes spill into the next sample.
        const std::vector<int32_t> values = {c.value, 0};
        const Bytes files[] = {aiffFile(1, c.bits, 44100.0, values),
                               waveFile(1, c.bits, 44100, values),
                               formFile(concat({aiffCommon(1, 2, c.bits, 44100.0, "sowt"),
                                                aiffSound(pcm(values, c.bits, false))}),
                                        "AIFC")};
        // Opening the "sowt" file writes the compression line, which is kept out of the log.
        testing::internal::CaptureStderr();
        for (const Bytes& bytes : files) {
            AudioFile file(bytes.data(), bytes.size());
            ASSERT_TRUE(file.open(FileStream::kModeRead));
            ASSERT_EQ(file.seekFrame(0), 0);
            // No case converts to -9, so a sample that was never written fails the comparison.
            float out[2] = {-9.0f, -9.0f};
            ASSERT_EQ(file.readFrames(2, out), 2);
            EXPECT_EQ(out[0], c.expected);
            EXPECT_EQ(out[1], 0.0f);
        }
        testing::internal::GetCapturedStderr();
    }
}

// Long reads run the conversion on vectors: every 16-bit value, and 24-bit
// values across the whole range, in both byte orders, must come out as the
// one-at-a-time product does.
TEST(AudioFileTest, EveryValueConvertsAsOneAtATime) {
    // All 65536 values are tried for 16 bits; 24 bits take a sample of the range to keep the test
    // short.
    for (const int bits : {16, 24}) {
        std::vector<int32_t> values;
        const int32_t lowest = bits == 16 ? -32768 : -8388608;
        // 251 is odd, so the lowest byte still passes through all its 256 values on the way up.
        const int32_t step = bits == 16 ? 1 : 251;
        for (int64_t v = lowest; v <= -int64_t{lowest} - 1; v += step)
            values.push_back(static_cast<int32_t>(v));
        // Steps of 251 from -8388608 end at 8388483, so the maximum, 8388607, is added by hand.
        // For 16 bits it is simply there twice.
        values.push_back(-lowest - 1);
        const double scale = bits == 16 ? 1.0 / 32766.0 : 1.0 / 8388607.0;
        const auto count = static_cast<int32_t>(values.size());
        for (const Bytes& bytes :
             {waveFile(1, bits, 44100, values), aiffFile(1, bits, 44100.0, values)}) {
            SCOPED_TRACE(bits);
            AudioFile file(bytes.data(), bytes.size());
            ASSERT_TRUE(file.open(FileStream::kModeRead));
            ASSERT_EQ(file.seekFrame(0), 0);
            std::vector<float> out(values.size());
            // The last block is cut to what is left. A full request would be padded with silence
            // and run past the end of the output vector.
            for (int32_t done = 0; done < count; done += kReadBlockFrames) {
                const int32_t block = std::min(kReadBlockFrames, count - done);
                ASSERT_EQ(file.readFrames(block, out.data() + done), block);
            }
            // The expected value is worked out singly here, as the reference for the converted
            // blocks. ASSERT stops at the first difference instead of reporting thousands.
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(out[i], static_cast<float>(values[i] * scale)) << values[i];
        }
    }
}

// The sound chunk's offset of 3 moves the samples to an odd position, which must be skipped before
// frames are counted.
TEST(AudioFileTest, StereoFramesStayInterleavedFromAnOffset) {
    const Bytes bytes = formFile(
        concat({aiffCommon(2, 4, 16, 44100.0), aiffSound(pcm(kFourStereoFrames, 16, true), 3)}));
    AudioFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(file.open(FileStream::kModeRead));
    // Positions count frames, not samples: frame 2 is the third pair, 3 and -3.
    ASSERT_EQ(file.seekFrame(2), 2);
    float out[4];
    ASSERT_EQ(file.readFrames(2, out), 2);
    const float unit = static_cast<float>(1.0 / 32766.0);
    EXPECT_EQ(out[0], 3 * unit);
    EXPECT_EQ(out[1], -3 * unit);
    EXPECT_EQ(out[2], 4 * unit);
    EXPECT_EQ(out[3], -4 * unit);
}

// A single call asks for all 10000 frames, and any splitting into smaller reads inside must leave
// no gap or repeat.
TEST(AudioFileTest, BlocksLargerThanOneReadAreConvertedWhole) {
    std::vector<int32_t> ramp(10000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int32_t>(i) - 5000;
    const Bytes bytes = waveFile(1, 16, 44100, ramp);
    AudioFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(file.open(FileStream::kModeRead));
    file.seekFrame(0);
    std::vector<float> out(ramp.size());
    ASSERT_EQ(file.readFrames(static_cast<int32_t>(out.size()), out.data()), 10000);
    // Strides of 997 stop at frame 9970, so the last frame is checked separately below; its value
    // is 9999 - 5000 = 4999.
    for (size_t i = 0; i < ramp.size(); i += 997)
        EXPECT_EQ(out[i], static_cast<float>(ramp[i] * (1.0 / 32766.0))) << i;
    EXPECT_EQ(out.back(), static_cast<float>(4999 * (1.0 / 32766.0)));
}

// From frame 1 of 3 only two frames are left, yet the call reports all 5000 and fills the other
// 4998 with zeros. Callers therefore cannot learn the end of the data from a short count.
TEST(AudioFileTest, ShortReadIsCompletedWithSilence) {
    const Bytes bytes = waveFile(1, 16, 44100, {100, 200, 300});
    AudioFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(file.open(FileStream::kModeRead));
    file.seekFrame(1);
    float out[5000];
    // A value the file does not contain, so the zeros must have been written by the read.
    std::fill(std::begin(out), std::end(out), 7.0f);
    EXPECT_EQ(file.readFrames(5000, out), 5000);
    EXPECT_EQ(out[0], static_cast<float>(200 * (1.0 / 32766.0)));
    EXPECT_EQ(out[1], static_cast<float>(300 * (1.0 / 32766.0)));
    for (int i = 2; i < 5000; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;

    // Nothing at all left: 0, and nothing written.
    file.seekFrame(3);
    // The first read replaced this marker, so it is set again to show that an empty read leaves
    // the buffer alone.
    out[0] = 7.0f;
    EXPECT_EQ(file.readFrames(4, out), 0);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(file.failure(), AudioFileFailure::NoData);
}

// Blocks are served from bytes read ahead: reads of several sizes, and seeks
// back and forth between them, must each give the frames asked for, from a
// file on disk as from memory; past the end of the file, the block the end
// cuts is completed with silence and the next one delivers nothing.
TEST(AudioFileTest, BlocksAfterSeeksAndAtTheEndOfTheFile) {
    // Below 30000, so each left sample is simply its frame number, and a wrong position shows
    // directly in the value.
    constexpr int32_t kFrames = 10000;
    std::vector<int32_t> values;
    for (int32_t i = 0; i < kFrames; ++i) {
        values.push_back(i % 30000);
        values.push_back(-(i % 30000));
    }
    const Bytes bytes = waveFile(2, 16, 44100, values);
    ScratchFolder folder;
    const std::string path = folder.write("long.wav", bytes);
    AudioFile onDisk(path.c_str());
    AudioFile inMemory(bytes.data(), bytes.size());
    struct Step {
        // The first four steps run on to frame 12388: the fourth starts at 8292, delivers 1708
        // real frames and 2388 silent ones. The read at 9000 also crosses the end, so the one
        // after it starts at 13096 and must deliver nothing.
        int32_t seek; // -1: read on from where the last read ended
        int32_t frames;
    } steps[] = {{0, 4096}, {-1, 100},    {-1, 4096}, {-1, 4096},
                 {5, 3},    {9000, 4096}, {-1, 4096}, {7000, 4096}};
    for (AudioFile* file : {&onDisk, &inMemory}) {
        SCOPED_TRACE(file == &onDisk ? "on disk" : "in memory");
        ASSERT_TRUE(file->open(FileStream::kModeRead));
        // The test's own idea of the position, against which the file's answers are checked.
        int32_t next = 0;
        for (const Step& step : steps) {
            if (step.seek >= 0)
                next = file->seekFrame(step.seek);
            std::vector<float> out(2 * static_cast<size_t>(step.frames), 7.0f);
            const int32_t answer = file->readFrames(step.frames, out.data());
            // A refused read does not move the position, so next stays as it is.
            if (next >= kFrames) {
                EXPECT_EQ(answer, 0);
                EXPECT_EQ(file->failure(), AudioFileFailure::NoData);
                EXPECT_EQ(out[0], 7.0f);
                continue;
            }
            ASSERT_EQ(answer, step.frames) << next;
            for (int32_t i = 0; i < step.frames; ++i) {
                const int32_t frame = next + i;
                const float expected =
                    frame < kFrames ? static_cast<float>((frame % 30000) * (1.0 / 32766.0)) : 0.0f;
                ASSERT_EQ(out[2 * i], expected) << frame;
                // In the silent part this compares with -0.0, which equals 0.0.
                ASSERT_EQ(out[2 * i + 1], -expected) << frame;
            }
            // Moves on by the full request even when part of it was silence, so a following read
            // without a seek counts as past the end.
            next += step.frames;
        }
    }
}

// A refused read returns -1, unlike the 0 for a read at the end, and leaves the output untouched.
// Bad counts are the caller's mistake and set no failure; the other rows name what is wrong with
// the file or its state.
TEST(AudioFileTest, RefusedReads) {
    const Bytes mono16 = waveFile(1, 16, 44100, kFourFrames);
    const Bytes data4 = chunk("data", pcm(kFourFrames, 16, false), false);
    struct Case {
        const char* what;
        Bytes file;
        bool openFirst;
        int32_t count;
        Failure failure; // None: the request itself was wrong
    } cases[] = {
        {"zero frames", mono16, true, 0, Failure::None},
        {"negative count", mono16, true, -3, Failure::None},
        {"not open", mono16, false, 4, Failure::NotOpen},
        {"not recognized", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true, 4,
         Failure::NotAiffOrWave},
        {"stereo 8-bit", waveFile(2, 8, 44100, {1, 2, 3, 4}), true, 2, Failure::EightBit},
        {"mono 32-bit", waveFile(1, 32, 44100, kFourFrames), true, 4, Failure::UnsupportedBits},
        {"stereo 32-bit", waveFile(2, 32, 44100, kFourStereoFrames), true, 4,
         Failure::UnsupportedBits},
        {"mono 8-bit", waveFile(1, 8, 44100, kFourFrames), true, 4, Failure::EightBit},
        {"20 bits in two bytes",
         riffFile(concat({waveFormat(1, 1, 44100, 2, 20), chunk("data", Bytes(8, 1), false)})),
         true, 4, Failure::UnsupportedBits},
        {"three channels", waveFile(3, 16, 44100, {1, 2, 3, 4, 5, 6}), true, 2,
         Failure::TooManyChannels},
        {"float tag", riffFile(concat({waveFormat(3, 1, 44100, 4, 32), data4})), true, 2,
         Failure::FloatingPoint},
        {"extensible float", riffFile(concat({waveExtensibleFormat(1, 44100, 32, false), data4})),
         true, 2, Failure::FloatingPoint},
        {"ADPCM tag", riffFile(concat({waveFormat(2, 1, 44100, 2, 4), data4})), true, 2,
         Failure::Compressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioFile file(c.file.data(), c.file.size());
        // The result is ignored because the unrecognized row cannot be opened, and its read must
        // be refused all the same.
        if (c.openFirst)
            file.open(FileStream::kModeRead);
        file.seekFrame(0);
        float out[16];
        std::fill(std::begin(out), std::end(out), 7.0f);
        EXPECT_EQ(file.readFrames(c.count, out), -1);
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(file.failure(), c.failure) << audioFileFailureText(file.failure());
        // Convertible describes the format alone: a good file that is not open, or was asked for a
        // bad count, still is.
        EXPECT_EQ(file.isConvertible(),
                  c.failure == Failure::None || c.failure == Failure::NotOpen);
    }
}

// Both calls report failure on a closed file, by -1 and false, and a second close is such a case.
TEST(AudioFileTest, SeekAndCloseNeedAnOpenFile) {
    const Bytes bytes = waveFile(1, 16, 44100, kFourFrames);
    AudioFile file(bytes.data(), bytes.size());
    EXPECT_EQ(file.seekFrame(0), -1); // recognition closed the file again
    EXPECT_FALSE(file.close());
    ASSERT_TRUE(file.open(FileStream::kModeRead));
    EXPECT_EQ(file.seekFrame(3), 3);
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.seekFrame(0), -1);
    EXPECT_EQ(file.frameCount(), 4); // header fields stay filled

    // Without a file the fields keep their starting values, so they can be read without checking
    // for failure first.
    AudioFile missing("no such file anywhere.wav");
    EXPECT_FALSE(missing.isRecognized());
    EXPECT_EQ(missing.failure(), AudioFileFailure::CannotOpen);
    EXPECT_FALSE(missing.open(FileStream::kModeRead));
    EXPECT_EQ(missing.sampleRate(), 0.0f);
    EXPECT_EQ(missing.bytesPerFrame(), 2);
}

// Reads by path, with a space in one name and a subfolder in the other. Both objects exist at
// once, so they must not share any state.
TEST(AudioFileTest, ReadsFilesOnDisk) {
    ScratchFolder folder;
    const std::string wave = folder.write("Kick 1.wav", waveFile(2, 24, 48000, kFourStereoFrames));
    const std::string aiff = folder.write("sub/snare.aif", aiffFile(1, 16, 22050.0, kFourFrames));
    AudioFile first(wave.c_str());
    AudioFile second(aiff.c_str());
    EXPECT_EQ(first.channelCount(), 2);
    EXPECT_EQ(first.frameCount(), 4);
    EXPECT_EQ(second.sampleRate(), 22050.0f);
    ASSERT_TRUE(second.open(FileStream::kModeRead));
    second.seekFrame(0);
    float out[4];
    ASSERT_EQ(second.readFrames(4, out), 4);
    EXPECT_EQ(out[3], static_cast<float>(4 * (1.0 / 32766.0)));

    // No such file exists either, but the length has to be noticed before opening is tried, so the
    // reason differs from that of a missing file.
    const std::string longPath(kPathSize, 'a');
    AudioFile tooLong(longPath.c_str());
    EXPECT_FALSE(tooLong.isRecognized());
    EXPECT_EQ(tooLong.failure(), AudioFileFailure::PathTooLong);
}

} // namespace
