// The plug-in finds the module's kits from its own bundle path, in each
// layout a bundle is found in: built, installed, linked into a search path,
// or carrying kits of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Limits.h"
#include "lv2/Lv2KitFolder.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string kitFolderOf(const fs::path& bundle) {
    char folder[kPathSize];
    if (!tamo_lv2::findKitFolder((bundle.string() + "/").c_str(), folder, sizeof folder))
        return "(none)";
    return folder;
}

std::string folderText(const fs::path& folder) {
    return fs::canonical(folder).string() + "/";
}

TEST(Lv2KitFolder, FindsTheKitsOfEachLayout) {
    testfiles::ScratchFolder root("kitfolder");
    const fs::path base = fs::canonical(root.path());
    // Built: the bundle inside the module's folder.
    root.write("build/Drums.smps", std::string("map"));
    fs::create_directories(base / "build/tamo.lv2");
    EXPECT_EQ(kitFolderOf(base / "build/tamo.lv2"), folderText(base / "build"));
    // Installed: PREFIX/lib/lv2/tamo.lv2 beside PREFIX/lib/tamo-drums.
    root.write("prefix/lib/tamo-drums/Drums.smps", std::string("map"));
    fs::create_directories(base / "prefix/lib/lv2/tamo.lv2");
    EXPECT_EQ(kitFolderOf(base / "prefix/lib/lv2/tamo.lv2"),
              folderText(base / "prefix/lib/tamo-drums"));
    // Linked from a user's search path: the kits beside the real bundle.
    fs::create_directories(base / "home/.lv2");
    fs::create_directory_symlink(base / "prefix/lib/lv2/tamo.lv2", base / "home/.lv2/tamo.lv2");
    EXPECT_EQ(kitFolderOf(base / "home/.lv2/tamo.lv2"), folderText(base / "prefix/lib/tamo-drums"));
    // A bundle with kits of its own keeps them.
    root.write("own/tamo.lv2/Drums.smps", std::string("map"));
    EXPECT_EQ(kitFolderOf(base / "own/tamo.lv2"), folderText(base / "own/tamo.lv2"));
    // No kits anywhere: the bundle's own folder, where loading then fails.
    fs::create_directories(base / "bare/tamo.lv2");
    EXPECT_EQ(kitFolderOf(base / "bare/tamo.lv2"), folderText(base / "bare/tamo.lv2"));
    EXPECT_EQ(kitFolderOf("relative/tamo.lv2"), "(none)");
}

TEST(Lv2KitFolder, KitMapsComeFromTheKitFolderThenTheUsersFolder) {
    testfiles::ScratchFolder root("kitmaps");
    const fs::path base = fs::canonical(root.path());
    root.write("kits/Both.txt", std::string("map"));
    root.write("data/tamo-drums/kits/Both.txt", std::string("map"));
    root.write("data/tamo-drums/kits/Mine.txt", std::string("map"));
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::string kits = (base / "kits").string() + "/";
    char path[kPathSize];
    struct Case {
        const char* name;
        fs::path expected;
    };
    for (const Case& c : {Case{"Both", base / "kits/Both.txt"},
                          Case{"Mine", base / "data/tamo-drums/kits/Mine.txt"},
                          Case{"Mine.txt", base / "data/tamo-drums/kits/Mine.txt"},
                          Case{"Missing", base / "kits/Missing.txt"}}) {
        ASSERT_TRUE(tamo_lv2::kitMapPath(kits.c_str(), c.name, path, sizeof path)) << c.name;
        EXPECT_EQ(std::string(path), c.expected.string()) << c.name;
    }
    if (before != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
