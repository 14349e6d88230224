/*
 * Checks WAVE files by writing them to disk with WavFileWriter, then reading the bytes back and
 * looking up chunks in them. The success cases follow one order: open, one or more writes counted
 * in frames, close, and then the read, so what is compared is the finished file. Float data is
 * compared bit for bit with the input, and int24 data with hand-computed bytes and with the static
 * conversion. The last test writes the same audio twice, once with its silence written out and
 * once with it skipped, and compares the two files whole. Files go to the working directory under
 * fixed names and are removed at the end.
 */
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
    // 1.5 lies beyond full scale and 1e-30 is tiny, so clipping or a trip through integers would
    // change the stored bits.
    const float samples[] = {0.25f, -0.5f, 1.5f, -1.0f, 0.0f, 1e-30f};
    WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 2, 48000, SampleFormat::Float32, &error)) << error;
    ASSERT_TRUE(writer.write(samples, 2, &error)) << error; // in two calls
    // write counts frames, not floats: the first call took 2 stereo frames, which are 4 floats, so
    // the third frame starts at samples + 4.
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
    // Bytes per second are the rate times the block align, here 2 channels of 4 bytes.
    EXPECT_EQ(testfiles::littleEndian32(bytes, format.offset + 8), 48000u * 8);
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 12), 8); // block align
    EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 14), 32);
    const testfiles::WaveChunk fact = testfiles::findWaveChunk(bytes, "fact");
    ASSERT_TRUE(fact.found);
    // The fact chunk counts samples per channel, so 6 floats in stereo give 3.
    EXPECT_EQ(testfiles::littleEndian32(bytes, fact.offset), 3u);
    const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
    ASSERT_TRUE(data.found);
    ASSERT_EQ(data.size, sizeof samples);
    EXPECT_EQ(std::memcmp(bytes.data() + data.offset, samples, sizeof samples), 0);

#if TAMO_HAVE_SNDFILE
    // A second, independent reader must agree.
    SF_INFO info = {};
    // libsndfile wants the format field zero when it opens a file for reading, hence the cleared
    // info above.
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
    // Three mono frames of 3 bytes make 9, so one pad byte follows. The RIFF size includes that
    // byte, while the data chunk's own size stays 9.
    EXPECT_EQ(bytes.size() % 2, 0u); // odd data chunk padded
    EXPECT_EQ(testfiles::littleEndian32(bytes, 4), bytes.size() - 8);
    const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
    ASSERT_TRUE(data.found);
    ASSERT_EQ(data.size, 9u);
    // Little-endian, low byte first: 1.0 is stored as 0x7FFFFF, -1.0 as 0x800000 and 0.5 as
    // 0x400000.
    const uint8_t expected[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40};
    EXPECT_EQ(std::memcmp(bytes.data() + data.offset, expected, 9), 0);
    std::remove(path.c_str());

    struct Case {
        float sample;
        int32_t value;
    };
    // The scale is 2^23 = 8388608. That puts 1.0 one above the largest 24-bit value, so it clips
    // to 8388607, while -1.0 just fits. Infinity clips like any large sample, NaN becomes 0, and
    // 1/8388608 is the smallest step.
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
    // After a failed open even a write of no frames has to report failure. With a count of 0 there
    // is no sample to read through the null pointer.
    EXPECT_FALSE(writer.write(nullptr, 0, &error));
}

