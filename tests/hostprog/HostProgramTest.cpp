/*
 * Drives the command-line host in-process through the fixture's run() and checks the exit code,
 * both text streams and the files it leaves on disk. MIDI songs, sample maps and WAV files are
 * built byte by byte in scratch folders, so the expected frame counts, byte offsets and zone
 * numbers can be worked out by hand. The render tests load the real module and read its WAV output
 * back; the check-map tests compare the report text with maps whose faults are known. Each run()
 * replaces the captured text, so a test must look at one run's output before it starts the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "HostPlatform.h"
#include "HostProgram.h"
#include "MidiBytes.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

using namespace midibytes;

namespace {

// Runs tamo-host in-process in a scratch folder that is removed afterwards.
class HostProgramTest : public ::testing::Test {
  protected:
    // The folder is named after the running test, so tests run in parallel processes from one
    // working directory do not share files. It is emptied first because a run that was killed
    // never reached TearDown; remove_all does not mind a folder that is absent.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string("hostprog-scratch-") + info->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // One beat at 120 BPM: two notes, the second after half a beat.
        writeFile("song.mid",
                  file(0, 96,
                       {Bytes{0x00, 0x99, 36, 100, 0x30, 0x99, 38, 90, 0x30, 0x89, 36, 0} +
                        kEndOfTrack}));
        // Only a header: format 1, two tracks announced, 96 ticks per beat, and then the file
        // ends. The reader finds none of the promised tracks, which is the "holds 0" that the bad
        // command line test looks for.
        writeFile("broken.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96});
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so a failing test leaves
    // no folder behind either.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Returns void because the ASSERT macros need it. A failed open ends only this helper; the
    // calling test carries on unless it checks for the failure itself.
    void writeFile(const std::string& name, const Bytes& bytes) {
        std::FILE* file = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Returns the exit code. Both streams are emptied first, so out_ and err_ hold the text of the
    // latest run alone.
    int run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        const tamohost::HostConsole console{out_, err_, false};
        return tamohost::runHostProgram(args, console);
    }

    std::string folder_;
    std::ostringstream out_;
    std::ostringstream err_;
};

} // namespace

TEST_F(HostProgramTest, BadCommandLinesExitWithAMessage) {
    const std::string song = path("song.mid");
    const std::string out = path("out");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Usage errors are faults visible in the arguments themselves; failures need a look at the
    // disk or the module. "--block=9000" also covers the joined spelling of an option, and "info
    // --tail 1" an option that is known but belongs to another command. The song doubles as a file
    // that exists but is no module, and as an output path that is not a folder.
    const Case cases[] = {
        {{}, tamohost::kExitUsage, "no command"},
        {{"play"}, tamohost::kExitUsage, "unknown command"},
        {{"render"}, tamohost::kExitUsage, "needs a MIDI file"},
        {{"render", song}, tamohost::kExitUsage, "-o DIR"},
        {{"render", song, song, "-o", out}, tamohost::kExitUsage, "one MIDI file"},
        {{"render", song, "-o"}, tamohost::kExitUsage, "needs a value"},
        {{"render", song, "-o", out, "--bogus", "1"}, tamohost::kExitUsage, "unknown option"},
        {{"render", song, "-o", out, "--block", "0"}, tamohost::kExitUsage, "block size"},
        {{"render", song, "-o", out, "--block=9000"}, tamohost::kExitUsage, "block size"},
        {{"render", song, "-o", out, "--rate", "44k"}, tamohost::kExitUsage, "sample rate"},
        {{"render", song, "-o", out, "--tail", "-1"}, tamohost::kExitUsage, "tail"},
        {{"render", song, "-o", out, "--param", "3"}, tamohost::kExitUsage, "INDEX=VALUE"},
        {{"render", song, "-o", out, "--param", "3=1.5"}, tamohost::kExitUsage, "INDEX=VALUE"},
        {{"render", song, "-o", out, "--format", "mp3"}, tamohost::kExitUsage, "format"},
        {{"info", "--tail", "1"}, tamohost::kExitUsage, "not used by info"},
        {{"edit", "--pad", "3"}, tamohost::kExitUsage, "only by snapshot"},
        {{"render", song, "-o", out, "--kit", std::string(64, 'k')},
         tamohost::kExitUsage,
         "bad kit name"},
        {{"render", song, "-o", out, "--kit", "../Kit"}, tamohost::kExitUsage, "bad kit name"},
        {{"render", song, "-o", out, "--kit", "No Such Kit"},
         tamohost::kExitFailure,
         "no map 'No Such Kit.txt'"},
        {{"render", path("missing.mid"), "-o", out}, tamohost::kExitFailure, "cannot open"},
        {{"render", path("broken.mid"), "-o", out}, tamohost::kExitFailure, "holds 0"},
        {{"render", song, "-o", out, "--module", path("missing.so")},
         tamohost::kExitFailure,
         "cannot load module"},
        {{"render", song, "-o", out, "--module", song}, tamohost::kExitFailure, "module"},
        {{"info", "--module", path("missing.so")}, tamohost::kExitFailure, "cannot load module"},
        {{"render", song, "-o", out, "--program", "20"},
         tamohost::kExitFailure,
         "program 20 does not exist"},
        {{"render", song, "-o", out, "--param", "74=0.5"},
         tamohost::kExitFailure,
         "parameter 74 does not exist"},
        {{"render", song, "-o", song}, tamohost::kExitFailure, "output folder"},
    };
    for (const Case& c : cases) {
        std::string line;
        // The joined arguments name the failing row, since each row fails at the same source
        // lines.
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(run(c.args), c.exitCode);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        // Complaints belong on the error stream alone, so a script reading standard output never
        // takes one for a result.
        EXPECT_TRUE(out_.str().empty()) << out_.str();
    }
    // The rows that name an output folder share this one, except the last, so a single look after
    // the loop covers them. It also means that the folder may not be created before the song, the
    // module, the program and the parameters have been accepted.
    EXPECT_FALSE(std::filesystem::exists(out)); // nothing written on failure
}

// The whole road through the module: six mono buses and the stereo mix, each
// as long as the song plus its tail, and the summary line.
TEST_F(HostProgramTest, RenderWritesEveryBusAndTheMix) {
    const int rate = 22050;
    ASSERT_EQ(
        run({"render", path("song.mid"), "-o", path("out"), "--rate", std::to_string(rate),
             "--block", "100", "--tail", "0.2", "--program", "3", "--param", "58=0.4", "--stats"}),
        tamohost::kExitOk)
        << err_.str();
    // 22050 / 2 + 22050 / 5 = 11025 + 4410 = 15435 frames. Both divisions are exact at this rate;
    // another rate could round and miss the expected length by a frame.
    const int64_t frames = rate / 2 + rate / 5; // one beat at 120 BPM, then the tail
    for (const char* name : {"out1", "out2", "out3", "out4", "out5", "out6", "mix"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes =
            testfiles::readFileBytes(path(std::string("out/") + name + ".wav"));
        const testfiles::WaveChunk format = testfiles::findWaveChunk(bytes, "fmt ");
        const testfiles::WaveChunk data = testfiles::findWaveChunk(bytes, "data");
        ASSERT_TRUE(format.found && data.found);
        const int channels = std::string(name) == "mix" ? 2 : 1;
        // Offsets count from the start of the chunk's content: the channel count is at byte 2 and
        // the sample rate at byte 4 of a WAV "fmt " chunk.
        EXPECT_EQ(testfiles::littleEndian16(bytes, format.offset + 2), channels);
        EXPECT_EQ(testfiles::littleEndian32(bytes, format.offset + 4), uint32_t(rate));
        // Four bytes a sample: 15435 frames make 61740 bytes for a mono bus and 123480 for the
        // stereo mix.
        EXPECT_EQ(data.size, uint32_t(frames * 4 * channels));
    }
    const std::string summary = out_.str();
    // 15435 frames at 22050 Hz are 0.70 s. They fill 154 blocks of 100 and leave 35 frames, so the
    // short last block counts as the 155th.
    EXPECT_NE(summary.find("song.mid: 0.70 s, 3 events, 155 blocks of 100"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("mixR"), std::string::npos) << summary;
}

// Events reach the module at their exact frame whatever the block size: two
// renders cut into different blocks give the same samples. Needs a kit that
// sounds; with a silent module there is nothing to compare.
TEST_F(HostProgramTest, RenderIsTheSameForEveryBlockSize) {
    // Kick, snare and a closed hat at frames that fall inside blocks.
    writeFile("hits.mid", file(0, 960,
                               {Bytes{0x83, 0x17, 0x99, 36, 120, 0x81, 0x0B, 0x99, 38, 40, 0x6D,
                                      0x99, 42, 90, 0x00, 0x89, 36, 0} +
                                kEndOfTrack}));
    // Sample bytes of the first render, the reference for the second. Being empty is what marks
    // the first pass.
    std::vector<uint8_t> first;
    // The block edges of the two sizes meet only every 8000 frames, so an event moved to the edge
    // of its block would shift by a different amount in each render.
    for (const char* block : {"64", "1000"}) {
        SCOPED_TRACE(block);
        const std::string folder = path(std::string("block") + block);
        ASSERT_EQ(run({"render", path("hits.mid"), "-o", folder, "--block", block, "--tail", "0.5",
                       "--no-progress"}),
                  tamohost::kExitOk)
            << err_.str();
        const std::vector<uint8_t> mix = testfiles::readFileBytes(folder + "/mix.wav");
        const testfiles::WaveChunk data = testfiles::findWaveChunk(mix, "data");
        ASSERT_TRUE(data.found);
        // Only the content of the data chunk is compared, so header bytes have no part in the
        // result.
        std::vector<uint8_t> samples(mix.begin() + long(data.offset),
                                     mix.begin() + long(data.offset + data.size));
        if (first.empty()) {
            first = samples;
            // The skip returns from the whole test, so a silent module is not rendered a second
            // time. An empty data chunk counts as silence here too.
            if (std::all_of(samples.begin(), samples.end(), [](uint8_t b) { return b == 0; }))
                GTEST_SKIP() << "the module renders silence (no kit beside it)";
        } else {
            EXPECT_TRUE(samples == first) << "the renders differ";
        }
    }
}

// --kit renames the program, and the module then plays the map of that name:
// a copy of the module in a folder of its own has no other map to play.
TEST_F(HostProgramTest, KitOptionPlaysTheMapOfThatName) {
    const testfiles::ScratchFolder bundle("kit-option");
    const std::string module = bundle.file(tamohost::moduleFileName());
    std::filesystem::copy_file(tamohost::resolveModulePath(""), module);
    // The map's folder name must match the folder of the WAV below. A default zone plays kick.wav
    // on key 36, the first note of song.mid.
    bundle.write("Probe.txt", testfiles::sampleMap("Sounds", {testfiles::ZoneLine{}}));
    // A constant level well away from zero, so the sound cannot be mistaken for silence. Its 4000
    // frames last about 0.09 s and end within the half-second song, which is why no tail is
    // needed.
    bundle.write("Sounds/kick.wav", testfiles::wave16(std::vector<int16_t>(4000, 12000), 1, 44100));

    // Silent means that every byte is zero, so even a negative zero sample would count as sound.
    // The check for the chunk is an EXPECT because ASSERT cannot be used in a lambda that returns
    // a value.
    auto mixIsSilent = [&](const std::string& folder) {
        const std::vector<uint8_t> mix = testfiles::readFileBytes(folder + "/mix.wav");
        const testfiles::WaveChunk data = testfiles::findWaveChunk(mix, "data");
        EXPECT_TRUE(data.found);
        return std::all_of(mix.begin() + long(data.offset),
                           mix.begin() + long(data.offset + data.size),
                           [](uint8_t b) { return b == 0; });
    };
    ASSERT_EQ(run({"render", path("song.mid"), "-o", path("kit"), "--module", module, "--kit",
                   "Probe", "--tail", "0"}),
              tamohost::kExitOk)
        << err_.str();
    EXPECT_FALSE(mixIsSilent(path("kit")));
    // The control run: same module, folder and song without --kit. Its silence shows that the
    // sound above came from the option and not from a map the module finds unasked.
    ASSERT_EQ(
        run({"render", path("song.mid"), "-o", path("plain"), "--module", module, "--tail", "0"}),
        tamohost::kExitOk)
        << err_.str();
    EXPECT_TRUE(mixIsSilent(path("plain")));
}

// 8-bit PCM, which the module does not play.
std::string wave8(int frames) {
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus one byte per frame.
    std::string out = "RIFF";
    testfiles::putLittle(out, 36 + uint32_t(frames), 4);
    out += "WAVEfmt ";
    // In order: chunk size 16, PCM, one channel, the sample rate, bytes per second, bytes per
    // frame and bits per sample. With one byte per frame, the two rates are equal.
    for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{
             {16, 4}, {1, 2}, {1, 2}, {44100, 4}, {44100, 4}, {1, 2}, {8, 2}})
        testfiles::putLittle(out, value, bytes);
    out += "data";
    testfiles::putLittle(out, uint32_t(frames), 4);
    // 8-bit WAV samples are unsigned, so 0x80 is the middle of the range, which is silence.
    return out + std::string(size_t(frames), '\x80');
}

#if defined(_WIN32)
// Reports print sample paths with the platform's own separator, so the expected text has to follow
// it.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// check-map on broken maps: each report names the zone, the field and the
// reason where reading stopped, and what the module then does.
TEST_F(HostProgramTest, CheckMapExplainsWhereAndWhyAMapStops) {
    const testfiles::ScratchFolder kit("check-map");
    const std::string kick = testfiles::wave16(std::vector<int16_t>(100, 1000), 1, 44100);
    kit.write("Samples/kick.wav", kick);
    kit.write("Samples/hat8.wav", wave8(100));
    // 30 bytes stop short of the 44 that a plain PCM header takes, so no sample data is left.
    kit.write("Samples/cut.wav", kick.substr(0, 30));
    using testfiles::ZoneLine;
    const ZoneLine plain;
    // Moves the zone to key 38, clear of the default zone on 36, so that neither hides the other.
    // The edit runs last and can therefore still change the keys.
    auto with = [](auto edit) {
        ZoneLine zone;
        zone.rootKey = zone.keyLow = zone.keyHigh = 38;
        edit(zone);
        return zone;
    };
    struct Case {
        const char* what;
        std::string map;
        int exitCode;
        std::vector<std::string> expected;
    };
    // A set led by zone 1 with 17 more members, one on a pad of its own; a
    // zone alone between them.
    std::string alternatives = "mox samples,kit,Samples,keys gains alternatives set mode,\n"
                               "1,0,0,36,Kick,kick.wav,1,127,36,36,1.0,1.0,0,0,1,2,\n"
                               "2,0,0,38,Snare,kick.wav,1,127,38,38,1.0,1.0,0,0,0,1,\n"
                               "9,0,0,36,Kick,kick.wav,1,127,36,36,1.0,1.0,0,0,1,2,\n";
    // Adds 15 lines, zones 4 to 18. Set 1 then has zones 1, 3 and 4 to 17 as its 16 members, and
    // zone 18 is the one left out. With zone 2, which stands alone, 17 zones play.
    for (int member = 2; member <= 16; ++member)
        alternatives += "1,0,0,36,Kick,kick.wav,1,127,36,36,0.5,1.0,0,0,1,2,\n";
    // A fault often shows later than it was made, hence the notes that point back. A name of 31
    // characters is cut after 30, so its last letter "k" is read as the sample file. The '-' of a
    // gain ends that number, the fields after it slip by one, and zone 2 starts early with a pad
    // of 0. In the map with pad "x" the header line takes 24 characters and a newline, so the
    // fault is at byte 25.
    const Case cases[] = {
        {"a map that reads to its end",
         testfiles::sampleMap("Samples", {plain}),
         tamohost::kExitOk,
         {"end: the map ends after zone 1", "module: plays this map (1 zone)",
          "without a sound:\n  35 Acoustic Bass Drum, 37 Side Stick"}},
        {"another header",
         "mox sample,a,Samples,b,1,0,0,36,Kick,kick.wav,",
         tamohost::kExitFailure,
         {"stopped: header field 1 (header) at line 1 column 1 (byte 0): the first field is not",
          "plays \"Drums.smps\" instead"}},
        {"a name over its limit",
         testfiles::sampleMap(
             "Samples", {plain, with([](ZoneLine& z) { z.name = std::string(30, 'n') + "k"; })}),
         tamohost::kExitFailure,
         {"stopped: zone 2 field 6 (sample file)", "the file is missing or cannot be read",
          std::string("Samples") + kSeparator + "k: ", "ran over its limit of 30 characters",
          "note: zone 2 field 5 (name)", "module: plays this map (1 zone)"}},
        {"a negative gain",
         testfiles::sampleMap("Samples", {with([](ZoneLine& z) { z.gainLeft = "-2"; }), plain}),
         tamohost::kExitFailure,
         {"stopped: zone 2 field 1 (pad)", "pad 0", "a '-' ends the number",
          "note: zone 1 field 11 (gain left)"}},
        {"a pad that is not a number",
         "mox samples,a,Samples,b,\nx,0,0,36,Kick,kick.wav,",
         tamohost::kExitFailure,
         {"stopped: zone 1 field 1 (pad) at line 2 column 1 (byte 25): not a number",
          "plays \"Drums.smps\" instead"}},
        {"an 8-bit sample",
         testfiles::sampleMap("Samples", {plain, with([](ZoneLine& z) { z.file = "hat8.wav"; })}),
         tamohost::kExitFailure,
         {"stopped: zone 2 field 6 (sample file)",
          "the sample file cannot be used: 8-bit samples"}},
        {"a truncated sample",
         testfiles::sampleMap("Samples", {with([](ZoneLine& z) { z.file = "cut.wav"; })}),
         tamohost::kExitFailure,
         {"stopped: zone 1 field 6 (sample file)", "truncated"}},
        {"a zone hidden by a later one",
         testfiles::sampleMap("Samples", {plain, plain}),
         tamohost::kExitOk,
         {"hidden: zones covered entirely by later zones, never played:\n  zone 1 (Kick)"}},
        {"a map with alternatives",
         alternatives,
         tamohost::kExitOk,
         {"declares alternatives", "an alternative in set 1, led by zone 1; enters no cells",
          "left out: set 1 already holds 16 zones", "end: the map ends after zone 18",
          "set 1 (random), led by zone 1 (Kick): pad 1, keys 36..36 x velocities 1..127, 127 "
          "cells\n    16 members: zone 1 zone 3 zone 4",
          "left out, beyond 16 members: zone 18\n    zone 3: pad 9 differs from the leader",
          "module: plays this map (17 zones)"}},
        {"a Drums.smps without zones",
         "mox samples,a,Samples,b,",
         tamohost::kExitOk,
         {"finds no zone in the fallback map: every note is silent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drums.smps is itself the fallback map, so its case must be stored under that name. The
        // choice goes by the case's text: rewording it there means changing it here. No Drums.smps
        // is in the folder while the earlier cases run.
        const std::string name =
            std::string(c.what) == "a Drums.smps without zones" ? "Drums.smps" : "Kit.txt";
        kit.write(name, c.map);
        // The report goes to standard output even when the exit code is a failure, unlike the
        // complaints about a bad command line.
        EXPECT_EQ(run({"check-map", kit.file(name)}), c.exitCode) << err_.str();
        for (const std::string& expected : c.expected)
            EXPECT_NE(out_.str().find(expected), std::string::npos) << expected << "\n"
                                                                    << out_.str();
    }
    EXPECT_EQ(run({"check-map", kit.file("Missing.txt")}), tamohost::kExitFailure);
    EXPECT_NE(err_.str().find("cannot open map"), std::string::npos) << err_.str();

    // For scripts: each key's pads as the key map holds them, and the
    // parameter that routes the pad; a zone on pad 19 never plays.
    kit.write("Pads.txt", testfiles::sampleMap("Samples", {with([](ZoneLine& z) { z.pad = 3; }),
                                                           with([](ZoneLine& z) {
                                                               // This zone covers keys 37 to 38, as keyHigh keeps
                                                               // the 38 set by the helper.
                                                               z.pad = 4;
                                                               z.keyLow = 37;
                                                               // Leaves velocities 1 to 99 of key 38 to pad 3. With
                                                               // the full range this later zone would hide the
                                                               // earlier one there, and the line "38 3 58" would be
                                                               // gone.
                                                               z.velocityLow = 100;
                                                           }),
                                                           with([](ZoneLine& z) {
                                                               z.pad = 19;
                                                               z.rootKey = z.keyLow = z.keyHigh =
                                                                   40;
                                                           })}));
    EXPECT_EQ(run({"check-map", "--pads", kit.file("Pads.txt")}), tamohost::kExitOk);
    // Compared whole, so an extra line fails too: key 40, whose only zone is on pad 19, must not
    // appear. Lines run by key, then by pad; the parameter here is 55 plus the pad, so pad 3 gives
    // 58.
    EXPECT_EQ(out_.str(), "37 4 59\n38 3 58\n38 4 59\n");
}

TEST_F(HostProgramTest, InfoDescribesTheModule) {
    ASSERT_EQ(run({"info"}), tamohost::kExitOk) << err_.str();
    const std::string text = out_.str();
    // Parameters count from 0, so row 73 is the last of 74. The leading newlines tie a row to the
    // start of its line, so the same digits elsewhere do not match.
    for (const char* expected :
         {"effect name:    Tamo\n", "unique id:      'aLin'", "outputs:        6",
          "programs:       20", "parameters:     74", "\n     73  ", "\n  6  \"Tamo. 6\"  flags 1",
          "receiveMoxMidiEvent  yes"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST_F(HostProgramTest, HelpListsTheOptions) {
    EXPECT_EQ(run({"--help"}), tamohost::kExitOk);
    // A copy, because the runs in the loop below replace out_.
    const std::string usage = out_.str();
    EXPECT_NE(usage.find("--param INDEX=VALUE"), std::string::npos);
    for (const char* command : {"render", "info", "edit", "snapshot", "check-map"}) {
        SCOPED_TRACE(command);
        // The newlines on both sides ask for the command alone on its line; a mention inside a
        // sentence is not enough.
        EXPECT_NE(usage.find(std::string("\n") + command + "\n"), std::string::npos) << usage;
        EXPECT_EQ(run({command, "--help"}), tamohost::kExitOk);
        EXPECT_NE(out_.str().find(std::string("tamo-host ") + command), std::string::npos);
    }
    // Works only while check-map is the last command in the loop, since out_ keeps the text of the
    // final run.
    EXPECT_NE(out_.str().find("Drums.smps"), std::string::npos); // check-map's own help
}
