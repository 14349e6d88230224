// Opening and closing a busy panel many times gives every context, drawing
// object and window back to the backend.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/DigitDisplay.h"
#include "gui/FilmstripSlider.h"
#include "gui/LevelMeter.h"
#include "gui/PanelBitmap.h"
#include "gui/PopupSelector.h"
#include "gui/RotaryKnob.h"
#include "gui/SplashOverlay.h"
#include "gui/TextField.h"
#include "gui/ValueDisplay.h"
#include "gui/VerticalFader.h"

namespace {

// SetUp opens no frame, so a test can take its baseline counts with no panel window open;
// panelRound opens and deletes its own frame.
class LeakTest : public ::testing::Test, public GuiFixture {
  protected:
    void SetUp() override {
        backend.addResource(1, makeBmp(120, 100, [](int x, int y) { return rgb(x, y, 1); }));
        backend.addResource(2, makeBmp(7, 7, [](int x, int) {
                                return x == 0 ? rgb(255, 255, 255) : rgb(200, 0, 0);
                            }));
        backend.addResource(3, makeBmp(8, 16, [](int, int) { return rgb(0, 200, 0); }));
        backend.addResource(4, makeBmp(13, 44, [](int, int y) { return rgb(0, 0, y); }));
    }

    // One open-use-close round of a panel holding one of most controls.
    void panelRound() {
        // Each bitmap starts with one reference held by this function, which is given up after the
        // views and the frame have taken theirs.
        PanelBitmap* background = new PanelBitmap(1);
        PanelBitmap* handle = new PanelBitmap(2);
        PanelBitmap* faderHandle = new PanelBitmap(3);
        PanelBitmap* strip = new PanelBitmap(4);
        openFrame(120, 100);
        frame->setBackground(background);
        auto* knob = new RotaryKnob(ViewRect(0, 0, 22, 22), &listener, 0, background, handle,
                                    ViewPoint(0, 0));
        auto* fader = new VerticalFader(ViewRect(30, 0, 38, 61), &listener, 1, 0, 45, faderHandle,
                                        background, ViewPoint(30, 0), 64);
        auto* display = new ValueDisplay(ViewRect(40, 0, 80, 12), nullptr, kDisplayShadow);
        auto* field = new TextField(ViewRect(40, 20, 80, 32), &listener, 2, "Snare", nullptr,
                                    kDisplayFrameRaised);
        auto* selector =
            new PopupSelector(ViewRect(40, 40, 80, 52), &listener, 3, nullptr, background, 0);
        selector->insertEntry("One", -1);
        selector->insertEntry("Two", -1);
        auto* meter = new LevelMeter(ViewRect(90, 0, 100, 20), strip, strip, 10, 0);
        const int32_t xs[] = {90, 94};
        const int32_t ys[] = {30, 30};
        auto* digits =
            new DigitDisplay(ViewRect(90, 30, 100, 41), &listener, 4, 42, 2, xs, ys, 4, 4, strip);
        auto* slider = new FilmstripSlider(ViewRect(100, 50, 113, 61), &listener, 5, 11, 4, strip,
                                           ViewPoint(0, 0), 1, false, true);
        auto* splash = new SplashOverlay(ViewRect(110, 90, 119, 99), &listener, 6, background,
                                         ViewRect(10, 60, 60, 90), ViewPoint(0, 0));
        // Insertion order puts the splash last; from here the frame owns all nine views and
        // deletes them with itself.
        for (GuiView* view : std::initializer_list<GuiView*>{knob, fader, display, field, selector,
                                                             meter, digits, slider, splash})
            frame->addView(view);
        // The bitmaps now live on the references the views and the frame hold.
        for (PanelBitmap* bitmap : {background, handle, faderHandle, strip})
            bitmap->release();

        backend.deliverPaint(frame->systemWindow());
        // The knob's centre is (11, 11), so the drag goes from straight above it to straight right
        // of it, a quarter turn.
        press(ViewPoint(11, 3), {{kMouseLeft, 11, 3}, {kMouseLeft, 20, 11}});
        // The fader is dragged up 30 pixels, and the state changes to left button plus shift on
        // the way.
        press(ViewPoint(34, 50), {{kMouseLeft, 34, 50}, {kMouseLeftShift, 34, 20}});
        meter->setValue(0.6f);
        display->setValue(0.25f);
        // The two values set above have not been painted yet, which gives this refresh something
        // to draw outside a paint.
        frame->idleRefresh();
        // Set before the press, because the popup is answered from inside the click.
        backend.setPopupAnswer(1);
        press(ViewPoint(50, 45), {{kMouseLeft, 50, 45}});
        press(ViewPoint(105, 55), {{kMouseLeft, 105, 55}});
        press(ViewPoint(115, 95), {{kMouseLeft, 115, 95}}); // the splash is shown
        // Editing starts under the splash and stays open.
        frame->setFocusView(field);
        field->beginEdit();
        backend.typeIntoEntry(backend.lastTextEntry(), "Kick", false);
        frame->drawView(nullptr);
        // Counted here, while the panel's window and the edit entry both exist.
        windowsBeforeClose = backend.liveWindows();
        // Compared before the delete, since the splash dies with the frame.
        splashShown = frame->modalView() == splash;
        delete frame; // with an open edit entry and a modal view
        // Null keeps the fixture's destructor from deleting the frame again after the last round.
        frame = nullptr;
    }

    RecordingListener listener;
    int32_t windowsBeforeClose = 0;
    bool splashShown = false;
};

TEST_F(LeakTest, TwoHundredPanelRoundsGiveEverythingBack) {
    const int32_t objects = backend.liveObjects();
    const int32_t contexts = backend.liveContexts();
    const int32_t windows = backend.liveWindows();
    // The first round is checked alone with ASSERT, so a leak stops the test at once rather than
    // after 200 rounds.
    panelRound();
    ASSERT_EQ(objects, backend.liveObjects()) << "after the first round";
    ASSERT_EQ(contexts, backend.liveContexts());
    ASSERT_EQ(windows, backend.liveWindows());
    ASSERT_FALSE(listener.heard.empty()) << "the round did reach the controls";
    ASSERT_EQ(windows + 2, windowsBeforeClose) << "closed with the panel and an edit entry";
    ASSERT_TRUE(splashShown);
    // Starts at 1 because one round has already run: 199 more make 200. A leak of one object per
    // round would show as 200 extra below.
    for (int round = 1; round < 200; ++round)
        panelRound();
    EXPECT_EQ(objects, backend.liveObjects());
    EXPECT_EQ(contexts, backend.liveContexts());
    EXPECT_EQ(windows, backend.liveWindows());
    // With no frame left the window class must be gone too; one missed release would keep it
    // registered.
    EXPECT_EQ(0, backend.classRegistrations());
    EXPECT_EQ(0, PanelFrame::windowClassUsers());
}

} // namespace
