// Kits named by a bare map name are found beside the module first, then in
// the user's kit folder, whose maps take their sample folders from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Limits.h"
#include "platform/Platform.h"
#include "samples/KitMapSearch.h"
#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

using namespace testfiles;

namespace {

// Sets an environment variable for the life of the object (null: unset),
// then puts back what was there.
class EnvironmentValue {
  public:
    // The old value is copied because the pointer from getenv may not survive the change made by
    // set. The name is kept as a bare pointer, so it must outlive the object.
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        const char* before = std::getenv(name);
        had_ = before != nullptr;
        if (had_)
            before_ = before;
        set(value);
    }
    ~EnvironmentValue() { set(had_ ? before_.c_str() : nullptr); }

  private:
    void set(const char* value) {
#if defined(_WIN32)
        // An empty value removes the variable here, so null and "" have the same effect on
        // Windows.
        _putenv_s(name_, value != nullptr ? value : "");
#else
        if (value != nullptr)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
#endif
    }
    const char* name_;
    // Tells a variable that was unset from one that was set but empty, which before_ alone could
    // not.
    bool had_ = false;
    std::string before_;
};

std::vector<int32_t> ramp(int count) {
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back((i + 1) * 10);
    return values;
}

#if defined(_WIN32)
constexpr const char* kUserVariable = "APPDATA";
constexpr const char* kKitsBelow = "Tamo Drums/Kits/";
#else
constexpr const char* kUserVariable = "XDG_DATA_HOME";
constexpr const char* kKitsBelow = "tamo-drums/kits/";
#endif

// Gives a test two scratch folders, one posing as the module's folder and one as the user's data
// folder, plus an empty key table. The order of the members matters: user is built from the path
// of userData, so it must be declared after it, and it is destroyed first, which restores the
// variable before the folders go.
class KitMapSearchTest : public testing::Test {
  protected:
    KitMapSearchTest()
        : table(kKeyMapCells, nullptr), user(kUserVariable, userData.path().string().c_str()) {
        module.write("Tamo.dll", std::string("module"));
        platformSetTestModulePath(module.moduleStylePath("Tamo.dll").c_str());
    }
    // The table holds plain pointers, so the zones must be released here, before the vector itself
    // is destroyed.
    ~KitMapSearchTest() override {
        releaseZones(table.data());
        platformSetTestModulePath(nullptr);
    }
    // A kit of one zone whose sample has `frames` frames, in `folder`.
    void writeKit(const ScratchFolder& folder, const std::string& below, const std::string& name,
                  int frames) {
        folder.write(below + name + ".txt", sampleMapText({MapRecord{}}, "Samples"));
        // The file has the same 44100 rate that the tests pass to loadSampleMap, so the loaded
        // frame count can be compared with `frames` directly.
        folder.write(below + "Samples/kick.wav", waveFile(1, 16, 44100, ramp(frames)));
    }
    // A cell's index is key * 128 + velocity, here key 36 at velocity 100, or cell 4708. An empty
    // cell gives 0, which no kit written here has as its length.
    int32_t framesPlayed() const {
        const SampleZone* zone = table[36 * 128 + 100];
        return zone != nullptr ? zone->frameCount : 0;
    }

    ScratchFolder module{"module"};
    ScratchFolder userData{"userdata"};
    std::vector<SampleZone*> table;
    EnvironmentValue user;
};

TEST_F(KitMapSearchTest, UserKitsPlayWithTheirOwnSampleFolder) {
    writeKit(userData, kKitsBelow, "Mine", 40);
    ASSERT_EQ(loadSampleMap("Mine.txt", table.data(), 44100.0), 1);
    EXPECT_EQ(framesPlayed(), 40);

    char path[kPathSize];
    char folder[kPathSize];
    EXPECT_EQ(findKitMap("Mine.txt", module.modulePath().c_str(), path, sizeof path, folder,
                         sizeof folder),
              KitMapPlace::User);
    // The expected folder is built with a trailing backslash, while findKitMap returns its folder
    // without one; hence the separator added in the last comparison.
    std::string expected = userData.absoluteMapFolder() + "\\" + kKitsBelow;
    for (char& c : expected)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(std::string(path), expected + "Mine.txt");
    EXPECT_EQ(std::string(folder) + "\\", expected);
}

