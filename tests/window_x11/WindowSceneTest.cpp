// The scenes in real X11 windows: the screen must show exactly what the
// pixel backend draws; each exact capture is kept with the build for a look.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"
#include "gui/TextField.h"
#include "platform/posix/GuiFreeTypeFonts.h"
#include "window_scenes/Scenes.h"

namespace {
// mkdir makes one level at a time, so the parent comes first. The results go unchecked because
// both calls also fail when the directories are already there.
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
        // This swaps the global backend and puts the window backend back before returning, so it
        // runs before this scene's window frame is made. A scene that cannot be built gives an
        // empty vector, which the size check below stops.
        const std::vector<uint32_t> expected = renderSceneHeadless(scene);
        ASSERT_EQ(expected.size(), static_cast<size_t>(scene.width * scene.height));

        HostWindow host(scene.width + 40, scene.height + 30);
        ASSERT_TRUE(host.isOpen());
        // The compared colours have a zero top byte, so a pixel the capture leaves unwritten
        // cannot match by chance.
        std::vector<uint32_t> captured(expected.size(), 0xFFFFFFFFu);
        {
            // Declared before the frame, so the bitmaps are destroyed after it. The capture has to
            // happen inside this block, while the frame's window exists.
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
        // Every mismatch is counted but only the first is located: in a scene 240 pixels wide,
        // index 250 is reported as (10, 1).
        for (size_t p = 0; p < expected.size(); ++p)
            if (asShownOnScreen(expected[p]) != captured[p] && differing++ == 0) {
                firstX = static_cast<int32_t>(p) % scene.width;
                firstY = static_cast<int32_t>(p) / scene.width;
            }
        EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
        // Only exact pictures are worth keeping.
        if (screenKeepsEveryColour()) {
            EXPECT_TRUE(writeScenePpm(artifactPath(scene.name).c_str(), captured.data(),
                                      scene.width, scene.height));
        }
    }
}

TEST(WindowSceneTest, TextOnScreenIsTheTextThePixelBackendDrawsWithTheSameFonts) {
    ASSERT_NE(windowBackend().display(), nullptr) << "no X display: run the tests under xvfb-run";
    const ViewRect area(0, 0, 120, 40);
    // One builder serves both frames, so that a difference comes from the backends and not from
    // the views.
    auto build = [](PanelFrame* frame) {
        auto* bold = new TextField(ViewRect(2, 2, 118, 18), nullptr, 0, "Kick 1", nullptr, 4);
        bold->setDisplayFont(0);
        auto* small =
            new TextField(ViewRect(2, 22, 118, 36), nullptr, 1, "Hi-hat open", nullptr, 0);
        small->setDisplayFont(5);
        small->setDisplayAlignment(2);
        frame->addView(bold);
        frame->addView(small);
    };
    // Offscreen, with the backend's own fonts.
    GuiFreeTypeFonts fonts;
    std::vector<uint32_t> expected;
    {
        // The fonts are declared outside this block and so outlive the backend that points to
        // them. The frame is made and deleted while this backend is the global one; only then is
        // the window backend set again.
        PixelBackend pixels;
        pixels.setFontEngine(&fonts);
        guiSetBackend(&pixels);
        int parent = 0;
        auto* frame = new PanelFrame(area, &parent, nullptr);
        build(frame);
        pixels.deliverPaint(frame->systemWindow());
        const PixelBitmapRecord* buffer = pixels.windowBuffer(frame->systemWindow());
        for (int32_t i = 0; i < buffer->width * buffer->height; ++i) {
            const RgbColor c = RgbColor::fromSystemValue(buffer->pixels[i]);
            expected.push_back(static_cast<uint32_t>(c.red) << 16 |
                               static_cast<uint32_t>(c.green) << 8 | c.blue);
        }
        delete frame;
        guiSetBackend(&windowBackend());
    }
    HostWindow host(160, 60);
    PanelFrame frame(area, host.parentHandle(), nullptr);
    build(&frame);
    ASSERT_TRUE(waitForFirstPaint(&frame));
    std::vector<uint32_t> captured(expected.size());
    ASSERT_TRUE(windowBackend().captureWindow(frame.systemWindow(), captured.data(), area.width(),
                                              area.height()));
    // The capture has already lost the bits the screen's visual cannot hold, so the offscreen
    // colours are reduced the same way before comparing.
    for (uint32_t& p : expected)
        p = asShownOnScreen(p);
    EXPECT_EQ(captured, expected);
    // The texts are there: white and the red shadow on black.
    int32_t white = 0;
    int32_t red = 0;
    for (uint32_t p : captured) {
        white += p == asShownOnScreen(0xFFFFFF);
        red += p == asShownOnScreen(0xFF0000);
    }
    // Two blank pictures would also be equal; these counts show that text was drawn.
    EXPECT_GT(white, 40);
    EXPECT_GT(red, 20);
}
