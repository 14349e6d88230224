// The frame's routing of paint, clicks and refreshes, its view array, the
// window class count and the editor's idle and throttling.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/DrawSurface.h"
#include "platform/Platform.h"

namespace {

// Counts draws and presses, and paints its rect in its own colour.
class ProbeControl : public GuiControl {
  public:
    ProbeControl(const ViewRect& rect, uint32_t colour, int32_t tag = 0)
        : GuiControl(rect, nullptr, tag), colour_(colour) {}
    void draw(DrawSurface* surface) override {
        ++draws;
        surface->setBrushColor(RgbColor::fromSystemValue(colour_));
        surface->paintRect(ViewRect(rect_.left - 1, rect_.top - 1, rect_.right, rect_.bottom));
        // Recording the drawn value is what lets the frame's idle refresh skip this probe until
        // setValue changes it again; without this line each refresh would draw it once more.
        lastDrawnValue_ = value_;
    }
    void mouseDown(DrawSurface*, ViewPoint where) override {
        ++presses;
        pressedAt = where;
    }
    void endEdit() override { ++endEdits; }
    int draws = 0;
    int presses = 0;
    int endEdits = 0;
    ViewPoint pressedAt;

  private:
    uint32_t colour_;
};

// GuiFixture's constructor has the backend and the editor in place before SetUp opens the frame.
// Its destructor deletes the frame, so a test that deletes the frame itself must set the pointer
// to null.
class FrameTest : public ::testing::Test, public GuiFixture {
  protected:
    void SetUp() override { openFrame(); }
    // The frame owns the probe once it is added, so the returned pointer is for looking at
    // counters and must not be deleted unless removeView has handed the probe back.
    ProbeControl* add(const ViewRect& rect, uint32_t colour) {
        auto* probe = new ProbeControl(rect, colour);
        EXPECT_EQ(1, frame->addView(probe));
        return probe;
    }
};

TEST_F(FrameTest, ClickReachesTopmostViewContainingThePointEdgesIncluded) {
    ProbeControl* lower = add(ViewRect(10, 10, 30, 30), rgb(255, 0, 0));
    ProbeControl* upper = add(ViewRect(20, 20, 40, 40), rgb(0, 0, 255));
    struct Case {
        ViewPoint where;
        int lowerPresses;
        int upperPresses;
    } cases[] = {
        {{10, 10}, 1, 0}, // top-left corner of the lower view
        {{30, 15}, 1, 0}, // its right edge
        {{15, 30}, 1, 0}, // its bottom edge
        {{25, 25}, 0, 1}, // the overlap goes to the view added later
        {{40, 40}, 0, 1}, // the upper view's bottom-right corner
        {{41, 41}, 0, 0}, // nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where.x << "," << c.where.y);
        lower->presses = upper->presses = 0;
        press(c.where, {{1, c.where.x, c.where.y}});
        EXPECT_EQ(c.lowerPresses, lower->presses);
        EXPECT_EQ(c.upperPresses, upper->presses);
    }
    // Drawn in insertion order: the upper view covers the overlap.
    backend.deliverPaint(frame->systemWindow());
    // (15, 15) lies in the lower view alone, while (25, 25) lies in both and shows which one was
    // painted last.
    EXPECT_EQ(rgb(255, 0, 0), windowPixel(15, 15));
    EXPECT_EQ(rgb(0, 0, 255), windowPixel(25, 25));
}

TEST_F(FrameTest, ModalViewTakesClicksAndRefreshesAndIsDrawnLast) {
    ProbeControl* below = add(ViewRect(0, 0, 50, 50), rgb(255, 0, 0));
    ProbeControl* modal = add(ViewRect(20, 20, 30, 30), rgb(0, 255, 0));
    ProbeControl* other = new ProbeControl(ViewRect(40, 40, 60, 60), rgb(0, 0, 255));
    frame->addView(other);
    // The removals and additions leave the array as below, modal, other, so the modal view is not
    // the last entry when the paint arrives.
    frame->removeView(modal);
    frame->addView(modal);
    frame->removeView(other); // drawn after the modal view if it were in the array
    frame->addView(other);
    ASSERT_EQ(1, frame->setModalView(modal));
    EXPECT_EQ(0, frame->setModalView(below)) << "a second modal view is refused";

    press(ViewPoint(5, 5), {{1, 5, 5}});
    EXPECT_EQ(0, below->presses) << "views under a modal view get no clicks";
    press(ViewPoint(25, 25), {{1, 25, 25}});
    EXPECT_EQ(1, modal->presses);

    backend.deliverPaint(frame->systemWindow());
    EXPECT_EQ(2, modal->draws) << "drawn in the array and once more on top";
    EXPECT_EQ(rgb(0, 255, 0), windowPixel(25, 25));

    // Both values now differ from what was drawn, so a refresh of the whole array would raise both
    // counters.
    below->setValue(0.7f);
    modal->setValue(0.7f);
    frame->idleRefresh();
    EXPECT_EQ(1, below->draws) << "only the modal view refreshes";
    EXPECT_EQ(3, modal->draws);
    EXPECT_EQ(1, frame->setModalView(nullptr));
}

TEST_F(FrameTest, ClickOutsideTheFocusViewEndsItsEditingFirst) {
    ProbeControl* focus = add(ViewRect(10, 10, 20, 20), rgb(1, 1, 1));
    frame->setFocusView(focus);
    press(ViewPoint(15, 20), {{1, 15, 20}});
    EXPECT_EQ(0, focus->endEdits) << "a click on its edge is inside";
    EXPECT_EQ(focus, frame->focusView());
    press(ViewPoint(50, 50), {{1, 50, 50}});
    EXPECT_EQ(1, focus->endEdits);
    EXPECT_EQ(nullptr, frame->focusView());
    // The frame is destroyed while it still has a focus view, and its window must go all the same.
    // Nulling the pointer keeps the fixture's destructor from deleting the frame twice.
    frame->setFocusView(focus);
    delete frame;
    frame = nullptr;
    EXPECT_EQ(0, backend.liveWindows());
}

TEST_F(FrameTest, ViewArrayGrowsByTenAndRemoveKeepsOrder) {
    std::vector<ProbeControl*> probes;
    // Expected capacity after each addition: the array holds 10 at first, the 11th view takes it
    // to 20 and the 21st to 30, so 25 views end with five free slots.
    const int32_t capacities[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20,
                                  20, 20, 20, 20, 20, 20, 20, 30, 30, 30, 30, 30};
    for (int32_t capacity : capacities) {
        probes.push_back(add(ViewRect(0, 0, 1, 1), 0));
        EXPECT_EQ(capacity, frame->viewCapacity());
    }
    EXPECT_EQ(25, frame->viewCount());
    // Never added; removeView still answers 1 for it, so the return value does not tell whether
    // anything was removed.
    ProbeControl stranger(ViewRect(0, 0, 1, 1), 0);
    EXPECT_EQ(1, frame->removeView(&stranger));
    EXPECT_EQ(25, frame->viewCount());
    EXPECT_EQ(1, frame->removeView(probes[3]));
    EXPECT_EQ(24, frame->viewCount());
    EXPECT_EQ(probes[2], frame->viewAt(2));
    EXPECT_EQ(probes[4], frame->viewAt(3));
    EXPECT_EQ(frame, probes[4]->parent());
    // The removed view belongs to the test again; the other 24 go with the frame.
    delete probes[3];
}

TEST_F(FrameTest, RemovedViewIsNoLongerModalOrFocused) {
    ProbeControl* modal = add(ViewRect(0, 0, 10, 10), rgb(1, 0, 0));
    ProbeControl* focus = add(ViewRect(20, 0, 30, 10), rgb(0, 1, 0));
    ProbeControl* other = add(ViewRect(40, 0, 50, 10), rgb(0, 0, 1));
    ASSERT_EQ(1, frame->setModalView(modal));
    frame->setFocusView(focus);
    frame->removeView(other);
    EXPECT_EQ(modal, frame->modalView()) << "removing another view changes neither";
    EXPECT_EQ(focus, frame->focusView());
    frame->removeView(modal);
    frame->removeView(focus);
    ASSERT_EQ(nullptr, frame->modalView());
    ASSERT_EQ(nullptr, frame->focusView());
    // The caller owns them again and may destroy them; the frame must not
    // reach them afterwards.
    delete modal;
    delete focus;
    delete other;
    // The press, the paint and the refresh are three routes that would touch a deleted view if the
    // frame had kept a pointer to it; (5, 5) is where the modal view lay.
    press(ViewPoint(5, 5), {{1, 5, 5}});
    backend.deliverPaint(frame->systemWindow());
    frame->idleRefresh();
    // The argument is evaluated first, so the new view is in the frame before it becomes modal. A
    // modal pointer left from before would make this return 0.
    EXPECT_EQ(1, frame->setModalView(add(ViewRect(0, 0, 5, 5), 0))) << "a new modal view is taken";
}

TEST_F(FrameTest, IdleRefreshWaitsForFirstPaintThenDrawsOnlyChangedControls) {
    ProbeControl* probe = add(ViewRect(0, 0, 10, 10), rgb(9, 9, 9));
    ProbeControl* still = add(ViewRect(20, 0, 30, 10), rgb(9, 9, 9));
    frame->idleRefresh();
    EXPECT_EQ(0, probe->draws) << "nothing before the first paint";
    backend.deliverPaint(frame->systemWindow());
    EXPECT_FALSE(frame->firstPaintPending());
    EXPECT_EQ(1, probe->draws);
    frame->idleRefresh();
    EXPECT_EQ(1, probe->draws) << "value unchanged since the paint";
    probe->setValue(0.3f);
    // The first refresh draws and records 0.3, so the second finds nothing changed: one paint plus
    // one refresh gives 2.
    frame->idleRefresh();
    frame->idleRefresh();
    EXPECT_EQ(2, probe->draws);
    EXPECT_EQ(1, still->draws);
}

TEST_F(FrameTest, FreshControlRefreshesOnceUntilItsValueChanges) {
    ProbeControl* probe = add(ViewRect(0, 0, 10, 10), 0);
    backend.deliverPaint(frame->systemWindow());
    ProbeControl* late = add(ViewRect(0, 0, 10, 10), 0);
    for (int i = 0; i < 3; ++i)
        frame->idleRefresh();
    EXPECT_EQ(1, late->draws) << "last drawn -1 differs from value 0 once";
    EXPECT_EQ(1, probe->draws);
}

TEST_F(FrameTest, WindowClassIsRegisteredByTheFirstFrameAndDroppedWithTheLast) {
    // SetUp has already opened a frame, so the class is registered by now and the call count must
    // not move again.
    const int32_t callsBefore = backend.classRegisterCalls();
    EXPECT_EQ(1, PanelFrame::windowClassUsers());
    int otherParent = 0;
    auto* second = new PanelFrame(ViewRect(0, 0, 10, 10), &otherParent, editor);
    EXPECT_EQ(2, PanelFrame::windowClassUsers());
    EXPECT_EQ(callsBefore, backend.classRegisterCalls()) << "registered once for both";
    delete frame;
    frame = nullptr;
    EXPECT_EQ(1, backend.classRegistrations()) << "still held by the second frame";
    delete second;
    EXPECT_EQ(0, backend.classRegistrations());
    EXPECT_EQ(0, PanelFrame::windowClassUsers());
}

TEST_F(FrameTest, FrameWithoutParentWindowHasNoWindowAndDrawsNothing) {
    // A local frame, so it is destroyed, along with the probe it owns, before the fixture deletes
    // the plug-in and its editor.
    PanelFrame headless(ViewRect(0, 0, 10, 10), nullptr, editor);
    EXPECT_EQ(nullptr, headless.systemWindow());
    auto* probe = new ProbeControl(ViewRect(0, 0, 5, 5), 0);
    headless.addView(probe);
    headless.drawView(nullptr);
    headless.idleRefresh();
    EXPECT_EQ(0, probe->draws);
}

TEST_F(FrameTest, DrawViewDrawsOneViewOrEverything) {
    ProbeControl* a = add(ViewRect(0, 0, 10, 10), 0);
    ProbeControl* b = add(ViewRect(10, 0, 20, 10), 0);
    frame->drawView(b);
    EXPECT_EQ(0, a->draws);
    EXPECT_EQ(1, b->draws);
    ProbeControl stranger(ViewRect(0, 0, 1, 1), 0);
    frame->drawView(&stranger);
    EXPECT_EQ(0, stranger.draws);
    EXPECT_EQ(1, a->draws) << "a view not in the frame draws the whole frame";
    EXPECT_EQ(0, backend.liveContexts());
}

TEST_F(FrameTest, ThrottledIdleRunsAtMostEveryFiftyMilliseconds) {
    auto* probe = add(ViewRect(0, 0, 10, 10), 0);
    backend.deliverPaint(frame->systemWindow());
    // The editor's clock started at 1000 ms (the fixture's test clock).
    int idles = 0;
    uint32_t lastRun = 0;
    for (uint32_t now = 1000; now < 2000; ++now) {
        platformSetTestClock(now);
        // Asking again on each pass turns the flag into a detector: it is clear after trackingIdle
        // only if the idle ran in this pass.
        editor->requestUpdate();
        probe->trackingIdle();
        if (!editor->updatePending()) {
            EXPECT_TRUE(idles == 0 || now - lastRun >= 50) << now;
            lastRun = now;
            ++idles;
        }
    }
    // Runs at 1050, 1100 and so on up to 1950 make 19; one more at 1000 itself would make 20.
    EXPECT_LE(idles, 20);
    EXPECT_GE(idles, 19);
    // The probe is in a frame the editor does not hold, so only the host's
    // idle request shows up besides the update.
    EXPECT_EQ(idles, plugin->requests[kHostIdle]);
}

TEST_F(FrameTest, ThrottledIdleSurvivesTheTickCountWrap) {
    // The clock is set before the new editor is built because the editor takes its start time from
    // it, here 16 ms before the 32-bit count wraps.
    platformSetTestClock(0xFFFFFFF0u);
    PanelEditor* replaced = editor;
    PanelEditor* wrapped = new PanelEditor(plugin); // replaces the fixture's editor
    delete replaced;
    editor = wrapped;
    platformSetTestClock(0xFFFFFFF5u);
    wrapped->requestUpdate();
    wrapped->throttledIdle();
    EXPECT_TRUE(wrapped->updatePending()) << "5 ms after the start";
    // In unsigned 32-bit arithmetic 0x30 - 0xFFFFFFF0 is 0x40, or 64, which is past the 50 ms
    // limit although the count itself is now smaller.
    platformSetTestClock(0x00000030u);
    wrapped->throttledIdle();
    EXPECT_FALSE(wrapped->updatePending()) << "64 ms after the start, across the wrap";
}

TEST_F(FrameTest, PanelEditorAnswersTheHostsEditorCalls) {
    void* rect = nullptr;
    EXPECT_EQ(1, editor->getPanelRect(&rect));
    // The host gets the address of the editor's own rect, not a copy, so it must not free it.
    EXPECT_EQ(&editor->panelRect(), rect);
    int window = 0;
    // openPanel answers 0 here, yet it has stored the parent and asked for an update.
    EXPECT_EQ(0, editor->openPanel(&window));
    EXPECT_TRUE(editor->updatePending());
    EXPECT_EQ(&window, editor->parentWindow());
    editor->updatePending();
    editor->parameterChanged(3, 0.5f);
    EXPECT_TRUE(editor->updatePending());
    EXPECT_NE(0, plugin->descriptor()->flags & kFlagHasEditor);
}

} // namespace
