// The scenes in real X11 windows: the screen must show exactly what the
// pixel backend draws, and each capture is kept for the other platform's
// backend to compare with.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Scenes.h"
#include "WindowTestSupport.h"
#include "gui/PanelFrame.h"

namespace {
// Only one directory level is made per mkdir, so the parent has to come first. The results are
// ignored because from the second scene on the directories already exist.
std::string artifactPath(const char* scene) {
    ::mkdir(TAMO_SCENE_ARTIFACTS_PARENT, 0755);
    ::mkdir(TAMO_SCENE_ARTIFACTS, 0755);
    return std::string(TAMO_SCENE_ARTIFACTS) + "/" + scene + ".ppm";
}
} // namespace

TEST(WindowSceneTest, ScreenShowsWhatThePixelBackendDrawsInEveryScene) {
    ASSERT_NE(windowBackend().display(), nullptr) << "no X display: run the tests under xvfb-run";
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        SCOPED_TRACE(scene.name);
        // Drawn before the windows open: renderSceneHeadless swaps the installed backend and puts
        // the window backend back when it returns.
        const std::vector<uint32_t> expected = renderSceneHeadless(scene);
        ASSERT_EQ(expected.size(), static_cast<size_t>(scene.width * scene.height));

        // The host is 40 by 30 pixels larger than the scene, so the panel at its origin fits
        // inside whole.
        HostWindow host(scene.width + 40, scene.height + 30);
        ASSERT_TRUE(host.isOpen());
        std::vector<uint32_t> captured(expected.size(), 0xFFFFFFFFu);
        {
            // Declared before the frame so that the frame is destroyed first, while its bitmaps
            // still exist.
            SceneBitmaps bitmaps;
            PanelFrame frame(ViewRect(0, 0, scene.width, scene.height), host.parentHandle(),
                             nullptr);
            ASSERT_NE(frame.systemWindow(), nullptr);
            ASSERT_TRUE(buildGuiScene(scene, &frame, bitmaps));
            ASSERT_TRUE(waitForFirstPaint(&frame));
            ASSERT_TRUE(windowBackend().captureWindow(frame.systemWindow(), captured.data(),
                                                      scene.width, scene.height));
        }
        int32_t differing = 0;
        int32_t firstX = -1;
        int32_t firstY = -1;
        // Pixels are stored row by row: with a width of 100, index 250 is (50, 2). The counter is
        // zero only at the first mismatch, so later ones keep that position.
        for (size_t p = 0; p < expected.size(); ++p)
            if (expected[p] != captured[p] && differing++ == 0) {
                firstX = static_cast<int32_t>(p) % scene.width;
                firstY = static_cast<int32_t>(p) / scene.width;
            }
        EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
        // Reached even when pixels differ, so a failing scene still leaves its picture.
        EXPECT_TRUE(writeScenePpm(artifactPath(scene.name).c_str(), captured.data(), scene.width,
                                  scene.height));
    }
}
