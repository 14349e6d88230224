#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "WavFileWriter.h"
#include "support/AudioFileImages.h"

#if TAMO_HAVE_SNDFILE
#include <sndfile.h>
#endif

using tamohost::SampleFormat;
using tamohost::WavFileWriter;

TEST(WavFileWriterTest, FloatStereoFileHasConsistentHeaderAndExactSamples) {
    const std::string path = "wav-writer-float.wav";
    const float samples[] = {0.25f, -0.5f, 1.5f, -1.0f, 0.0f, 1e-30f};
    WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 2, 48000, SampleFormat::Float32, &error)) << error;
    ASSERT_TRUE(writer.write(samples, 2, &error)) << error; // in two calls
    ASSERT_TRUE(writer.write(samples + 4, 1, &error)) << error;
    ASSERT_TRUE(writer.close(&error)) << error;

    const std::vector<uint8_t> bytes = testfiles::readFileBytes(path);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(testfiles::littleEndian32(bytes, 4), bytes.size() - 8);
    const testfiles::WaveChunk format = testfiles::findWaveChunk(bytes, "fmt ");
    ASSERT_TRUE(format.found);
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset), 3);     // IEEE float
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 2), 2); // channels
    EXPECT_EQ(testfiles::littleEndian32(bytes, format.offset + 4), 48000u);
    EXPECT_EQ(testfiles::littleEndian32(bytes, format.offset + 8), 48000u * 8);
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 12), 8); // block align
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 14), 32);
    const testfiles::WaveChunk fact = testfiles::findWaveChunk(bytes, "fact");
    ASSERT_TRUE(fact.found);
    EXPECT_EQ(testfiles::littleEndian32(bytes, fact.offset), 3u);
    const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
    ASSERT_TRUE(data.found);
    ASSERT_EQ(data.size, sizeof samples);
    EXPECT_EQ(std::memcmp(bytes.data() + data.offset, samples, sizeof samples), 0);

#if TAMO_HAVE_SNDFILE
    // A second, independent reader must agree.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.frames, 3);
    float back[6] = {};
    EXPECT_EQ(sf_readf_float(file, back, 3), 3);
    sf_close(file);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], samples[i]) << i;
#endif
    std::remove(path.c_str());
}

TEST(WavFileWriterTest, Int24MonoIsPaddedAndClipped) {
    const std::string path = "wav-writer-int24.wav";
    const float samples[] = {1.0f, -1.0f, 0.5f};
    WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 1, 44100, SampleFormat::Int24, &error)) << error;
    ASSERT_TRUE(writer.write(samples, 3, &error)) << error;
    ASSERT_TRUE(writer.close(&error)) << error;

    const std::vector<uint8_t> bytes = testfiles::readFileBytes(path);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.size() % 2, 0u); // odd data chunk padded
    EXPECT_EQ(testfiles::littleEndian32(bytes, 4), bytes.size() - 8);
    const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
    ASSERT_TRUE(data.found);
    ASSERT_EQ(data.size, 9u);
    const uint8_t expected[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40};
    EXPECT_EQ(std::memcmp(bytes.data() + data.offset, expected, 9), 0);
    std::remove(path.c_str());

    struct Case {
        float sample;
        int32_t value;
    };
    const Case cases[] = {
        {0.0f, 0},           {1.0f, 8388607},       {2.0f, 8388607},   {-1.0f, -8388608},
        {-3.0f, -8388608},   {0.5f, 4194304},       {-0.5f, -4194304}, {NAN, 0},
        {INFINITY, 8388607}, {1.0f / 8388608.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(WavFileWriter::toInt24(c.sample), c.value);
    }
}

TEST(WavFileWriterTest, UnwritablePathFailsWithMessage) {
    WavFileWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open("no-such-folder/x.wav", 1, 44100, SampleFormat::Float32, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
    EXPECT_FALSE(writer.write(nullptr, 0, &error));
}

// Zeros skipped over read back exactly like zeros written, in the middle of
// a file and at its end, for both formats (odd int24 data keeps its pad).
TEST(WavFileWriterTest, SkippedZerosGiveTheSameFileAsWrittenZeros) {
    const float sound[] = {0.25f, -0.5f, 0.75f, 1e-3f};
    const float silence[8] = {};
    for (const SampleFormat format : {SampleFormat::Float32, SampleFormat::Int24}) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << int(format) << " " << channels);
            std::string error;
            WavFileWriter written, skipped;
            ASSERT_TRUE(written.open("wav-zeros-written.wav", channels, 44100, format, &error));
            ASSERT_TRUE(skipped.open("wav-zeros-skipped.wav", channels, 44100, format, &error));
            const size_t soundFrames = 4 / size_t(channels);
            for (WavFileWriter* writer : {&written, &skipped})
                ASSERT_TRUE(writer->write(sound, soundFrames, &error)) << error;
            for (const size_t frames : {size_t(3), size_t(1)}) {
                ASSERT_TRUE(written.write(silence, frames, &error)) << error;
                ASSERT_TRUE(skipped.writeZeros(frames, &error)) << error;
                if (frames == 3) {
                    for (WavFileWriter* writer : {&written, &skipped})
                        ASSERT_TRUE(writer->write(sound, 1, &error)) << error;
                }
            }
            ASSERT_TRUE(written.close(&error)) << error;
            ASSERT_TRUE(skipped.close(&error)) << error;
            const std::vector<uint8_t> expected = testfiles::readFileBytes("wav-zeros-written.wav");
            EXPECT_GT(expected.size(), 44u);
            EXPECT_EQ(testfiles::readFileBytes("wav-zeros-skipped.wav"), expected);
        }
    }
    std::remove("wav-zeros-written.wav");
    std::remove("wav-zeros-skipped.wav");
}
