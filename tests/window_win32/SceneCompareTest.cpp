// The shared text-free scenes in real windows: each picture must equal the
// pixel backend's drawing of the scene and the capture the Linux window
// backend left of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/PanelFrame.h"
#include "window_win32/SceneRender.h"
#include "window_x11/Scenes.h"

namespace {
class SceneJob : public RenderJob {
  public:
    explicit SceneJob(const GuiScene& scene) : scene_(scene) {}
    bool build(PanelFrame* frame) override {
        return bitmaps_.allLoaded() && buildGuiScene(scene_, frame, bitmaps_);
    }

  private:
    const GuiScene& scene_;
    SceneBitmaps bitmaps_; // loaded through the backend installed at creation
};

RenderJobFactory sceneFactory(const GuiScene& scene) {
    return [&scene] { return std::unique_ptr<RenderJob>(new SceneJob(scene)); };
}

std::string differenceText(const PixelDifference& difference) {
    char text[160];
    std::snprintf(text, sizeof text, "%lld pixels differ, first at (%d, %d): %06x, window %06x",
                  static_cast<long long>(difference.count), difference.x, difference.y,
                  difference.expected, difference.actual);
    return text;
}

bool folderExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Each scene once in a window, kept for the comparisons below.
class SceneCompareTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        captures = new std::vector<RenderResult>();
        for (int32_t i = 0; i < guiSceneCount(); ++i) {
            const GuiScene& scene = *guiScene(i);
            captures->push_back(renderInWindow(scene.width, scene.height, sceneFactory(scene)));
            const RenderResult& result = captures->back();
            // Kept beside the build for a look when a comparison fails.
            if (!result.pixels.empty()) {
                CreateDirectoryA(TAMO_WIN32_SCENE_CAPTURES_PARENT, nullptr);
                CreateDirectoryA(TAMO_WIN32_SCENE_CAPTURES, nullptr);
                const std::string path =
                    std::string(TAMO_WIN32_SCENE_CAPTURES) + "/" + scene.name + ".ppm";
                writeScenePpm(path.c_str(), result.pixels.data(), scene.width, scene.height);
            }
        }
    }
    static void TearDownTestSuite() {
        delete captures;
        captures = nullptr;
    }
    static std::vector<RenderResult>* captures;
};
std::vector<RenderResult>* SceneCompareTest::captures = nullptr;
} // namespace

TEST_F(SceneCompareTest, WindowShowsWhatThePixelBackendDraws) {
    ASSERT_GT(guiSceneCount(), 0);
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        SCOPED_TRACE(scene.name);
        const RenderResult reference =
            renderWithPixels(scene.width, scene.height, sceneFactory(scene));
        const RenderResult& window = (*captures)[static_cast<size_t>(i)];
        ASSERT_TRUE(reference.built && window.built) << "the panel bitmaps must be resources";
        ASSERT_EQ(window.pixels.size(), reference.pixels.size()) << "the window was not read back";
        const PixelDifference difference =
            comparePixels(reference.pixels, window.pixels, scene.width);
        EXPECT_EQ(difference.count, 0) << differenceText(difference);
    }
}

TEST_F(SceneCompareTest, WindowShowsWhatTheLinuxWindowShowed) {
    ASSERT_TRUE(folderExists(TAMO_LINUX_SCENE_CAPTURES))
        << "no Linux captures in " << TAMO_LINUX_SCENE_CAPTURES
        << ": build and test the linux preset first, under an X display";
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        SCOPED_TRACE(scene.name);
        const std::string path = std::string(TAMO_LINUX_SCENE_CAPTURES) + "/" + scene.name + ".ppm";
        std::vector<uint32_t> linux;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(readScenePpm(path.c_str(), &linux, &width, &height))
            << "missing or unreadable: " << path << " (run the linux preset's tests first)";
        ASSERT_EQ(width, scene.width);
        ASSERT_EQ(height, scene.height);
        const RenderResult& window = (*captures)[static_cast<size_t>(i)];
        ASSERT_EQ(window.pixels.size(), linux.size()) << "the window was not read back";
        const PixelDifference difference = comparePixels(linux, window.pixels, scene.width);
        EXPECT_EQ(difference.count, 0) << differenceText(difference);
    }
}
