// The scenes themselves, drawn by the pixel backend without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"
#include "window_scenes/Scenes.h"

namespace {
// A scene in a headless window of a pixel backend of its own.
struct HeadlessScene {
    explicit HeadlessScene(const GuiScene& scene) {
        guiSetBackend(&backend);
        bitmaps = new SceneBitmaps();
        frame = new PanelFrame(ViewRect(0, 0, scene.width, scene.height), &parent, nullptr);
        built = buildGuiScene(scene, frame, *bitmaps);
        backend.deliverPaint(frame->systemWindow());
    }
    ~HeadlessScene() {
        close();
        guiSetBackend(nullptr);
    }
    void close() {
        delete frame;
        frame = nullptr;
        delete bitmaps;
        bitmaps = nullptr;
    }
    const PixelBitmapRecord* buffer() const { return backend.windowBuffer(frame->systemWindow()); }
    // 0x00RRGGBB, top row first.
    std::vector<uint32_t> picture() const {
        std::vector<uint32_t> pixels;
        const PixelBitmapRecord* record = buffer();
        for (int32_t i = 0; record != nullptr && i < record->width * record->height; ++i) {
            const RgbColor c = RgbColor::fromSystemValue(record->pixels[i]);
            pixels.push_back(static_cast<uint32_t>(c.red) << 16 |
                             static_cast<uint32_t>(c.green) << 8 | c.blue);
        }
        return pixels;
    }

    PixelBackend backend;
    int parent = 0;
    SceneBitmaps* bitmaps = nullptr;
    PanelFrame* frame = nullptr;
    bool built = false;
};
} // namespace

TEST(GuiSceneTest, EveryScenePaintsItsWholeWindowAndGivesEverythingBack) {
    ASSERT_GT(guiSceneCount(), 0);
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        SCOPED_TRACE(scene.name);
        EXPECT_EQ(findGuiScene(scene.name), &scene);
        HeadlessScene headless(scene);
        ASSERT_TRUE(headless.built);
        ASSERT_TRUE(headless.bitmaps->allLoaded());
        // A fresh window buffer is black; every scene covers it with art,
        // so no row may stay all black.
        const PixelBitmapRecord* buffer = headless.buffer();
        ASSERT_NE(buffer, nullptr);
        for (int32_t y = 0; y < buffer->height; ++y) {
            bool drawn = false;
            for (int32_t x = 0; x < buffer->width && !drawn; ++x)
                drawn = buffer->pixels[y * buffer->width + x] != 0;
            ASSERT_TRUE(drawn) << "row " << y;
        }
        headless.close();
        EXPECT_EQ(headless.backend.liveObjects(), 0);
        EXPECT_EQ(headless.backend.liveContexts(), 0);
        EXPECT_EQ(headless.backend.liveWindows(), 0);
    }
    EXPECT_EQ(guiScene(-1), nullptr);
    EXPECT_EQ(guiScene(guiSceneCount()), nullptr);
    EXPECT_EQ(findGuiScene("no such scene"), nullptr);
}

// The window tests of each platform compare their windows with these
// pictures, so the checksums tie the platforms' windows to each other.
TEST(GuiSceneTest, PixelBackendDrawsTheSamePictureOnEveryPlatform) {
    for (int32_t i = 0; i < guiSceneCount(); ++i) {
        const GuiScene& scene = *guiScene(i);
        HeadlessScene headless(scene);
        ASSERT_TRUE(headless.built) << scene.name;
        EXPECT_EQ(scenePictureChecksum(headless.picture()), scene.pictureChecksum)
            << scene.name << ": 0x" << std::hex << scenePictureChecksum(headless.picture());
    }
}

TEST(GuiSceneTest, PpmFilesRoundTripAndForeignFilesAreRefused) {
    const char* path = "scene-roundtrip.ppm";
    const uint32_t pixels[6] = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF};
    ASSERT_TRUE(writeScenePpm(path, pixels, 3, 2));
    std::vector<uint32_t> read;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(readScenePpm(path, &read, &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(read, std::vector<uint32_t>(pixels, pixels + 6));

    // Cut short, and a grey map instead of a colour one.
    const char* broken[] = {"P6\n3 2\n255\n\x01\x02", "P5\n3 2\n255\n\x01\x02\x03\x04\x05\x06"};
    for (const char* bytes : broken) {
        SCOPED_TRACE(bytes);
        std::FILE* file = std::fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(bytes, file);
        std::fclose(file);
        EXPECT_FALSE(readScenePpm(path, &read, &width, &height));
    }
    std::remove(path);
    EXPECT_FALSE(readScenePpm("no-such-file.ppm", &read, &width, &height));
}
