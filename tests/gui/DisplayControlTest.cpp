// The display controls: filmstrip frames, the animation strip's stepping and
// clicks, the level meter's split and fall-back, the digit display and the
// splash picture as the frame's modal view.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/AnimationStrip.h"
#include "gui/DigitDisplay.h"
#include "gui/DrawSurface.h"
#include "gui/FilmstripView.h"
#include "gui/LevelMeter.h"
#include "gui/PanelBitmap.h"
#include "gui/SplashOverlay.h"

namespace {

// Gives each test a frame of 120 x 100 and pictures whose colours tell the row, the column or the
// digit, so that one window pixel shows which part of a picture was copied.
class DisplayControlTest : public ::testing::Test, public GuiFixture {
  protected:
    void SetUp() override {
        // Five frames of 4 rows; row y is blue y.
        backend.addResource(1, makeBmp(4, 20, [](int, int y) { return rgb(0, 0, y); }));
        // Meter pictures: red 200 on, 50 off; green is the row, blue the column.
        backend.addResource(2, makeBmp(10, 20, [](int x, int y) { return rgb(200, y, x); }));
        backend.addResource(3, makeBmp(10, 20, [](int x, int y) { return rgb(50, y, x); }));
        // Digits 0 to 9, five rows each, green 20 x digit.
        backend.addResource(4, makeBmp(3, 50, [](int, int y) { return rgb(0, (y / 5) * 20, 0); }));
        // Two flat greys, 90 for the splash picture and 7 for the panel, tell which of the two
        // lies on top.
        backend.addResource(5, makeBmp(40, 40, [](int, int) { return rgb(90, 90, 90); }));
        backend.addResource(6, makeBmp(120, 100, [](int, int) { return rgb(7, 7, 7); }));
        openFrame(120, 100);
        strip = new PanelBitmap(1);
        meterOn = new PanelBitmap(2);
        meterOff = new PanelBitmap(3);
        digits = new PanelBitmap(4);
        splash = new PanelBitmap(5);
        panel = new PanelBitmap(6);
    }
    void TearDown() override {
        delete frame;
        frame = nullptr;
        for (PanelBitmap* b : {strip, meterOn, meterOff, digits, splash, panel})
            b->release();
        // With the frame and the bitmaps gone the backend must hold nothing more, so every test
        // also fails if one of its controls leaves an object behind.
        EXPECT_EQ(0, backend.liveObjects());
    }
    template <typename Control> Control* add(Control* control) {
        frame->addView(control);
        return control;
    }

