// Buttons, knobs, faders and switches under a scripted mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "gui/CenteringRocker.h"
#include "gui/DrawSurface.h"
#include "gui/FilmstripKnob.h"
#include "gui/FilmstripSlider.h"
#include "gui/HorizontalFader.h"
#include "gui/HorizontalStepSwitch.h"
#include "gui/MomentaryButton.h"
#include "gui/OverlayStepSwitch.h"
#include "gui/PanelBitmap.h"
#include "gui/RotaryKnob.h"
#include "gui/ToggleButton.h"
#include "gui/TrackingToggle.h"
#include "gui/VerticalFader.h"

namespace {

// A listener that also brings the screen up to date, as an editor does, so
// the control's last drawn value follows each notification.
class DrawingListener : public RecordingListener {
  public:
    void valueChanged(DrawSurface* surface, GuiControl* control) override {
        RecordingListener::valueChanged(surface, control);
        control->draw(surface);
    }
};

// Gives each test a 120 x 100 window and four pictures whose colours tell which picture, and for
// the last two which row, a window pixel came from. Controls that compare against their last drawn
// value get the drawing listener; the others get the one that only records.
class ControlTest : public ::testing::Test, public GuiFixture {
  protected:
    void SetUp() override {
        backend.addResource(1, makeBmp(7, 7, [](int, int) { return rgb(200, 0, 0); }));
        backend.addResource(2, makeBmp(8, 16, [](int, int) { return rgb(0, 200, 0); }));
        // Four frames of 11 rows with blue equal to the row, so frame n starts at blue 11 x n.
        backend.addResource(3, makeBmp(13, 44, [](int, int y) { return rgb(0, 0, y); }));
        // Two button states of 36 rows; the lower one starts at grey 36.
        backend.addResource(4, makeBmp(36, 72, [](int, int y) { return rgb(y, y, y); }));
        openFrame(120, 100);
        knobHandle = new PanelBitmap(1);
        faderHandle = new PanelBitmap(2);
        strip = new PanelBitmap(3);
        buttonBitmap = new PanelBitmap(4);
    }
    void TearDown() override {
        // The frame deletes its controls, which use the bitmaps, so it goes before they are
        // released.
        delete frame;
        frame = nullptr;
        for (PanelBitmap* b : {knobHandle, faderHandle, strip, buttonBitmap})
            b->release();
    }
    // The frame owns the control from here on. The returned pointer is borrowed and good until the
    // frame is deleted, unless the control is taken out again with removeView.
    template <typename Control> Control* add(Control* control) {
        frame->addView(control);
        return control;
    }

