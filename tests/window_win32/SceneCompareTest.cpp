// The shared text-free scenes in real windows: each picture must equal the
// pixel backend's drawing of the scene, whose checksums the scene tests fix
// for every platform.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/PanelFrame.h"
#include "window_scenes/Scenes.h"
#include "window_win32/SceneRender.h"

namespace {
// A job holds its own bitmap set, made together with the job. Because both render functions make
// the job after their backend is in place and drop it after the frame, the bitmaps come from the
// right backend and outlive the views that draw them.
class SceneJob : public RenderJob {
  public:
    explicit SceneJob(const GuiScene& scene) : scene_(scene) {}
    bool build(PanelFrame* frame) override {
        // The check for missing bitmaps comes first, so with an incomplete set no view is added
        // and the job just reports false.
        return bitmaps_.allLoaded() && buildGuiScene(scene_, frame, bitmaps_);
    }

  private:
    const GuiScene& scene_;
    SceneBitmaps bitmaps_; // loaded through the backend installed at creation
};

RenderJobFactory sceneFactory(const GuiScene& scene) {
    // The lambda keeps a reference to the scene, not a copy, so the scene must outlive the factory
    // and the jobs it makes.
    return [&scene] { return std::unique_ptr<RenderJob>(new SceneJob(scene)); };
}

// A count that comes only from unequal picture sizes leaves the position at (-1, -1).
std::string differenceText(const PixelDifference& difference) {
    char text[160];
    std::snprintf(text, sizeof text, "%lld pixels differ, first at (%d, %d): %06x, window %06x",
                  static_cast<long long>(difference.count), difference.x, difference.y,
                  difference.expected, difference.actual);
    return text;
}

// Each scene once in a window, kept for the comparisons below.
class SceneCompareTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        captures = new std::vector<RenderResult>();
        for (int32_t i = 0; i < guiSceneCount(); ++i) {
            const GuiScene& scene = *guiScene(i);
            // A result is stored even when building or reading failed, so that captures[i] stays
            // the picture of scene i.
            captures->push_back(renderInWindow(scene.width, scene.height, sceneFactory(scene)));
            const RenderResult& result = captures->back();
            // Kept beside the build for a look when a comparison fails.
            if (!result.pixels.empty()) {
                // CreateDirectoryA makes just the last directory of a path, so the parent has to
                // come first. Results are ignored: a directory that already exists is used as it
                // is.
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
    // With no scenes the loop below would compare nothing and still pass.
    ASSERT_GT(guiSceneCount(), 0);
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        SCOPED_TRACE(scene.name);
        const RenderResult reference =
            renderWithPixels(scene.width, scene.height, sceneFactory(scene));
        const RenderResult& window = (*captures)[static_cast<size_t>(i)];
        // These assertions end the whole test at the first scene that fails them, while a pixel
        // difference below is noted and the next scene still runs.
        ASSERT_TRUE(reference.built && window.built) << "the panel bitmaps must be resources";
        ASSERT_EQ(window.pixels.size(), reference.pixels.size()) << "the window was not read back";
        const PixelDifference difference =
            comparePixels(reference.pixels, window.pixels, scene.width);
        EXPECT_EQ(difference.count, 0) << differenceText(difference);
    }
}
