// The bundle as Debian's LV2 tools see it: the Turtle validates against the
// installed LV2 vocabularies with no error, and lv2info lists every port.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "Lv2TestHost.h"
#include "support/TestFiles.h"

namespace {

// Standard output and error of a shell command, and its exit status.
std::string commandOutput(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk;
    while (fgets(chunk.data(), int(chunk.size()), pipe) != nullptr)
        output += chunk.data();
    *status = pclose(pipe);
    return output;
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

TEST(Lv2Tools, TurtleValidatesWithoutError) {
    const std::string bundle = lv2test::bundleFolder();
    int status = 0;
    const std::string output = commandOutput(
        "lv2_validate " + quoted(bundle + "manifest.ttl") + " " + quoted(bundle + "tamo.ttl") +
            " " + quoted(bundle + "tamo_ui.ttl") + " " + quoted(bundle + "presets.ttl"),
        &status);
    // The exit status says little: the count of errors is what matters.
    EXPECT_NE(output.find("Found 0 errors"), std::string::npos) << output;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
    EXPECT_EQ(output.find("warning:"), std::string::npos) << output;
}

TEST(Lv2Tools, InfoListsEveryPort) {
    // A search path of this bundle and the installed LV2 vocabularies (which
    // name the plug-in classes).
    testfiles::ScratchFolder folder("lv2-path");
    std::filesystem::create_directory_symlink(lv2test::bundleFolder(), folder.path() / "tamo.lv2");
    int status = 0;
    const std::string output =
        commandOutput("LV2_PATH=" + quoted(folder.path().string() + ":/usr/lib/lv2") + " lv2info " +
                          tamo_lv2::kPluginUri,
                      &status);
    EXPECT_EQ(status, 0) << output;
    std::set<int> indices;
    const std::regex port("\\n\\tPort ([0-9]+):");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), port);
         it != std::sregex_iterator(); ++it)
        indices.insert(std::stoi((*it)[1]));
    EXPECT_EQ(indices.size(), size_t(tamo_lv2::kPortCount)) << output;
    if (!indices.empty()) {
        EXPECT_EQ(*indices.begin(), 0);
        EXPECT_EQ(*indices.rbegin(), int(tamo_lv2::kPortCount) - 1);
    }
    for (const char* expected :
         {"Symbol:      kit", "Symbol:      out1", "Symbol:      out6", "Symbol:      volume",
          "Symbol:      pad18_output", "Scale Points:", "= \"GM Jazz Drumset\"", "= \"Output 6\"",
          "Class:             Instrument Plugin",
          // Port names written out, not the module's eight-character ones.
          "Name:        Velocity\n", "Name:        Pad 1 Volume\n", "Name:        Pad 18 Output\n"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected;
}

// cmake --install lays the bundle out where LV2 hosts search a prefix, and
// lilv finds the plug-in there; the kits are not copied into it.
TEST(Lv2Tools, InstallLaysTheBundleOutUnderTheLv2FolderOfAPrefix) {
    testfiles::ScratchFolder prefix("lv2-prefix");
    int status = 0;
    const std::string output = commandOutput("cmake --install " + quoted(TAMO_BUILD_FOLDER) +
                                                 " --prefix " + quoted(prefix.path().string()),
                                             &status);
    ASSERT_EQ(status, 0) << output;
    const auto bundle = prefix.path() / "lib" / "lv2" / "tamo.lv2";
    for (const char* file :
         {"manifest.ttl", "tamo.ttl", "tamo_ui.ttl", "tamo_dsp.so", "tamo_ui.so"})
        EXPECT_TRUE(std::filesystem::exists(bundle / file)) << file;
    // The kits once, beside the module, where the plug-in finds them.
    const auto kits = prefix.path() / "lib" / "tamo-drums";
    for (const char* file : {"GM Real Drumset.txt", "Drums.smps", "Kits"}) {
        EXPECT_FALSE(std::filesystem::exists(bundle / file)) << file;
        EXPECT_TRUE(std::filesystem::exists(kits / file)) << file;
    }
    const std::string info =
        commandOutput("LV2_PATH=" + quoted((prefix.path() / "lib" / "lv2").string()) + " lv2info " +
                          tamo_lv2::kPluginUri,
                      &status);
    EXPECT_NE(info.find("Binary:            file://" + bundle.string() + "/tamo_dsp.so"),
              std::string::npos)
        << info;
}

} // namespace