    RecordingListener listener;
    DrawingListener drawing;
    PanelBitmap* knobHandle = nullptr;
    PanelBitmap* faderHandle = nullptr;
    PanelBitmap* strip = nullptr;
    PanelBitmap* buttonBitmap = nullptr;
};

// The value runs clockwise over 270 degrees, from 0 at 225 degrees to 1 at 315 degrees, or (225 -
// angle) / 270. Three o'clock is angle 0 and gives 225 / 270 = 5/6; nine o'clock is 180 and gives
// 45 / 270 = 1/6. In the quarter below, the value goes to the nearer end. The centre has no angle
// and must give the middle value.
TEST_F(ControlTest, KnobValueFollowsThePointersAngleWithDeadZoneBelow) {
    // 22 x 22 with a 7 x 7 handle: inset 3, radius 8, centre (11, 11).
    auto* knob = add(new RotaryKnob(ViewRect(10, 10, 32, 32), &listener, 0, nullptr, knobHandle,
                                    ViewPoint(0, 0)));
    ASSERT_EQ(3, knob->inset());
    struct Case {
        const char* where;
        int32_t x, y;
        float expected;
    } cases[] = {
        {"straight up", 11, 0, 0.5f},
        {"on the 225 degree line", 3, 19, 0.0f},
        {"on the 315 degree line", 19, 19, 1.0f},
        {"just left of down", 10, 21, 0.0f},
        {"just right of down", 12, 21, 1.0f},
        {"three o'clock", 21, 11, 5.0f / 6.0f},
        {"nine o'clock", 1, 11, 1.0f / 6.0f},
        {"on the centre", 11, 11, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The cases are relative to the knob, which stands at (10, 10), so a knob that left out
        // its own origin would fail here.
        const ViewPoint at(10 + c.x, 10 + c.y);
        press(at, {{1, at.x, at.y}});
        EXPECT_NEAR(c.expected, knob->getValue(), 1e-5);
    }
}

// The pointer goes from straight up through three o'clock to the 315 degree line. With the range
// -10 to 10, straight up is the middle, 0, and the last point is the maximum, 10.
TEST_F(ControlTest, KnobWithRangeClampsAndTracksUntilRelease) {
    auto* knob = add(
        new RotaryKnob(ViewRect(0, 0, 22, 22), &listener, 7, nullptr, knobHandle, ViewPoint(0, 0)));
    knob->setMin(-10.0f);
    knob->setMax(10.0f);
    press(ViewPoint(11, 0), {{1, 11, 0}, {1, 21, 11}, {1, 19, 19}});
    EXPECT_FLOAT_EQ(10.0f, knob->getValue());
    // Each of the three points changes the value and must be heard; the exact number of calls is
    // left open.
    ASSERT_GE(listener.heard.size(), 3u);
    EXPECT_NEAR(0.0f, listener.heard.front().value, 1e-5);
    EXPECT_EQ(7, listener.heard.front().tag);
}

// The point lies 8 from the centre (11, 11). At value 0 both offsets are 8 x 0.707 = 5.66, giving
// (5.34, 16.66), cut to (5, 16). Straight up the point may come out at x 10 or 11, hence the
// tolerance of one on x.
TEST_F(ControlTest, KnobHandleIsDrawnOnThreeQuartersOfACircle) {
    auto* knob = add(
        new RotaryKnob(ViewRect(0, 0, 22, 22), &listener, 0, nullptr, knobHandle, ViewPoint(0, 0)));
    struct Case {
        float value;
        int32_t x, y; // the handle point, relative to the rect
    } cases[] = {{0.0f, 5, 16}, {0.5f, 10, 3}, {1.0f, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value);
        ViewPoint point;
        knob->valueToPoint(&point);
        EXPECT_NEAR(c.x, point.x, 1);
        EXPECT_EQ(c.y, point.y);
        // And the handle lands there: its top-left is the point minus the inset.
        frame->drawView(knob);
        // The handle is 7 wide, so 3 back from the point is its corner and 3 forward again its
        // middle pixel, which is the point itself.
        EXPECT_EQ(rgb(200, 0, 0), windowPixel(point.x - 3 + 3, point.y - 3 + 3));
    }
}

// An alt click goes to the default wherever it lands: the click at y 5 in the step switch would
// otherwise choose the third state, but gives 0. A control that already has its default value
// tells nobody.
TEST_F(ControlTest, AltClickResetsToDefaultAndNotifiesOnlyOnChange) {
    auto* knob = add(
        new RotaryKnob(ViewRect(0, 0, 22, 22), &listener, 1, nullptr, knobHandle, ViewPoint(0, 0)));
    auto* fader = add(new VerticalFader(ViewRect(30, 0, 38, 61), &listener, 2, 0, 45, faderHandle,
                                        nullptr, ViewPoint(0, 0), 64));
    fader->setDefaultValue(0.75f);
    auto* steps = add(new VerticalStepSwitch(ViewRect(50, 0, 63, 11), &listener, 3, 4, 11, 4, strip,
                                             ViewPoint(0, 0)));
    struct Case {
        GuiControl* control;
        ViewPoint at;
        float before;
        float drawnBefore;
        float expected;
        size_t notifications;
    } cases[] = {
        {knob, {11, 11}, 0.9f, 0.9f, 0.5f, 1},   {knob, {11, 11}, 0.5f, 0.5f, 0.5f, 0},
        {fader, {34, 50}, 0.1f, 0.1f, 0.75f, 1}, {steps, {55, 5}, 1.0f, 1.0f, 0.0f, 1},
        {steps, {55, 5}, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->tag());
        listener.heard.clear();
        c.control->setValue(c.before);
        // Value and last drawn value are set alike, as if the control had just been drawn, so only
        // the reset can count as a change.
        c.control->setLastDrawnValue(c.drawnBefore);
        // The second step keeps the plain button down at (0, 0): the reset ends the gesture, and
        // this movement must not start a drag.
        press(c.at, {{kMouseLeftAlt, c.at.x, c.at.y}, {1, 0, 0}});
        EXPECT_FLOAT_EQ(c.expected, c.control->getValue());
        EXPECT_EQ(c.notifications, listener.heard.size());
    }
}

// A vertical fader whose value is (45 - top) / 45, where top is the handle's upper row. The travel
// of 45 is the rect's 61 rows less the handle's 16.
class FaderTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The panel's geometry: 8 x 61, handle 8 x 16, travel 45, value 1 at the top.
        fader = add(new VerticalFader(ViewRect(0, 0, 8, 61), &listener, 5, 0, 45, faderHandle,
                                      nullptr, ViewPoint(0, 0), 64));
        fader->setTransparentHandle(false);
        frame->drawView(fader);
        // Value 0 puts the handle on rows 45 to 60, which the presses at y 50 in the drag test
        // rely on.
        ASSERT_EQ(45, fader->handlePosition());
    }
    VerticalFader* fader = nullptr;
};