    RecordingListener listener;
    PanelBitmap* strip = nullptr;
    PanelBitmap* meterOn = nullptr;
    PanelBitmap* meterOff = nullptr;
    PanelBitmap* digits = nullptr;
    PanelBitmap* splash = nullptr;
    PanelBitmap* panel = nullptr;
};

// The frame is value x 4 rounded, with halves going up: 0.125 gives 0.5 and frame 1, 0.874 gives
// 3.496 and frame 3. Drawing writes a value above the maximum back as 1, but keeps one below the
// minimum as it is and just shows frame 0.
TEST_F(DisplayControlTest, FilmstripViewShowsTheNearestFrame) {
    auto* view = add(
        new FilmstripView(ViewRect(30, 40, 34, 44), &listener, 0, 5, 4, strip, ViewPoint(0, 0)));
    struct Case {
        float value;
        int32_t frameShown;
        float stored;
    } cases[] = {
        {-0.5f, 0, -0.5f}, {0.0f, 0, 0.0f},     {0.1f, 0, 0.1f}, {0.125f, 1, 0.125f},
        {0.5f, 2, 0.5f},   {0.874f, 3, 0.874f}, {1.0f, 4, 1.0f}, {1.5f, 4, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        view->setValue(c.value);
        frame->drawView(view);
        // Frame n covers rows 4n to 4n + 3, so the corners of the view have blue 4n and 4n + 3.
        EXPECT_EQ(rgb(0, 0, 4 * c.frameShown), windowPixel(30, 40));
        EXPECT_EQ(rgb(0, 0, 4 * c.frameShown + 3), windowPixel(33, 43));
        EXPECT_EQ(c.stored, view->getValue());
        EXPECT_EQ(c.stored, view->getLastDrawnValue());
    }
}

// The value is the frame's first row in the strip, not its number, so it moves by 4 and wraps
// between 16 and 0. Stepping needs no frame or window, so the strip stands alone here.
TEST_F(DisplayControlTest, AnimationStripStepsThroughEveryFrameBothWays) {
    AnimationStrip animation(ViewRect(0, 0, 4, 4), &listener, 0, 5, 4, strip, ViewPoint(0, 0));
    std::vector<float> forward;
    for (int i = 0; i < 6; ++i) {
        animation.nextFrame();
        forward.push_back(animation.getValue());
    }
    EXPECT_EQ((std::vector<float>{4, 8, 12, 16, 0, 4}), forward);
    animation.setValue(0.0f);
    std::vector<float> backward;
    for (int i = 0; i < 6; ++i) {
        animation.previousFrame();
        backward.push_back(animation.getValue());
    }
    EXPECT_EQ((std::vector<float>{16, 12, 8, 4, 0, 16}), backward);
}

// The strip draws only between a click that starts it and the click that stops it, and only the
// start is reported.
TEST_F(DisplayControlTest, AnimationStripClicksStartAndStopAndDrawOnlyWhileRunning) {
    auto* animation = add(
        new AnimationStrip(ViewRect(10, 10, 14, 14), &listener, 3, 5, 4, strip, ViewPoint(0, 0)));
    backend.deliverPaint(frame->systemWindow());
    // Row 13 is the frame's last row and has blue 3 in the first frame. Row 10 would be blue 0
    // there, the same as a window without a drawing.
    EXPECT_EQ(0u, windowPixel(10, 13)) << "stopped: nothing drawn";

    press(ViewPoint(11, 11), {{kMouseLeft, 11, 11}});
    EXPECT_TRUE(animation->isRunning());
    ASSERT_EQ(1u, listener.heard.size());
    EXPECT_EQ(0.0f, listener.heard[0].value);
    animation->nextFrame();
    animation->nextFrame();
    frame->idleRefresh();
    // Two steps move the value to 8; the last row of that frame is 8 + 3 = 11.
    EXPECT_EQ(rgb(0, 0, 11), windowPixel(10, 13)) << "the owner's steps are drawn";

    press(ViewPoint(11, 11), {{kMouseLeft, 11, 11}});
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(rgb(0, 0, 3), windowPixel(10, 13)) << "stopping shows the first frame";
    EXPECT_EQ(1u, listener.heard.size()) << "stopping tells nobody";
    // The step changes the value, but a stopped strip leaves the window as it was.
    animation->nextFrame();
    frame->drawView(animation);
    EXPECT_EQ(rgb(0, 0, 3), windowPixel(10, 13)) << "stopped again: no drawing";
}

// The vertical meter fills from the bottom and the horizontal one from the left, both in ten
// steps. The number of lit steps is rounded: 0.54 gives 5 and 0.56 gives 6. A step is 2 rows or 1
// column, so 0.56 lights 12 of 20 rows and leaves 8 dark.
TEST_F(DisplayControlTest, LevelMeterSplitsIntoOnAndOffParts) {
    auto* vertical = add(new LevelMeter(ViewRect(0, 0, 10, 20), meterOn, meterOff, 10, 0));
    auto* horizontal =
        add(new LevelMeter(ViewRect(20, 0, 30, 20), meterOn, meterOff, 10, kMeterHorizontal));
    struct Case {
        float value;
        int32_t verticalSplit;   // rows of the off part from the top
        int32_t horizontalSplit; // columns of the on part from the left
    } cases[] = {{0.0f, 20, 0}, {0.5f, 10, 5}, {0.54f, 10, 5},
                 {0.56f, 8, 6}, {1.0f, 0, 10}, {1.7f, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (LevelMeter* meter : {vertical, horizontal}) {
            meter->setValue(c.value);
            meter->setLastDrawnValue(-1.0f); // no fall-back limit here
            frame->drawView(meter);
        }
        EXPECT_EQ(ViewRect(0, 0, 10, c.verticalSplit), vertical->offRect());
        EXPECT_EQ(ViewRect(0, c.verticalSplit, 10, 20), vertical->onRect());
        // At either end of the range one part is empty and has no pixel to look at, hence the
        // conditions here and below.
        if (c.verticalSplit > 0) {
            EXPECT_EQ(rgb(50, 0, 0), windowPixel(0, 0));
        }
        if (c.verticalSplit < 20) {
            // Each part is copied from the same place in its picture as it has in the meter. A
            // part copied from the picture's top would not have green 19 here.
            EXPECT_EQ(rgb(200, 19, 9), windowPixel(9, 19)) << "the on part from the same rows";
        }
        EXPECT_EQ(ViewRect(20, 0, 20 + c.horizontalSplit, 20), horizontal->onRect());
        EXPECT_EQ(ViewRect(20 + c.horizontalSplit, 0, 30, 20), horizontal->offRect());
        if (c.horizontalSplit > 0) {
            EXPECT_EQ(rgb(200, 0, 0), windowPixel(20, 0));
        }
        if (c.horizontalSplit < 10) {
            EXPECT_EQ(rgb(50, 3, 9), windowPixel(29, 3)) << "the off part from the same columns";
        }
    }
    EXPECT_EQ(1.0f, vertical->getValue()) << "clamped to the maximum by the draw";
}

// A draw lowers the level by at most 0.1 from the one last drawn and writes the result back as the
// value. The loop must therefore ask for 0 each time: 1.0 becomes 0.9, 0.8, 0.7.
TEST_F(DisplayControlTest, LevelMeterFallsBackAtMostTheFallbackPerDraw) {
    auto* meter = add(new LevelMeter(ViewRect(0, 0, 10, 20), meterOn, meterOff, 10, 0));
    meter->setFallback(0.1f);
    meter->setValue(1.0f);
    frame->drawView(meter);
    std::vector<float> drawn;
    for (int i = 0; i < 3; ++i) {
        meter->setValue(0.0f);
        frame->drawView(meter);
        drawn.push_back(meter->getValue());
    }
    ASSERT_EQ(3u, drawn.size());
    EXPECT_NEAR(0.9f, drawn[0], 1e-6);
    EXPECT_NEAR(0.8f, drawn[1], 1e-6);
    EXPECT_NEAR(0.7f, drawn[2], 1e-6);
    frame->drawView(meter);
    EXPECT_NEAR(0.7f, meter->getValue(), 1e-6) << "without a new value it stays";
    meter->setValue(0.95f);
    frame->drawView(meter);
    EXPECT_EQ(0.95f, meter->getValue()) << "a rise is shown at once";
    // From 0.95 ten draws are enough to reach the bottom, and the other ten show that it stays
    // there although -3 is asked for.
    for (int i = 0; i < 20; ++i) {
        meter->setValue(-3.0f);
        frame->drawView(meter);
    }
    EXPECT_EQ(0.0f, meter->getValue()) << "falls no lower than the minimum";

    // Without an on picture nothing is drawn at all.
    auto* blind = add(new LevelMeter(ViewRect(40, 0, 50, 20), nullptr, meterOff, 10, 0));
    blind->setValue(0.5f);
    frame->drawView(blind);
    EXPECT_EQ(0u, windowPixel(40, 0));
}

TEST_F(DisplayControlTest, DigitDisplayShowsTheWholeValueMostSignificantFirst) {
    // The third digit sits one row lower than the others, which shows that each digit uses its own
    // x and y.
    const int32_t xs[] = {0, 4, 8};
    const int32_t ys[] = {60, 60, 61};
    auto* display =
        add(new DigitDisplay(ViewRect(0, 60, 11, 66), &listener, 0, 0, 3, xs, ys, 3, 5, digits));
    // Three digits set the maximum to 999, and the draw keeps the value within it.
    EXPECT_EQ(999.0f, display->getMax());
    // The fraction is dropped, not rounded: 42.9 shows 042. Values beyond the range show 999 or
    // 000.
    struct Case {
        float value;
        int32_t shown[3];
    } cases[] = {
        {42.9f, {0, 4, 2}}, {1500.0f, {9, 9, 9}}, {999.0f, {9, 9, 9}},
        {7.0f, {0, 0, 7}},  {-5.0f, {0, 0, 0}},   {305.0f, {3, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        display->setValue(c.value);
        frame->drawView(display);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rgb(0, 20 * c.shown[i], 0), windowPixel(xs[i], ys[i]));
            // The last pixel of the 3 x 5 digit, so a digit cut short or taken from the next one's
            // rows fails.
            EXPECT_EQ(rgb(0, 20 * c.shown[i], 0), windowPixel(xs[i] + 2, ys[i] + 4));
        }
    }
    display->setValue(500.0f);
    EXPECT_NEAR(500.0f / 999.0f, display->normalizedValue(), 1e-6);
    // No draw comes between, so the limit to 1 must come from normalizedValue() or setValue() and
    // not from drawing.
    display->setValue(5000.0f);
    EXPECT_EQ(1.0f, display->normalizedValue());
}

TEST_F(DisplayControlTest, DigitDisplayLimitsItsDigitsAndSurvivesASmallMaximum) {
    const int32_t xs[9] = {};
    const int32_t ys[9] = {};
    DigitDisplay wide(ViewRect(0, 0, 10, 10), nullptr, 0, 1234567, 9, xs, ys, 3, 5, digits);
    // Nine digits are asked for and seven are kept. A float holds every whole number up to
    // 16777216 exactly, so 9999999 and the digits of 1234567 come out unrounded.
    EXPECT_EQ(7, wide.digitCount());
    EXPECT_EQ(9999999.0f, wide.getMax());
    int32_t shown[kMaxDigits];
    wide.shownDigits(shown);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}), std::vector<int32_t>(shown, shown + 7));

