// The output display's pixels, from bitmaps whose pixels name their own
// coordinates: digits red = x, green = y; stereo image red = x, green = y,
// blue 200.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/OutputDisplay.h"
#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"

namespace {

// Resource numbers under which SetUp registers the two pictures and from which the bitmaps load
// them.
constexpr int32_t kDigitsId = 900;
constexpr int32_t kStereoId = 901;

class OutputDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        guiSetBackend(&backend);
        // Ten cells of 10 x 20 side by side, so a cell's left edge has red 10 x digit: digit 7
        // starts at red 70.
        backend.addResource(kDigitsId, makeBmp(100, 20, [](int x, int y) { return rgb(x, y, 0); }));
        backend.addResource(kStereoId,
                            makeBmp(34, 25, [](int x, int y) { return rgb(x, y, 200); }));
        // The bitmaps load from the backend by number, so it must be set and filled before this
        // point.
        frame = new PanelFrame(ViewRect(0, 0, 60, 40), &parentWindow, nullptr);
        digits = new PanelBitmap(kDigitsId);
        stereo = new PanelBitmap(kStereoId);
        display = new OutputDisplay(ViewRect(10, 5, 20, 25), nullptr, 129, 5, 2, 13, 10, 20, digits,
                                    stereo);
        frame->addView(display);
    }
    // The frame goes first and takes the display with it; then the bitmaps are released while the
    // backend is still set.
    void TearDown() override {
        delete frame;
        digits->release();
        stereo->release();
        guiSetBackend(nullptr);
    }
    // Clears the window to black, then draws the display with `value`.
    void drawWith(float value) {
        // Black everywhere makes a pixel of 0 mean that the draw left it alone.
        PixelBitmapRecord* buffer = backend.windowBuffer(frame->systemWindow());
        for (int32_t i = 0; i < buffer->width * buffer->height; ++i)
            buffer->pixels[i] = 0;
        GuiContext context = backend.windowContext(frame->systemWindow());
        {
            // The inner scope ends the surface before its context is given back.
            DrawSurface surface(frame, context, frame->systemWindow());
            display->setValue(value);
            display->draw(&surface);
        }
        backend.releaseWindowContext(frame->systemWindow(), context);
    }
    uint32_t pixel(int32_t x, int32_t y) const {
        const PixelBitmapRecord* buffer = backend.windowBuffer(frame->systemWindow());
        return buffer->pixels[y * buffer->width + x];
    }

    ScriptedPanelBackend backend;
    int parentWindow = 0;
    PanelFrame* frame = nullptr;
    PanelBitmap* digits = nullptr;
    PanelBitmap* stereo = nullptr;
    OutputDisplay* display = nullptr;
};

// The number grows with the value and is not held at that of 1: 3.0 shows 17. Below zero it stops
// at 00, far above at 99.
TEST_F(OutputDisplayTest, DigitsShowTheOutputNumberWithLeadingZero) {
    struct Case {
        float value;
        int tens, ones;
    } cases[] = {
        {0.2f, 0, 2}, {0.4f, 0, 3},  {0.6f, 0, 4},  {0.8f, 0, 5}, {1.0f, 0, 6},
        {0.1f, 0, 1}, {0.99f, 0, 6}, {-0.5f, 0, 0}, {3.0f, 1, 7}, {1.0e9f, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        drawWith(c.value);
        const int shown[2] = {c.tens, c.ones};
        for (int i = 0; i < 2; ++i) {
            const int32_t left = 10 + 13 * i;
            // For 3.0 the tens digit starts at x 10 with red 10, the ones digit at x 23 with red
            // 70.
            EXPECT_EQ(rgb(10 * shown[i], 0, 0), pixel(left, 5));
            EXPECT_EQ(rgb(10 * shown[i] + 9, 19, 0), pixel(left + 9, 24));
            EXPECT_EQ(0u, pixel(left + 10, 5)); // the gap between digits
        }
        // Row 24 is the digits' last, so row 25 must stay black.
        EXPECT_EQ(0u, pixel(10, 25));
        EXPECT_FLOAT_EQ(c.value, display->getLastDrawnValue());
    }
}

// Exactly zero shows the picture, while -0.5 shows the digits 00. The picture is cropped: its
// pixel (6, 2) lands on the display's corner (10, 5), and 24 x 20 pixels from there reach (33,
// 24).
TEST_F(OutputDisplayTest, ZeroShowsTheStereoImageOver24By20Pixels) {
    drawWith(0.0f);
    EXPECT_EQ(rgb(6, 2, 200), pixel(10, 5));
    EXPECT_EQ(rgb(6 + 23, 2 + 19, 200), pixel(33, 24));
    EXPECT_EQ(0u, pixel(34, 5));
    EXPECT_EQ(0u, pixel(10, 25));
    EXPECT_EQ(0.0f, display->getLastDrawnValue());
}

} // namespace