// A press at y 50 holds the handle 5 rows below its top, and that offset is kept: pointer 28 means
// top 23, so 22/45. With shift, movement counts a tenth: 45 rows up give 0.1, not 1. Pressing
// shift in mid-drag starts the fine movement from the value reached, here 22/45, and the remaining
// 23 rows add 23/450. Releasing it returns to the plain value for the pointer's place. In the
// steps 1 is the left button, 9 the same with shift, and 4 the right button.
TEST_F(FaderTest, DragFollowsTheHandleWithShiftFineModeAndClamping) {
    struct Case {
        const char* what;
        std::vector<MouseStep> steps;
        float expected;
    } cases[] = {
        {"full travel up", {{1, 4, 50}, {1, 4, 5}}, 1.0f},
        {"half way", {{1, 4, 50}, {1, 4, 28}}, 1.0f - 23.0f / 45.0f},
        {"beyond the top clamps", {{1, 4, 50}, {1, 4, -80}}, 1.0f},
        {"below the bottom clamps", {{1, 4, 50}, {1, 4, 200}}, 0.0f},
        {"shift held from the press", {{9, 4, 50}, {9, 4, 5}}, 0.1f},
        {"shift pressed half way",
         {{1, 4, 50}, {1, 4, 28}, {9, 4, 28}, {9, 4, 5}},
         (1.0f - 23.0f / 45.0f) + (23.0f / 45.0f) * 0.1f},
        {"shift released jumps back under the pointer", {{9, 4, 50}, {9, 4, 5}, {1, 4, 5}}, 1.0f},
        {"shift pressed again starts from the current value",
         {{1, 4, 50}, {9, 4, 50}, {9, 4, 28}, {1, 4, 28}, {9, 4, 28}, {9, 4, 5}},
         (22.0f / 45.0f) + (23.0f / 45.0f) * 0.1f},
        {"right button does not drag", {{4, 4, 50}, {4, 4, 5}}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with the handle drawn at the bottom again, so that its press lands on
        // it.
        fader->setValue(0.0f);
        frame->drawView(fader);
        press(ViewPoint(c.steps[0].x, c.steps[0].y), c.steps);
        EXPECT_NEAR(c.expected, fader->getValue(), 1e-5);
    }
}

TEST_F(FaderTest, PressOnTheTrackOutsideTheHandleDoesNothing) {
    fader->setValue(0.0f);
    // At value 0 the handle begins at row 45, so 44 is the last row of track above it.
    for (int32_t y : {0, 20, 44}) {
        SCOPED_TRACE(y);
        press(ViewPoint(4, y), {{1, 4, y}, {1, 4, 0}});
        EXPECT_EQ(0.0f, fader->getValue());
        EXPECT_TRUE(listener.heard.empty());
    }
}

TEST_F(FaderTest, HandleIsDrawnAtTheValuesPosition) {
    for (float value : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(value);
        fader->setValue(value);
        frame->drawView(fader);
        // The position is cut to whole pixels: 0.5 gives 22.5 and the handle stands at 22.
        const int32_t top = static_cast<int32_t>((1.0f - value) * 45.0f);
        EXPECT_EQ(top, fader->handlePosition());
        EXPECT_EQ(rgb(0, 200, 0), windowPixel(0, top));
        EXPECT_EQ(rgb(0, 200, 0), windowPixel(7, top + 15));
        // Looks just below the handle, or just above it when the handle reaches the bottom: for
        // value 0, 45 + 16 = 61 is outside the rect, so row 44 is read.
        EXPECT_EQ(0u, windowPixel(3, top + 16 < 61 ? top + 16 : top - 1)) << "black background";
    }
}

// Here value 0 is at the left, so the handle starts at 0, where the vertical one starts at the far
// end of its travel. Moving from x 2 to x 47 is the full travel of 45.
TEST_F(ControlTest, HorizontalFaderDragsAlongX) {
    auto* fader = add(new HorizontalFader(ViewRect(0, 0, 61, 8), &listener, 0, 0, 45, faderHandle,
                                          nullptr, ViewPoint(0, 0), 8));
    fader->setValue(0.0f);
    frame->drawView(fader);
    ASSERT_EQ(0, fader->handlePosition());
    press(ViewPoint(2, 3), {{1, 2, 3}, {1, 47, 3}});
    EXPECT_FLOAT_EQ(1.0f, fader->getValue());
}

// Entering the rect gives 1 and leaving it gives 0 while the button is held; release adds a 0 of
// its own. The second gesture therefore ends in two zeros, one for leaving and one for the release
// outside. The listener must draw, because the button's last drawn value has to follow each
// report.
TEST_F(ControlTest, MomentaryButtonReportsHeldInsideAndAlwaysAFinalZero) {
    auto* button = add(new MomentaryButton(ViewRect(10, 10, 45, 45), &drawing, 74, 36, buttonBitmap,
                                           ViewPoint(0, 0)));
    frame->drawView(button);
    press(ViewPoint(20, 20), {{1, 20, 20}, {1, 80, 80}, {1, 30, 30}});
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}), drawing.values());
    drawing.heard.clear();
    press(ViewPoint(20, 20), {{1, 20, 20}, {1, 80, 80}});
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.0f}), drawing.values())
        << "the final zero comes even when the last tracked value was zero";
    drawing.heard.clear();
    // Button state 0 means that the mouse is already up at the first look; the press must still be
    // reported before its zero.
    press(ViewPoint(20, 20), {{0, 20, 20}});
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), drawing.values()) << "press already released";
}