    DigitDisplay small(ViewRect(0, 0, 10, 10), nullptr, 0, 3, 2, xs, ys, 3, 5, digits);
    small.setMax(5.0f); // no leading divisor is left
    small.shownDigits(shown);
    // Both digits read 0 here, not the value 3.
    EXPECT_EQ(0, shown[0]);
    EXPECT_EQ(0, shown[1]);
}

// The overlay's small rect and its picture lie apart, so a click can hit only one of them. The
// first paint puts the panel on the window before any test clicks.
class SplashTest : public DisplayControlTest {
  protected:
    void SetUp() override {
        DisplayControlTest::SetUp();
        frame->setBackground(panel);
        overlay = add(new SplashOverlay(ViewRect(100, 0, 110, 10), &listener, 8, splash,
                                        ViewRect(20, 20, 60, 60), ViewPoint(0, 0)));
        backend.deliverPaint(frame->systemWindow());
    }
    // A failed ASSERT here ends only this helper; the test that called it runs on.
    void show() {
        press(ViewPoint(105, 5), {{kMouseLeft, 105, 5}});
        ASSERT_EQ(overlay, frame->modalView());
    }
    SplashOverlay* overlay = nullptr;
};

// While shown, the overlay takes on the picture's rect and is the frame's modal view. Hiding must
// undo both and tell the listener.
TEST_F(SplashTest, ClickShowsThePictureModallyAndAClickOnItHidesIt) {
    show();
    EXPECT_EQ(1.0f, overlay->getValue());
    EXPECT_EQ(ViewRect(20, 20, 60, 60), overlay->rect());
    EXPECT_EQ(rgb(90, 90, 90), windowPixel(30, 30));
    EXPECT_EQ((std::vector<float>{1.0f}), listener.values());

    // This is where the first click landed, but the overlay's rect is now the picture's, and the
    // modal view keeps the mouse from all others.
    press(ViewPoint(105, 5), {{kMouseLeft, 105, 5}});
    EXPECT_EQ(1.0f, overlay->getValue()) << "a click beside the picture reaches nobody";
    EXPECT_EQ(1u, listener.heard.size());

    // The corner (60, 60) lies on the edge of the picture's rect and still counts as on it.
    press(ViewPoint(60, 60), {{kMouseLeft, 60, 60}});
    EXPECT_EQ(0.0f, overlay->getValue());
    EXPECT_EQ(nullptr, frame->modalView());
    EXPECT_EQ(ViewRect(100, 0, 110, 10), overlay->rect()) << "back to its small rect";
    EXPECT_EQ(rgb(7, 7, 7), windowPixel(30, 30)) << "the whole panel is drawn again";
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), listener.values());

    // A second round works only if the small rect and the modal view were properly given back.
    show(); // and again
    EXPECT_EQ(rgb(90, 90, 90), windowPixel(30, 30));
}

