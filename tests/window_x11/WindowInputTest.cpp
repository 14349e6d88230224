// Real pointer and keyboard input (xdotool through the X server) against
// controls in an X11 window: the controls poll the live pointer state while
// they track, the text entry takes keys, the pop-up list takes the click.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelEditor.h"
#include "gui/PanelFrame.h"
#include "gui/PopupSelector.h"
#include "gui/RotaryKnob.h"
#include "gui/TextField.h"
#include "gui/VerticalFader.h"

namespace {
// What the controls report; the count also for the input thread's effects.
class Recorder : public ValueListener {
  public:
    void valueChanged(DrawSurface*, GuiControl* control) override {
        heard.push_back(control->getValue());
        ++count;
    }
    std::vector<float> heard;
    std::atomic<int> count{0};
};

// Counts the presses that reach it: the pop-up list lies over it.
class PressCounter : public GuiView {
  public:
    explicit PressCounter(const ViewRect& rect) : GuiView(rect) {}
    void mouseDown(DrawSurface*, ViewPoint) override { ++presses; }
    std::atomic<int> presses{0};
};

// An editor whose frame holds one control of each kind the input reaches.
// Its idle (run by the tracking controls every 50 ms) handles the frame's
// events again, so a press is handled with a nested event call inside.
class InputEditor : public PanelEditor {
  public:
    InputEditor() : PanelEditor(nullptr) {}
    void open(void* parent, SceneBitmaps& bitmaps) {
        frame_ = new PanelFrame(ViewRect(0, 0, 200, 120), parent, this);
        PanelBitmap* background = bitmaps.get(128);
        frame_->setBackground(background);
        fader = new VerticalFader(ViewRect(20, 20, 28, 81), &recorder, 2, 20, 65, bitmaps.get(129),
                                  background, ViewPoint(20, 20), kFaderMouseBottomZero);
        fader->setTransparentHandle(false);
        knob = new RotaryKnob(ViewRect(60, 20, 82, 42), &recorder, 0, background, bitmaps.get(130),
                              ViewPoint(60, 20));
        field = new TextField(ViewRect(100, 20, 180, 36), &recorder, 5, "kick", nullptr, 0);
        counter = new PressCounter(ViewRect(100, 67, 200, 120));
        popup = new PopupSelector(ViewRect(100, 50, 180, 66), &recorder, 6, nullptr, nullptr, 0);
        for (const char* entry : {"one", "two", "-", "three"})
            popup->insertEntry(entry, -1);
        for (GuiView* view : {static_cast<GuiView*>(fader), static_cast<GuiView*>(knob),
                              static_cast<GuiView*>(field), static_cast<GuiView*>(counter),
                              static_cast<GuiView*>(popup)})
            frame_->addView(view);
    }
    void close() {
        delete frame_;
        frame_ = nullptr;
    }
    void idle() override {
        ++idles;
        if (onIdle)
            onIdle();
        PanelEditor::idle();
    }