// The draw brings 3.0 down to 1 and shows the lower state, whose first row is grey 36.
TEST_F(ControlTest, MomentaryButtonDrawsPressedStateBelow) {
    auto* button = add(new MomentaryButton(ViewRect(0, 0, 35, 35), &listener, 0, 36, buttonBitmap,
                                           ViewPoint(0, 0)));
    button->setValue(3.0f);
    frame->drawView(button);
    EXPECT_EQ(1.0f, button->getValue()) << "clamped into 0..1";
    EXPECT_EQ(rgb(36, 36, 36), windowPixel(0, 0));
}

// The three presses build on each other: 0 becomes 1, the release outside leaves it at 1, and the
// last one returns it to 0.
TEST_F(ControlTest, TrackingToggleKeepsTheValueReachedAtRelease) {
    auto* toggle = add(
        new TrackingToggle(ViewRect(0, 0, 35, 35), &drawing, 0, 36, buttonBitmap, ViewPoint(0, 0)));
    press(ViewPoint(5, 5), {{1, 5, 5}});
    EXPECT_EQ(1.0f, toggle->getValue());
    press(ViewPoint(5, 5), {{1, 5, 5}, {1, 90, 90}});
    EXPECT_EQ(1.0f, toggle->getValue()) << "released outside: unchanged";
    press(ViewPoint(5, 5), {{1, 5, 5}});
    EXPECT_EQ(0.0f, toggle->getValue());
}