// The frame has only one modal view. When it is taken, the overlay must give up completely: value
// back to 0, rect unchanged and no report.
TEST_F(SplashTest, StaysHiddenWhenAnotherViewIsModal) {
    auto* other = add(new LevelMeter(ViewRect(0, 0, 5, 5), nullptr, nullptr, 1, 0));
    ASSERT_EQ(1, frame->setModalView(other));
    DrawSurface surface(frame, nullptr, nullptr); // a click past the modal view
    // A press through the frame would go to the modal meter, so the overlay is called directly.
    overlay->mouseDown(&surface, ViewPoint(105, 5));
    EXPECT_EQ(0.0f, overlay->getValue());
    EXPECT_EQ(ViewRect(100, 0, 110, 10), overlay->rect());
    EXPECT_EQ(other, frame->modalView());
    EXPECT_TRUE(listener.heard.empty());
    // The meter gives up its modal place before the frame is torn down.
    frame->setModalView(nullptr);
}

TEST_F(SplashTest, DestroyedWhileShownItLeavesNoModalViewBehind) {
    show();
    delete overlay; // still in the frame's array: only its pointer is left there
    EXPECT_EQ(nullptr, frame->modalView()) << "destroyed while shown";
    // Takes the dead pointer out of the frame, which would otherwise delete the overlay a second
    // time in TearDown.
    frame->removeView(overlay);
    overlay = nullptr;
    // A click where the picture stood and a refresh would both touch the deleted overlay if the
    // frame still knew it.
    press(ViewPoint(30, 30), {{kMouseLeft, 30, 30}});
    frame->idleRefresh();
}

} // namespace