    Recorder recorder;
    VerticalFader* fader = nullptr;
    RotaryKnob* knob = nullptr;
    TextField* field = nullptr;
    PressCounter* counter = nullptr;
    PopupSelector* popup = nullptr;
    std::atomic<int> idles{0}; // a tracking control runs the idle while the button is down
    std::function<void()> onIdle;
};

class WindowInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(windowBackend().display(), nullptr)
            << "no X display: run the tests under xvfb-run";
        host = new HostWindow(240, 160);
        bitmaps = new SceneBitmaps();
        ASSERT_TRUE(bitmaps->allLoaded());
        editor.open(host->parentHandle(), *bitmaps);
        editor.onIdle = [this] { publish(); };
        frame = editor.frame();
        ASSERT_NE(frame->systemWindow(), nullptr);
        ASSERT_TRUE(waitForFirstPaint(frame));
        window = std::to_string(windowBackend().xWindowOf(frame->systemWindow()));
    }
    void TearDown() override {
        editor.close(); // the frame goes before the bitmaps its views use
        delete bitmaps;
        delete host;
    }
    // "mousemove --window <frame> x y" for the frame's client coordinates.
    std::string at(int x, int y) const {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
    }
    // Effects of a step, read on the input thread from what publish() left.
    std::function<bool()> faderAt(float value) {
        return [this, value] { return std::fabs(faderValue.load() - value) <= 1e-5f; };
    }
    std::function<bool()> knobAt(float value) {
        return [this, value] { return std::fabs(knobValue.load() - value) <= 1e-4f; };
    }
    std::function<bool()> tracking() {
        const int before = editor.idles.load();
        return [this, before] { return editor.idles.load() > before; };
    }
    std::function<bool()> editing(bool wanted) {
        return [this, wanted] { return fieldEditing.load() == wanted; };
    }
    // Called between event batches and from the idle of a tracking control.
    void publish() {
        faderValue = editor.fader->getValue();
        knobValue = editor.knob->getValue();
        fieldEditing = editor.field->isEditing();
    }
    bool run(const std::vector<InputStep>& steps) {
        publish();
        return runInput(frame, steps, [this] { publish(); });
    }

    HostWindow* host = nullptr;
    SceneBitmaps* bitmaps = nullptr;
    InputEditor editor;
    PanelFrame* frame = nullptr;
    std::string window;
    std::atomic<float> faderValue{0.0f};
    std::atomic<float> knobValue{0.0f};
    std::atomic<bool> fieldEditing{false};
};
} // namespace

TEST_F(WindowInputTest, FaderFollowsTheDragFinelyWithShiftAndResetsWithAlt) {
    // Value 0 puts the handle at the bottom: top edge 65, 16 rows high.
    ASSERT_TRUE(run({{at(24, 73) + " mousedown 1", tracking()},
                     {at(24, 64), faderAt(0.2f)},
                     {at(24, 55), faderAt(0.4f)},
                     {"mouseup 1"}}));
    EXPECT_NEAR(editor.fader->getValue(), 0.4f, 1e-5f); // 18 of 45 pixels
    ASSERT_FALSE(editor.recorder.heard.empty());
    EXPECT_NEAR(editor.recorder.heard.back(), 0.4f, 1e-5f);
    EXPECT_GT(editor.idles, 0) << "the drag ran the editor's idle";

    // The same 18 pixels with Shift held from the press: a tenth as much.
    editor.fader->setValue(0.0f);
    frame->drawView(editor.fader);
    ASSERT_TRUE(run({{"keydown shift " + at(24, 73) + " mousedown 1", tracking()},
                     {at(24, 55), faderAt(0.04f)},
                     {"mouseup 1 keyup shift"}}));
    EXPECT_NEAR(editor.fader->getValue(), 0.04f, 1e-5f);

    // Alt-click on the handle: the default value, without tracking.
    editor.fader->setValue(0.9f);
    frame->drawView(editor.fader);
    const int handleTop = editor.fader->handlePosition();
    ASSERT_TRUE(run({{"keydown alt " + at(24, handleTop + 4) + " mousedown 1", faderAt(0.5f)},
                     {"mouseup 1 keyup alt"}}));
    EXPECT_FLOAT_EQ(editor.fader->getValue(), 0.5f);
}

TEST_F(WindowInputTest, KnobTakesTheAngleOfThePointerAndResetsWithAlt) {
    // The knob turns about the middle of its rect, (71, 31): straight up is
    // the middle value, three o'clock five sixths.
    ASSERT_TRUE(run({{at(71, 22) + " mousedown 1", knobAt(0.5f)}, {"mouseup 1"}}));
    EXPECT_NEAR(editor.knob->getValue(), 0.5f, 1e-5f);
    ASSERT_TRUE(run({{at(71, 22) + " mousedown 1", tracking()},
                     {at(79, 31), knobAt(5.0f / 6.0f)},
                     {"mouseup 1"}}));
    EXPECT_NEAR(editor.knob->getValue(), 5.0f / 6.0f, 1e-4f);

    editor.knob->setValue(0.1f);
    ASSERT_TRUE(run(
        {{"keydown alt " + at(79, 31) + " mousedown 1", knobAt(0.5f)}, {"mouseup 1 keyup alt"}}));
    EXPECT_FLOAT_EQ(editor.knob->getValue(), 0.5f);
}