// Zeros skipped over read back exactly like zeros written, for both formats
// (odd int24 data keeps its pad): in the middle of a file and at its end,
// runs shorter than the writer's 64 KB buffer and longer ones. It also
// replaces an old file of other bytes, shorter or longer than the new one,
// none of which may be left where the new file skips zeros or past its end.
TEST(WavFileWriterTest, SkippedZerosGiveTheSameFileAsWrittenZeros) {
    struct Run {
        size_t frames;
        bool sound;
    };
    // In the last pattern the runs of 1 and 16383 frames add up to 16384, which in mono float is
    // exactly 64 KB. Each pattern has an odd number of frames, so mono int24 needs the pad every
    // time, after skipped zeros in the first three and after sound in the last.
    const std::vector<std::vector<Run>> patterns = {
        {{4, true}, {3, false}, {1, true}, {1, false}},
        {{3, true}, {40000, false}, {1, true}, {3, false}},
        {{20000, true}, {70000, false}, {5, true}, {40000, false}},
        {{50000, false}, {1, true}, {16383, true}, {65536, false}, {7, true}},
    };
    // Sized for the longest run of each kind in two channels; a longer run in the patterns needs a
    // larger buffer here.
    std::vector<float> sound(2 * 20000), silence(2 * 70000, 0.0f);
    // The added 1e-3 keeps every sample away from zero, even where i % 199 is 99, so sound can't
    // be mistaken for skipped silence.
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = float(int(i % 199) - 99) / 128.0f + 1e-3f;
    for (const SampleFormat format : {SampleFormat::Float32, SampleFormat::Int24}) {
        for (const int channels : {1, 2}) {
            // p / 3 picks the pattern and p % 3 the old file's size: p = 7 is the third pattern
            // over 70001 old bytes.
            for (size_t p = 0; p < patterns.size() * 3; ++p) {
                SCOPED_TRACE(testing::Message() << int(format) << " " << channels << " " << p);
                // 0 means no old file. 70001 bytes is longer than any file of the first pattern
                // and shorter than those of the others; 3000000 is longer than them all.
                const size_t staleBytes = std::vector<size_t>{0, 70001, 3000000}[p % 3];
                std::remove("wav-zeros-written.wav");
                std::remove("wav-zeros-skipped.wav");
                if (staleBytes > 0) {
                    std::FILE* stale = std::fopen("wav-zeros-skipped.wav", "wb");
                    ASSERT_NE(stale, nullptr);
                    // A nonzero filler, so an old byte left in a skipped run differs from the zero
                    // expected there.
                    const std::vector<uint8_t> bytes(staleBytes, 0x5A);
                    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stale), bytes.size());
                    ASSERT_EQ(std::fclose(stale), 0);
                }
                std::string error;
                WavFileWriter written, skipped;
                ASSERT_TRUE(written.open("wav-zeros-written.wav", channels, 44100, format, &error));
                ASSERT_TRUE(skipped.open("wav-zeros-skipped.wav", channels, 44100, format, &error));
                std::vector<float> samples; // what the file must hold
                for (const Run& run : patterns[p / 3]) {
                    const size_t count = run.frames * size_t(channels);
                    // Each sound run starts again at the front of the buffer, just as the writes
                    // below do.
                    samples.insert(samples.end(), run.sound ? sound.begin() : silence.begin(),
                                   (run.sound ? sound.begin() : silence.begin()) + long(count));
                    if (run.sound) {
                        for (WavFileWriter* writer : {&written, &skipped})
                            ASSERT_TRUE(writer->write(sound.data(), run.frames, &error)) << error;
                    } else {
                        ASSERT_TRUE(written.write(silence.data(), run.frames, &error)) << error;
                        ASSERT_TRUE(skipped.writeZeros(run.frames, &error)) << error;
                    }
                }
                ASSERT_TRUE(written.close(&error)) << error;
                ASSERT_TRUE(skipped.close(&error)) << error;
                const std::vector<uint8_t> expected =
                    testfiles::readFileBytes("wav-zeros-written.wav");
                EXPECT_EQ(testfiles::readFileBytes("wav-zeros-skipped.wav"), expected);
                // Two equal files could still share a mistake, so the float data is also held
                // against the input itself. Int24 data would have to be converted first.
                if (format == SampleFormat::Float32) {
                    const testfiles::WaveChunk data = testfiles::findWaveChunk(expected, "data");
                    ASSERT_TRUE(data.found);
                    ASSERT_EQ(data.size, samples.size() * sizeof(float));
                    ASSERT_LE(data.offset + data.size, expected.size());
                    EXPECT_EQ(std::memcmp(expected.data() + data.offset, samples.data(), data.size),
                              0);
                }
            }
        }
    }
    std::remove("wav-zeros-written.wav");
    std::remove("wav-zeros-skipped.wav");
}