// The two kits share a name and differ in length, so 60 frames can only come from the module's
// copy and 40 only from the user's.
TEST_F(KitMapSearchTest, TheModulesOwnKitComesFirst) {
    writeKit(userData, kKitsBelow, "Both", 40);
    writeKit(module, "", "Both", 60);
    ASSERT_EQ(loadSampleMap("Both.txt", table.data(), 44100.0), 1);
    EXPECT_EQ(framesPlayed(), 60);
}

TEST_F(KitMapSearchTest, NamesWithSeparatorsAndMissingKitsAreFoundNowhere) {
    writeKit(userData, kKitsBelow, "Mine", 40);
    char path[kPathSize];
    char folder[kPathSize];
    for (const char* name : {"Missing.txt", "..\\Mine.txt", "kits/Mine.txt", ""})
        EXPECT_EQ(
            findKitMap(name, module.modulePath().c_str(), path, sizeof path, folder, sizeof folder),
            KitMapPlace::None)
            << name;
    EXPECT_EQ(loadSampleMap("Missing.txt", table.data(), 44100.0), 0);
    // Too small for the path: not found rather than cut short.
    char tiny[8];
    // Mine.txt does exist in the user's folder, so the size of the buffer is what makes this fail:
    // the bare name with its terminator already needs 9 bytes.
    EXPECT_EQ(findKitMap("Mine.txt", module.modulePath().c_str(), tiny, sizeof tiny, folder,
                         sizeof folder),
              KitMapPlace::None);
}

#if !defined(_WIN32)
TEST(UserKitFolderTest, FollowsTheDataHomeOfTheEnvironment) {
    struct Case {
        const char* dataHome; // null: unset
        const char* home;
        const char* expected; // null: none
    };
    // A trailing slash must not double the separator. An empty or relative data home falls back to
    // .local/share below HOME, and when HOME is unset or relative too there is no folder at all.
    const Case cases[] = {
        {"/data", "/home/me", "\\\\data\\tamo-drums\\kits"},
        {"/data/", "/home/me", "\\\\data\\tamo-drums\\kits"},
        {nullptr, "/home/me", "\\\\home\\me\\.local\\share\\tamo-drums\\kits"},
        {"", "/home/me", "\\\\home\\me\\.local\\share\\tamo-drums\\kits"},
        {"relative/data", "/home/me/", "\\\\home\\me\\.local\\share\\tamo-drums\\kits"},
        {nullptr, "/", "\\\\.local\\share\\tamo-drums\\kits"},
        {nullptr, nullptr, nullptr},
        {"relative", "also/relative", nullptr},
    };
    for (const Case& c : cases) {
        // Both objects live for one pass of the loop, so each case starts from the real
        // environment again.
        EnvironmentValue data("XDG_DATA_HOME", c.dataHome);
        EnvironmentValue home("HOME", c.home);
        char path[kPathSize];
        const bool found = platformUserKitFolder(path, sizeof path);
        const std::string where =
            std::string(c.dataHome ? c.dataHome : "(unset)") + " " + (c.home ? c.home : "(unset)");
        ASSERT_EQ(found, c.expected != nullptr) << where;
        if (found) {
            EXPECT_EQ(std::string(path), c.expected) << where;
        }
    }
    // XDG_DATA_HOME is whatever the environment holds, but that cannot matter: "\tamo-drums\kits"
    // alone is 16 characters, which leaves no room for the terminator.
    EnvironmentValue home("HOME", "/home/me");
    char small[16];
    EXPECT_FALSE(platformUserKitFolder(small, sizeof small));
}
#endif

} // namespace