TEST_F(WindowInputTest, TextEntryEditsAndCommitsOnReturn) {
    ASSERT_TRUE(run({{at(140, 28) + " mousedown 1", editing(true)}, {"mouseup 1"}}));
    ASSERT_TRUE(editor.field->isEditing());
    // Caret at the end: "kick" -> "kic" -> "Xkic" -> "Xkic2", then Return.
    ASSERT_TRUE(run({{"key BackSpace Home X End 2 Return", editing(false)}}));
    EXPECT_FALSE(editor.field->isEditing());
    EXPECT_STREQ(editor.field->text(), "Xkic2");
    EXPECT_EQ(frame->focusView(), nullptr);
    EXPECT_EQ(editor.recorder.heard.size(), 1u);

    // A click elsewhere in the panel ends the edit too, keeping the text
    // typed before it (the server keeps keys and clicks in order).
    ASSERT_TRUE(run({{at(140, 28) + " mousedown 1", editing(true)},
                     {"mouseup 1 type ab"},
                     {at(150, 100) + " mousedown 1", editing(false)},
                     {"mouseup 1"}}));
    EXPECT_FALSE(editor.field->isEditing());
    EXPECT_STREQ(editor.field->text(), "Xkic2ab");
    EXPECT_EQ(editor.recorder.heard.size(), 2u);
}

TEST_F(WindowInputTest, PopupAnswersTheClickedItemAndSwallowsTheClosingClick) {
    // The list opens under the selector at (100, 66); rows of 18 pixels
    // after a 1-pixel border: "two" is the second row. Its pixels on the
    // screen tell when it is open (it shows itself once it holds the pointer)
    // and when it has gone.
    const GuiMenuItem items[] = {{"one", false}, {"two", false}, {"-", false}, {"three", false}};
    const int twoY = 66 + GuiX11Backend::popupItemTop(items, 4, 1) + kPopupRowHeight / 2;
    const int threeY = 66 + GuiX11Backend::popupItemTop(items, 4, 3) + kPopupRowHeight / 2;
    auto listShowsOrGoes = [&](const std::string& command) {
        return InputStep{command, {}, 150, twoY};
    };
    const int heardBefore = editor.recorder.count;
    ASSERT_TRUE(
        run({listShowsOrGoes(at(140, 58) + " mousedown 1"),
             {"mouseup 1"},
             {at(120, twoY) + " click 1", [&] { return editor.recorder.count > heardBefore; }}}));
    char text[256] = {};
    EXPECT_EQ(editor.popup->currentEntry(text), 1);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(editor.counter->presses, 0) << "the closing click reached the panel";
    EXPECT_EQ(windowBackend().openPopupWindow(), 0u);

    // A click outside the list closes it with no choice, and is not passed on.
    const size_t heard = editor.recorder.heard.size();
    ASSERT_TRUE(run({listShowsOrGoes(at(140, 58) + " mousedown 1"),
                     {"mouseup 1"},
                     listShowsOrGoes(at(190, 110) + " click 1")}));
    EXPECT_EQ(editor.popup->currentEntry(nullptr), 1);
    EXPECT_EQ(editor.recorder.heard.size(), heard);
    EXPECT_EQ(editor.counter->presses, 0);

    // Pressed on the selector, dragged onto "three" and released there.
    ASSERT_TRUE(run({listShowsOrGoes(at(140, 58) + " mousedown 1"),
                     {at(125, threeY - 4) + " " + at(120, threeY) + " mouseup 1"}}));
    EXPECT_EQ(editor.popup->currentEntry(text), 3);
    EXPECT_STREQ(text, "three");
    EXPECT_EQ(editor.counter->presses, 0);

    // The panel still takes clicks afterwards.
    ASSERT_TRUE(run({{at(190, 110) + " mousedown 1", [&] { return editor.counter->presses == 1; }},
                     {"mouseup 1"}}));
    EXPECT_EQ(editor.counter->presses, 1);
}