TEST_F(ControlTest, ToggleButtonFlipsOnTruncatedValue) {
    auto* toggle = add(new ToggleButton(ViewRect(0, 0, 36, 36), &listener, 0, buttonBitmap));
    struct Case {
        float before, after;
    } cases[] = {{0.0f, 1.0f}, {0.4f, 1.0f}, {1.0f, 0.0f}, {2.5f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        toggle->setValue(c.before);
        press(ViewPoint(1, 1), {{4, 1, 1}});
        EXPECT_EQ(c.after, toggle->getValue());
        // The listener here does not draw, so this value shows that the toggle has drawn itself.
        EXPECT_EQ(c.after, toggle->getLastDrawnValue()) << "drawn at once";
    }
}

// The left half gives -1, the right half 1 and a point outside 0. Release then sends one more 0,
// so the last two reports are alike.
TEST_F(ControlTest, CenteringRockerGivesMinusOnePlusOneThenZero) {
    auto* rocker = add(new CenteringRocker(ViewRect(0, 0, 20, 10), &drawing, 0, 10, buttonBitmap,
                                           ViewPoint(0, 0)));
    frame->drawView(rocker);
    press(ViewPoint(2, 5), {{1, 2, 5}, {1, 18, 5}, {1, 50, 50}});
    EXPECT_EQ((std::vector<float>{-1.0f, 1.0f, 0.0f, 0.0f}), drawing.values());
    EXPECT_EQ(0.0f, rocker->getValue());
}

// The height of 11 in four bands puts the edges at 2.75, 5.5 and 8.25, cut to 2, 5 and 8, and a
// row on an edge belongs to the next state. State n has value n/3 and shows the frame that starts
// at blue 11 x n.
TEST_F(ControlTest, StepSwitchBandsAndStates) {
    auto* steps = add(new VerticalStepSwitch(ViewRect(0, 0, 13, 11), &listener, 0, 4, 11, 4, strip,
                                             ViewPoint(0, 0)));
    struct Case {
        int32_t y;
        float value;
        int32_t state;
    } cases[] = {{0, 0.0f, 0},     {1, 0.0f, 0},     {2, 1 / 3.0f, 1}, {4, 1 / 3.0f, 1},
                 {5, 2 / 3.0f, 2}, {7, 2 / 3.0f, 2}, {8, 1.0f, 3},     {10, 1.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        press(ViewPoint(5, c.y), {{1, 5, c.y}});
        EXPECT_FLOAT_EQ(c.value, steps->getValue());
        EXPECT_EQ(c.state, steps->stateIndex());
        frame->drawView(steps);
        EXPECT_EQ(rgb(0, 0, 11 * c.state), windowPixel(0, 0));
    }
}

// Unlike the vertical switch, a column on an edge still belongs to the band before it: x 3 gives 0
// and only x 4 gives 1/3.
TEST_F(ControlTest, HorizontalStepSwitchIncludesTheBandEdge) {
    // Bitmap width 13 in 4 bands: edges at 3, 6, 9.
    auto* steps = add(new HorizontalStepSwitch(ViewRect(0, 0, 13, 11), &listener, 0, 4, 11, 4,
                                               strip, ViewPoint(0, 0)));
    struct Case {
        int32_t x;
        float value;
    } cases[] = {{0, 0.0f}, {3, 0.0f}, {4, 1 / 3.0f}, {6, 1 / 3.0f}, {9, 2 / 3.0f}, {10, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        press(ViewPoint(c.x, 5), {{1, c.x, 5}});
        EXPECT_FLOAT_EQ(c.value, steps->getValue());
    }
}

TEST_F(ControlTest, OverlaySwitchDrawsItsStateKeyedOverThePanel) {
    backend.addResource(5, makeBmp(120, 100, [](int x, int y) { return rgb(x, y, 77); }));
    // Two states of four rows, told apart by blue 30 and 31. The white column is the one that the
    // draw must leave out.
    backend.addResource(6, makeBmp(4, 8, [](int x, int y) {
                            return x == 0 ? rgb(255, 255, 255) : rgb(10, 20, 30 + y / 4);
                        }));
    PanelBitmap* panel = new PanelBitmap(5);
    PanelBitmap* light = new PanelBitmap(6);
    auto* overlay = add(new OverlayStepSwitch(ViewRect(20, 30, 24, 34), &listener, 0, 4, 4, 2,
                                              light, ViewPoint(0, 0), panel));
    overlay->setAcceptsMouse(false);
    overlay->setValue(1.0f);
    frame->drawView(overlay);
    // The panel picture names its coordinates, so this also shows that the background is taken
    // from the overlay's own place and not from the picture's corner.
    EXPECT_EQ(rgb(20, 31, 77), windowPixel(20, 31)) << "transparent column shows the panel";
    EXPECT_EQ(rgb(10, 20, 31), windowPixel(21, 31)) << "state 1";
    press(ViewPoint(21, 31), {{1, 21, 31}});
    EXPECT_TRUE(listener.heard.empty()) << "mouse switched off";
    panel->release();
    light->release();
}

TEST_F(ControlTest, FilmstripsPickTheirFrames) {
    auto* knob =
        add(new FilmstripKnob(ViewRect(0, 0, 13, 11), &listener, 0, 4, 11, strip, ViewPoint(0, 0)));
    auto* slider = add(new FilmstripSlider(ViewRect(0, 0, 13, 11), &listener, 0, 11, 4, strip,
                                           ViewPoint(0, 0), 1, false, true));
    // The knob takes value x 3 and drops the fraction, so its last frame comes only at 1: 0.99
    // gives 2.97 and frame 2. The slider divides the range into four equal parts: 0.3 gives 1.2
    // and frame 1, and 1.0 would give 4 but is held at 3. Both hold -1 at frame 0.
    struct Case {
        float value;
        int32_t knobFrame, sliderFrame;
    } cases[] = {{-1.0f, 0, 0}, {0.0f, 0, 0},  {0.3f, 0, 1}, {0.34f, 1, 1},
                 {0.5f, 1, 2},  {0.99f, 2, 3}, {1.0f, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value);
        slider->setValue(c.value);
        EXPECT_EQ(c.knobFrame, knob->frameIndex());
        EXPECT_EQ(c.sliderFrame, slider->frameIndex());
    }
    slider->setValue(0.5f);
    frame->drawView(slider);
    EXPECT_EQ(rgb(0, 0, 22), windowPixel(0, 0)) << "the offscreen path copies frame 2";
    // Away from the panel's origin both paths show the same frame.
    for (bool offscreen : {true, false}) {
        SCOPED_TRACE(offscreen);
        // 0.75 x 4 = 3 picks the last frame, blue 33 to 43, so its first and last pixels show that
        // the whole frame was copied. The last argument chooses between the two ways of drawing.
        auto* placed = add(new FilmstripSlider(ViewRect(60, 40, 73, 51), &listener, 0, 11, 4, strip,
                                               ViewPoint(0, 0), 1, false, offscreen));
        placed->setValue(0.75f);
        frame->drawView(placed);
        EXPECT_EQ(rgb(0, 0, 33), windowPixel(60, 40));
        EXPECT_EQ(rgb(0, 0, 43), windowPixel(72, 50));
        // After removeView the test owns the slider again and must delete it; otherwise it would
        // stay in the frame for the next round.
        frame->removeView(placed);
        delete placed;
    }
    // The point on the right edge, x 13, still hits the control and gives the maximum. The knob
    // has the same rect, but the slider was added later and receives the press.
    press(ViewPoint(13, 5), {{1, 13, 5}});
    EXPECT_FLOAT_EQ(1.0f, slider->getValue());
}

} // namespace
