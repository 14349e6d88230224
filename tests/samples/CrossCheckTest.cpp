// Files written by another tool, read by another library as the reference:
// our frames must be the reference's integers at our scale, exactly.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/AudioFile.h"
#include "Common/FileStream.h"
#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"

using namespace testfiles;

namespace {

// One combination of sox output type, sample width and channel count. The type takes part in the
// file name because "wav" and "wavpcm" share the extension "wav" and would otherwise overwrite
// each other.
struct Variant {
    const char* soxType;
    const char* extension;
    int bits;
    int channels;
};

const Variant kVariants[] = {
    {"aiff", "aif", 16, 1},   {"aiff", "aif", 16, 2},   {"aiff", "aif", 24, 1},
    {"aiff", "aif", 24, 2},   {"aifc", "aifc", 16, 1},  {"aifc", "aifc", 16, 2},
    {"aifc", "aifc", 24, 1},  {"aifc", "aifc", 24, 2},  {"wav", "wav", 16, 1},
    {"wav", "wav", 16, 2},    {"wav", "wav", 24, 1},    {"wav", "wav", 24, 2},
    {"wavpcm", "wav", 16, 2}, {"wavpcm", "wav", 24, 1}, {"wavpcm", "wav", 24, 2},
};

// Set-up and both tests work the name out again instead of storing it, so it must depend on the
// variant alone. {"aiff", "aif", 16, 2} gives "aiff_16_2.aif".
std::string fileName(const Variant& v) {
    return std::string(v.soxType) + "_" + std::to_string(v.bits) + "_" +
           std::to_string(v.channels) + "." + v.extension;
}

struct Reference {
    int frames = 0;
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // at our scale
};

// Returns an all-zero Reference when the file can't be opened, which then fails the callers'
// comparisons of channels or frame count.
Reference readReference(const std::string& path, int bits) {
    Reference ref;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return ref;
    ref.frames = static_cast<int>(info.frames);
    ref.channels = info.channels;
    ref.rate = info.samplerate;
    // Samples are interleaved, so the buffer needs frames times channels values, while the read
    // below counts in frames.
    std::vector<int> values(static_cast<size_t>(info.frames * info.channels));
    sf_readf_int(file, values.data(), info.frames);
    sf_close(file);
    // libsndfile hands out integers left-justified in 32 bits, so the shift brings back the file's
    // own value: at 16 bits 0x40000000 becomes 16384, then 16384 / 32766, about 0.50002. The
    // product is formed in double and rounded once to float, which matters because the tests
    // compare without a tolerance.
    for (int v : values)
        ref.samples.push_back(bits == 16 ? static_cast<float>((v >> 16) * (1.0 / 32766.0))
                                         : static_cast<float>((v >> 8) * (1.0 / 8388607.0)));
    return ref;
}

class CrossCheckTest : public testing::Test {
  protected:
    // Runs once for the suite, so both tests share one set of generated files. The first sox
    // command that fails ends the loop.
    static void SetUpTestSuite() {
        folder = new ScratchFolder("samples");
        for (const Variant& v : kVariants) {
            const std::string out = (folder->path() / fileName(v)).string();
            // A chord that differs per channel; no dither, so every run is alike.
            const std::string command = std::string(TAMO_SOX_PROGRAM) + " -V1 -D -n -r 48000 -c " +
                                        std::to_string(v.channels) + " -b " +
                                        std::to_string(v.bits) + " -e signed-integer -t " +
                                        v.soxType + " '" + out +
                                        "' synth 0.05 sine 440 sine 1250 gain -0.5";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    // Static because each test gets its own fixture object, while the suite hooks run without one.
    static ScratchFolder* folder;
};

ScratchFolder* CrossCheckTest::folder = nullptr;

TEST_F(CrossCheckTest, FramesMatchTheReferenceReader) {
    testing::internal::CaptureStderr(); // the AIFC line
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(fileName(v));
        const std::string path = (folder->path() / fileName(v)).string();
        const Reference ref = readReference(path, v.bits);
        ASSERT_EQ(ref.channels, v.channels);
        // 0.05 seconds at 48000 Hz is 2400 frames, so this floor catches an empty or badly
        // truncated file.
        ASSERT_GT(ref.frames, 2000);

        AudioFile file(backslashForm(path).c_str());
        ASSERT_TRUE(file.open(FileStream::kModeRead));
        EXPECT_EQ(file.frameCount(), ref.frames);
        EXPECT_EQ(file.channelCount(), ref.channels);
        EXPECT_EQ(file.bitsPerSample(), v.bits);
        EXPECT_EQ(file.sampleRate(), static_cast<float>(ref.rate));
        ASSERT_EQ(file.seekFrame(0), 0);
        // Sized in samples, whereas readFrames counts frames: a stereo file needs two floats for
        // each frame.
        std::vector<float> ours(ref.samples.size());
        ASSERT_EQ(file.readFrames(ref.frames, ours.data()), ref.frames);
        EXPECT_EQ(ours, ref.samples);
    }
    testing::internal::GetCapturedStderr();
}

// The same files through a map at their own rate: every zone holds the
// reference frames.
TEST_F(CrossCheckTest, MapZonesHoldTheReferenceFrames) {
    std::vector<ZoneLine> lines;
    // Each variant gets a key of its own, counted from 1, so its zone can be found again by key
    // alone.
    int key = 1;
    for (const Variant& v : kVariants) {
        ZoneLine zone;
        zone.rootKey = zone.keyLow = zone.keyHigh = key++;
        zone.name = "Zone";
        zone.file = fileName(v);
        for (char& c : zone.file)
            if (c == '_')
                c = ' '; // the field reader drops underscores
        lines.push_back(zone);
    }
    const std::string map = sampleMap(folder->absoluteMapFolder(), lines);
    // The map names the files with blanks, so each one is copied to that name: "aiff_16_1.aif"
    // also becomes "aiff 16 1.aif". The copies must exist before the map is loaded.
    for (const Variant& v : kVariants) {
        std::string name = fileName(v);
        for (char& c : name)
            if (c == '_')
                c = ' ';
        std::filesystem::copy_file(folder->path() / fileName(v), folder->path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<SampleZone*> table(kKeyMapCells, nullptr);
    // The capture ends straight after the load, before an assertion can leave the test with it
    // still active.
    testing::internal::CaptureStderr();
    const int32_t zones = loadSampleMapFromText(map.data(), map.size(), "", table.data(), 48000.0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(zones, static_cast<int32_t>(std::size(kVariants)));
    // Restarted so that this second walk over the variants pairs each with the key it was given
    // above.
    key = 1;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(fileName(v));
        const Reference ref = readReference((folder->path() / fileName(v)).string(), v.bits);
        // A key owns 128 consecutive cells, and cell 64 of them is looked at: key 1 reads cell
        // 192, key 2 cell 320. The increment takes effect after the current key is used.
        const SampleZone* zone = table[128 * key++ + 64];
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->frameCount, ref.frames);
        EXPECT_EQ(zone->stereo, v.channels == 2);
        EXPECT_EQ(std::vector<float>(zone->samples, zone->samples + ref.samples.size()),
                  ref.samples);
    }
    // Comes last because the loop above still reads the zones through the table.
    releaseZones(table.data());
}

} // namespace
