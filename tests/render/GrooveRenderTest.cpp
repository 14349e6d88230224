// The demo groove rendered through the module, reduced to one checksum per
// output file. The Linux build records its checksums; the Windows build, run
// under wine, must produce the same ones: one source, the same sound to the
// bit on both platforms.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "HostProgram.h"
#include "support/TestFiles.h"

namespace {

// FNV-1a over every byte of the file: headers and samples. Both platforms
// write their files with the same writer, so the files must be equal.
uint64_t fileChecksum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return 0;
    uint64_t hash = 1469598103934665603ull;
    for (const char byte : bytes) {
        hash ^= static_cast<uint8_t>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::map<std::string, uint64_t> renderGroove(const testfiles::ScratchFolder& folder) {
    std::ostringstream out, err;
    tamohost::HostConsole console{out, err, false};
    // A few pads on other outputs, so every bus carries sound.
    const std::vector<std::string> args = {
        "render",        TAMO_GROOVE_FILE, "-o",     folder.path().string(),
        "--no-progress", "--format",       "float",  "--param",
        "58=0.4",        "--param",        "59=0.6", "--param",
        "62=0.8",        "--param",        "63=1.0", "--param",
        "60=0.2"};
    EXPECT_EQ(tamohost::runHostProgram(args, console), tamohost::kExitOk) << err.str();
    std::map<std::string, uint64_t> sums;
    for (const char* name : {"out1", "out2", "out3", "out4", "out5", "out6", "mix"})
        sums[name] = fileChecksum(folder.file(std::string(name) + ".wav"));
    return sums;
}

std::string describe(const std::map<std::string, uint64_t>& sums) {
    std::ostringstream text;
    for (const auto& [name, sum] : sums)
        text << name << " " << std::hex << sum << "\n";
    return text.str();
}

TEST(GrooveRenderTest, SameSoundOnEveryPlatform) {
    testfiles::ScratchFolder folder("groove");
    const auto sums = renderGroove(folder);
    for (const auto& [name, sum] : sums)
        EXPECT_NE(sum, 0u) << name;
    const std::string text = describe(sums);
    {
        std::ofstream record(TAMO_RENDER_CHECKSUMS, std::ios::binary);
        record << text;
    }
#if defined(_WIN32)
    std::ifstream reference(TAMO_LINUX_RENDER_CHECKSUMS, std::ios::binary);
    ASSERT_TRUE(reference.good()) << "no Linux render checksums at " TAMO_LINUX_RENDER_CHECKSUMS
                                     " (run the linux preset's tests first)";
    const std::string expected((std::istreambuf_iterator<char>(reference)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
#endif
    // Rendering again gives the same bits.
    testfiles::ScratchFolder again("groove-again");
    EXPECT_EQ(describe(renderGroove(again)), text);
}

} // namespace
