// The drum panel driven through its frame with a scripted mouse: layout,
// parameter controls and the host's automation, pads, lights, output
// stepping, the echo switch, labels and re-opening.
#include <gtest/gtest.h>

#include <cstring>

#include "EditorTestSupport.h"
#include "editor/OutputDisplay.h"
#include "gui/OverlayStepSwitch.h"
#include "gui/PanelBitmap.h"
#include "gui/TextField.h"
#include "gui/VerticalFader.h"
#include "support/RequestRecorder.h"

namespace {

// Exercises the panel from both sides and checks that they agree. A press goes in through the
// frame and comes out as a changed parameter, a recorded host request or sound in a rendered
// block. A change made by the host travels the other way: an idle brings it to the controls, and a
// second idle draws it, which is when a fader's handle position follows. Requests pile up in a
// shared recorder, so a test that counts messages resets it just before the press in question. The
// last two tests stand apart: one watches the bitmaps before a panel exists, the other calls the
// stepping and colour rules directly.
class DrumEditorTest : public EditorFixture {
  protected:
    // The order matters: the kit must be on disk before the plug-in starts, since the start loads
    // it, and the panel needs a running plug-in. Pads 0, 1, 4 and 5 get zones; the tests rely on
    // pads such as 2 and 17 having none, and on group 10 lying past the end of the label colours.
    void SetUp() override {
        EditorFixture::SetUp();
        writeKit({{0, "Kick", 0}, {1, "Snare", 1}, {4, "Clap", 0}, {5, "Hat", 10}});
        startPlugin();
        openPanel();
    }
    // Keeps overwriting the result while walking the list, so the latest automation wins; null
    // when there was none. The pointer is to the recorder's own entry, so read it before the next
    // reset.
    const RecordedRequest* lastAutomation() const {
        const RecordedRequest* found = nullptr;
        for (const auto& r : RequestRecorder::requests())
            if (r.request == kHostAutomate)
                found = &r;
        return found;
    }
    // Returns copies in the order sent, so the result stays usable when the recorder is reset.
    std::vector<RecordedRequest> sentEvents() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : RequestRecorder::requests())
            if (r.request == kHostSendEvents)
                out.push_back(r);
        return out;
    }
    // Needs an open panel: the editor hands out null lights once it is closed.
    float light(int32_t pad) const { return editor->padLight(pad)->getValue(); }
};

TEST_F(DrumEditorTest, PanelRectAndLayoutFollowTheTable) {
    void* rect = nullptr;
    ASSERT_EQ(1, plugin->dispatch(kOpEditorRect, 0, 0, &rect, 0.0f));
    const auto* panel = static_cast<const EditorRect*>(rect);
    EXPECT_EQ(0, panel->top);
    EXPECT_EQ(0, panel->left);
    EXPECT_EQ(380, panel->bottom);
    EXPECT_EQ(575, panel->right);

    PanelFrame* frame = editor->frame();
    ASSERT_EQ(kLayoutEntryCount, frame->viewCount());
    // The index is the position in the frame, which is also the table's order: seven single
    // controls, then runs of 18 for pad volumes (from 7), tunes (25), buttons (43), lights (61)
    // and labels (79). Pads stand nine to a row, so volume 10 is in the second row, second column:
    // left 42 + 48 = 90, top 20 + 86 = 106.
    struct Case {
        int32_t index, tag;
        ViewRect rect;
    } cases[] = {
        {0, tagLogo, ViewRect(17, 341, 227, 376)},
        {1, kParamVolume, ViewRect(505, 50, 527, 72)},
        {2, kParamVelocity, ViewRect(505, 127, 527, 149)},
        {3, tagPanorama, ViewRect(505, 293, 527, 315)},
        {4, tagOutputDisplay, ViewRect(498, 221, 508, 241)},
        {5, tagOutputUp, ViewRect(532, 216, 544, 229)},
        {6, tagOutputDown, ViewRect(532, 230, 544, 243)},
        {7, kParamPadVolume, ViewRect(42, 20, 50, 81)},
        {7 + 10, kParamPadVolume + 10, ViewRect(90, 106, 98, 167)},
        {25 + 17, kParamPadTune + 17, ViewRect(441, 106, 449, 167)},
        {43 + 13, tagPadButton + 13, ViewRect(226, 282, 261, 317)},
        {61 + 9, tagPadLight + 9, ViewRect(45, 266, 58, 277)},
        {79 + 8, tagPadLabel + 8, ViewRect(414, 252, 456, 261)},
        {79 + 17, tagPadLabel + 17, ViewRect(414, 323, 456, 332)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto* view = static_cast<GuiControl*>(frame->viewAt(c.index));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(c.tag, view->tag());
        EXPECT_TRUE(view->rect() == c.rect);
        // The cast picks the editor's listener base, whose address may differ from that of the
        // editor object itself.
        EXPECT_EQ(static_cast<ValueListener*>(editor), view->listener());
    }
    // The fader's travel is the rect less the handle: 45 pixels.
    auto* fader = static_cast<VerticalFader*>(control(kParamPadVolume));
    plugin->setParameter(kParamPadVolume, 0.0f);
    // The first idle hands the parameter to the control, the second draws it. The handle position
    // is worked out in drawing, so it would still be the old one after a single idle.
    editor->idle();
    editor->idle();
    EXPECT_EQ(20 + 45, fader->handlePosition());
}

TEST_F(DrumEditorTest, ControlsShowTheParametersAfterOpeningAndAfterHostChanges) {
    EXPECT_FLOAT_EQ(0.75f, control(kParamVolume)->getValue());
    EXPECT_FLOAT_EQ(0.75f, control(kParamPadVolume + 3)->getValue());
    EXPECT_FLOAT_EQ(0.5f, control(kParamPadTune + 3)->getValue());

    plugin->setParameter(kParamPadTune + 3, 0.9f); // host automation
    // Pad 0 is selected on a fresh panel, so its pan is the one the shared panorama knob shows.
    plugin->setParameter(kParamPadPan + 0, 0.1f);
    EXPECT_FLOAT_EQ(0.5f, control(kParamPadTune + 3)->getValue()); // not before the idle
    editor->idle();
    EXPECT_FLOAT_EQ(0.9f, control(kParamPadTune + 3)->getValue());
    EXPECT_FLOAT_EQ(0.1f, editor->panoramaKnob()->getValue());
    // The idle has used up the pending update, so the next one has nothing left to copy.
    EXPECT_FALSE(editor->updatePending());
}

TEST_F(DrumEditorTest, FaderDragSetsTheParameterAndAutomatesTheHost) {
    // Value 0.2 puts the handle 36 pixels down its 45-pixel travel.
    plugin->setParameter(kParamPadVolume + 1, 0.2f);
    editor->idle();
    editor->idle(); // drawn
    auto* fader = static_cast<VerticalFader*>(control(kParamPadVolume + 1));
    // Three pixels in from the left and four below the handle's top: inside the handle, which is
    // where a fader has to be grabbed.
    const int32_t x = fader->rect().left + 3;
    const int32_t y = fader->handlePosition() + 4;
    ASSERT_EQ(20 + 36, fader->handlePosition());

    // Nine pixels up takes the handle from 36 to 27 pixels down, and 1 - 27/45 = 0.4. With Shift a
    // tenth of that change of 0.2 counts, from the value at the press: 0.2 + 0.02 = 0.22.
    struct Case {
        const char* what;
        int32_t state;
        float expected;
    } cases[] = {{"plain: 9 pixels up is 0.2", kMouseLeft, 0.4f},
                 {"Shift: a tenth as much", kMouseLeftShift, 0.22f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from 0.2 again and is drawn, so that the handle is back under the fixed
        // press point.
        plugin->setParameter(kParamPadVolume + 1, 0.2f);
        editor->idle();
        editor->idle();
        RequestRecorder::reset(1);
        // The first step is the button state at the press; each cursor read then moves on by one.
        // The last step has no button down, which ends the tracking loop.
        press(ViewPoint(x, y),
              {{c.state, x, y}, {c.state, x, y - 4}, {c.state, x, y - 9}, {0, x, y - 9}});
        EXPECT_NEAR(c.expected, plugin->getParameter(kParamPadVolume + 1), 1e-6);
        const RecordedRequest* automation = lastAutomation();
        ASSERT_NE(automation, nullptr);
        EXPECT_EQ(kParamPadVolume + 1, automation->index);
        EXPECT_NEAR(c.expected, automation->opt, 1e-6);
        // One message per distinct value: press, two moves.
        EXPECT_LE(RequestRecorder::count(kHostAutomate), 3);
        EXPECT_NEAR(c.expected, fader->getValue(), 1e-6);
    }
}

TEST_F(DrumEditorTest, AltClickResetsFadersAndKnobs) {
    // Tag and parameter are separate because the panorama knob has a tag of its own and edits the
    // pan of the selected pad, here pad 0.
    struct Case {
        int32_t tag;
        int32_t parameter;
        float expected;
    } cases[] = {
        {kParamPadVolume + 2, kParamPadVolume + 2, 0.75f},
        {kParamPadTune + 2, kParamPadTune + 2, 0.5f},
        {kParamVelocity, kParamVelocity, 0.5f},
        {tagPanorama, kParamPadPan + 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        plugin->setParameter(c.parameter, 0.1f);
        editor->idle();
        editor->idle();
        RequestRecorder::reset(1);
        // A fader takes the press on its handle only; the Alt reset comes first.
        const ViewPoint at = centreOf(c.tag);
        press(at, {{kMouseLeftAlt, at.x, at.y}, {0, at.x, at.y}});
        EXPECT_FLOAT_EQ(c.expected, plugin->getParameter(c.parameter));
        ASSERT_NE(lastAutomation(), nullptr);
        EXPECT_EQ(c.parameter, lastAutomation()->index);
    }
}

TEST_F(DrumEditorTest, PanoramaKnobEditsTheSelectedPad) {
    click(centreOf(tagPadButton + 4));
    ASSERT_EQ(4, editor->selectedPad());
    // Three o'clock on the knob's circle: 5/6.
    const ViewRect knob = control(tagPanorama)->rect();
    // The knob is 22 pixels wide with its middle at 11, so this point is on the right edge at mid
    // height. That is a quarter turn past the top, where the knob reads 0.5, and adds a third: 0.5
    // + 1/3 = 5/6.
    const ViewPoint at(knob.left + 21, knob.top + 11);
    press(at, {{kMouseLeft, at.x, at.y}, {0, at.x, at.y}});
    EXPECT_NEAR(5.0f / 6.0f, plugin->getParameter(kParamPadPan + 4), 1e-5);
    // Pad 0 was selected until the click and must keep its pan; the knob's edits go to the new pad
    // alone.
    EXPECT_FLOAT_EQ(0.5f, plugin->getParameter(kParamPadPan + 0));
    EXPECT_EQ(kParamPadPan + 4, lastAutomation()->index);
}

TEST_F(DrumEditorTest, PadClickSelectsAndPlaysOnceAndLightsFollowTheSound) {
    // Fresh panel: pad 0 selected (orange), the rest off.
    EXPECT_FLOAT_EQ(kLightSelected, light(0));
    for (int32_t pad = 1; pad < kPadCount; ++pad)
        EXPECT_FLOAT_EQ(kLightOff, light(pad)) << pad;

    // Set while pad 0 is still selected, so the knob and the output display can only show these
    // values if the click on pad 4 refreshes them.
    plugin->setParameter(kParamPadPan + 4, 0.25f);
    plugin->setParameter(kParamPadOutput + 4, 0.6f);
    editor->idle();
    // Silence first, so that the sound found later can only come from the click.
    ASSERT_FALSE(renderHasSound());
    // Held for several passes of the loop: one audition all the same.
    click(centreOf(tagPadButton + 4), 6);
    EXPECT_EQ(4, editor->selectedPad());
    EXPECT_FLOAT_EQ(0.25f, editor->panoramaKnob()->getValue());
    EXPECT_FLOAT_EQ(0.6f, editor->outputDisplay()->getValue());
    EXPECT_EQ(0.0f, control(tagPadButton + 4)->getValue()); // released

    // The click is heard only when a block is rendered, and the light only follows at the idle
    // after that.
    EXPECT_TRUE(renderHasSound(300));
    EXPECT_TRUE(plugin->padSounding(4));
    editor->idle();
    EXPECT_FLOAT_EQ(kLightSelectedSounding, light(4));
    EXPECT_EQ(3, static_cast<OverlayStepSwitch*>(editor->padLight(4))->stateIndex());
    EXPECT_FLOAT_EQ(kLightOff, light(0));
    // The 400-frame hit ends inside the next block; one voice only.
    EXPECT_TRUE(renderHasSound(300));
    EXPECT_FALSE(renderHasSound(300));
    editor->idle();
    EXPECT_FLOAT_EQ(kLightSelected, light(4));

    // Another pad sounding while pad 4 stays selected shows red.
    plugin->drumEngine().setPadSounding(1, true);
    editor->idle();
    EXPECT_FLOAT_EQ(kLightSounding, light(1));
    EXPECT_EQ(1, static_cast<OverlayStepSwitch*>(editor->padLight(1))->stateIndex());
}

TEST_F(DrumEditorTest, PadWithoutZoneIsSelectedButSilent) {
    // Pad 2 has no zone in the kit. Selecting it must not depend on there being something to play.
    click(centreOf(tagPadButton + 2));
    EXPECT_EQ(2, editor->selectedPad());
    EXPECT_FALSE(renderHasSound());
    EXPECT_FLOAT_EQ(kLightSelected, light(2));
}

TEST_F(DrumEditorTest, LogoTogglesTheEchoOfPadClicksToTheHost) {
    // The echo is off at the start: the pad plays, but no events go to the host.
    click(centreOf(tagPadButton + 1));
    EXPECT_TRUE(sentEvents().empty());

    click(centreOf(tagLogo));
    EXPECT_TRUE(plugin->echoEnabled());
    EXPECT_FLOAT_EQ(1.0f, control(tagLogo)->getValue());

    RequestRecorder::reset(1);
    click(centreOf(tagPadButton + 1), 4);
    const auto events = sentEvents();
    ASSERT_EQ(2u, events.size());
    // The kit gives each zone the key 36 + pad, and the echo sends that same key.
    const uint8_t key = 36 + 1;
    EXPECT_EQ(0, events[0].event.deltaFrames);
    EXPECT_EQ(0x90, events[0].event.midiData[0]);
    EXPECT_EQ(key, events[0].event.midiData[1]);
    EXPECT_EQ(96, events[0].event.midiData[2]);
    EXPECT_EQ(100, events[1].event.deltaFrames);
    EXPECT_EQ(0x90, events[1].event.midiData[0]);
    EXPECT_EQ(key, events[1].event.midiData[1]);
    // A note on with velocity 0 is MIDI's other way to write a note off, so the status byte stays
    // 0x90.
    EXPECT_EQ(0, events[1].event.midiData[2]);

    click(centreOf(tagLogo));
    EXPECT_FALSE(plugin->echoEnabled());
    EXPECT_FLOAT_EQ(0.0f, control(tagLogo)->getValue());
}

TEST_F(DrumEditorTest, ArrowsStepTheSelectedPadsOutputSkipping02) {
    click(centreOf(tagPadButton + 5));
    const int32_t output = kParamPadOutput + 5;
    ASSERT_EQ(0.0f, plugin->getParameter(output));
    // Outputs lie 0.2 apart and show as value * 5 + 1, so 0.4 is 03 and 1.0 is 06; 0 is the stereo
    // image. Stepping passes over 0.2 in both directions, and a further press at either end leaves
    // the value as it is.
    struct Step {
        int32_t arrow;
        float expected;
        int32_t shown; // 0: the stereo image
    } steps[] = {
        {tagOutputUp, 0.4f, 3},   {tagOutputUp, 0.6f, 4},   {tagOutputUp, 0.8f, 5},
        {tagOutputUp, 1.0f, 6},   {tagOutputUp, 1.0f, 6},   {tagOutputDown, 0.8f, 5},
        {tagOutputDown, 0.6f, 4}, {tagOutputDown, 0.4f, 3}, {tagOutputDown, 0.0f, 0},
        {tagOutputDown, 0.0f, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        // The arrows repeat, so a running number tells the steps apart in a failure message.
        SCOPED_TRACE(n++);
        // Held over several passes: still one step per press.
        click(centreOf(s.arrow), 5);
        EXPECT_FLOAT_EQ(s.expected, plugin->getParameter(output));
        EXPECT_EQ(output, lastAutomation()->index);
        OutputDisplay* display = editor->outputDisplay();
        EXPECT_FLOAT_EQ(s.expected, display->getValue());
        // The stereo image has no number to compare.
        if (s.shown != 0) {
            EXPECT_EQ(s.shown, display->shownNumber());
        }
    }
    EXPECT_EQ(0.0f, plugin->getParameter(kParamPadOutput + 0)); // other pads untouched

    // An output the host set between the steps: 0.2 shows 02, up gives 0.4.
    plugin->setParameter(output, 0.2f);
    editor->idle();
    EXPECT_EQ(2, editor->outputDisplay()->shownNumber());
    click(centreOf(tagOutputUp));
    EXPECT_FLOAT_EQ(0.4f, plugin->getParameter(output));
}

TEST_F(DrumEditorTest, LabelsShowZoneNamesInGroupColours) {
    // Group 0 and pads without a zone take the plain label colour. Groups 1 to 8 have their own
    // colours and then start over, so 9 looks like 1 and 10 like 2.
    struct Case {
        int32_t pad;
        const char* text;
        RgbColor colour;
    } cases[] = {
        {0, "Kick", kLabelColor},              // group 0
        {1, "Snare", RgbColor(255, 255, 128)}, // group 1
        {4, "Clap", kLabelColor},
        {5, "Hat", RgbColor(255, 255, 255)}, // group 10 wraps to group 2
        {2, "XXX", kLabelColor},             // no zone
        {17, "XXX", kLabelColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        TextField* label = editor->padLabel(c.pad);
        EXPECT_STREQ(c.text, label->text());
        EXPECT_TRUE(label->textColor().sameColor(c.colour));
    }
    EXPECT_FALSE(editor->labelsNeedRefresh());
}

TEST_F(DrumEditorTest, KitLoadRewritesLabelsEvenWhenNamesStay) {
    // The same names in other groups, loaded again through a new rate.
    writeKit({{0, "Kick", 3}, {1, "Snare", 0}, {4, "Clap", 0}});
    plugin->dispatch(kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    // Read with no idle in between: the labels are already rewritten when the host's calls return.
    EXPECT_STREQ("Kick", editor->padLabel(0)->text());
    EXPECT_TRUE(editor->padLabel(0)->textColor().sameColor(RgbColor(128, 255, 128)));
    EXPECT_TRUE(editor->padLabel(1)->textColor().sameColor(kLabelColor));
    EXPECT_STREQ("XXX", editor->padLabel(5)->text());
}

TEST_F(DrumEditorTest, ReopeningKeepsTheSelectedPad) {
    click(centreOf(tagPadButton + 13));
    // Changed with no idle before the close, so the reopened knob has to take its value from the
    // plug-in.
    plugin->setParameter(kParamPadPan + 13, 0.8f);
    plugin->dispatch(kOpEditorClose, 0, 0, nullptr, 0.0f);
    // Closing drops the frame and the control pointers together; a control fetched before this
    // must not be used again.
    EXPECT_EQ(nullptr, editor->frame());
    EXPECT_EQ(nullptr, editor->padLight(0));
    editor->idle(); // a closed panel idles harmlessly

    openPanel();
    EXPECT_EQ(13, editor->selectedPad());
    EXPECT_FLOAT_EQ(kLightSelected, light(13));
    EXPECT_FLOAT_EQ(kLightOff, light(0));
    EXPECT_FLOAT_EQ(0.8f, editor->panoramaKnob()->getValue());
    EXPECT_STREQ("Kick", editor->padLabel(0)->text());

    // Opening twice without a close leaves one panel.
    openPanel();
    EXPECT_EQ(kLayoutEntryCount, editor->frame()->viewCount());
    EXPECT_EQ(1, PanelFrame::windowClassUsers());
}

TEST_F(DrumEditorTest, HostClosingThePanelDuringADragEndsTheDrag) {
    plugin->setParameter(kParamPadVolume + 3, 0.0f);
    editor->idle();
    editor->idle(); // drawn: the handle at the bottom
    const auto* fader = static_cast<VerticalFader*>(control(kParamPadVolume + 3));
    // The points are worked out once, while the first panel is open. They stay right for the later
    // panels, whose layout is the same, but the control pointers don't.
    const ViewPoint handle(fader->rect().left + 3, fader->handlePosition() + 4);
    const ViewRect knob = control(kParamVelocity)->rect();
    const ViewPoint knobTop(knob.left + 11, knob.top + 1);
    // The press alone leaves the fader at 0 and sets the knob to 0.5, its value at the top. The
    // pad has no parameter to compare, marked by -1.
    struct Case {
        const char* what;
        ViewPoint at;
        int32_t parameter;
        float before; // the value the press itself set
    } cases[] = {
        {"fader", handle, kParamPadVolume + 3, 0.0f},
        {"knob", knobTop, kParamVelocity, 0.5f},
        {"pad", centreOf(tagPadButton + 1), -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(editor->frame(), nullptr);
        RequestRecorder::reset(1);
        const ViewPoint a = c.at;
        // Far enough to show if the drag went on: 20 pixels up would take the fader from 0 to
        // 20/45, about 0.44.
        const ViewPoint b(a.x + 6, a.y - 20);
        // Armed before the press, because the close has to come from inside the tracking loop,
        // while the control being dragged is still on the call stack.
        backend.atCursorRead(1, [this] { plugin->dispatch(kOpEditorClose, 0, 0, nullptr, 0.0f); });
        press(a, {{kMouseLeft, a.x, a.y},
                  {kMouseLeft, b.x, b.y},
                  {kMouseLeft, b.x, b.y},
                  {kMouseLeft, b.x, b.y},
                  {0, b.x, b.y}});
        EXPECT_EQ(nullptr, editor->frame());
        // The loop stopped at the close: nothing moved after it.
        EXPECT_EQ(1u, backend.cursorReads());
        if (c.parameter >= 0) {
            EXPECT_FLOAT_EQ(c.before, plugin->getParameter(c.parameter));
        }
        // The panel opens again as one fresh panel; the old one is gone.
        openPanel();
        // A count above one would mean that the panel closed in mid-drag still holds its window
        // class.
        EXPECT_EQ(1, PanelFrame::windowClassUsers());
        EXPECT_EQ(kLayoutEntryCount, editor->frame()->viewCount());
    }
}

// A plug-in that never shows its panel never decodes the panel's bitmaps.
class DrumEditorStartTest : public EditorFixture {};

TEST_F(DrumEditorStartTest, BitmapsAreDecodedWhenTheHostFirstAsksForThePanel) {
    writeKit({{0, "Kick", 0}});
    // Taken before the plug-in exists, so the equal count after the start shows that starting
    // creates no backend objects.
    const int32_t before = backend.liveObjects();
    startPlugin();
    EXPECT_EQ(before, backend.liveObjects());
    EXPECT_EQ(nullptr, editor->bitmap(kBitmapPanel));
    void* rect = nullptr;
    ASSERT_EQ(1, plugin->dispatch(kOpEditorRect, 0, 0, &rect, 0.0f));
    EXPECT_EQ(575, static_cast<const EditorRect*>(rect)->right);
    // Asking for the rectangle is enough to decode the bitmaps; no window is open yet.
    EXPECT_LT(before, backend.liveObjects());
    ASSERT_NE(nullptr, editor->bitmap(kBitmapPanel));
    EXPECT_TRUE(editor->bitmap(kBitmapPanel)->isLoaded());
    // The panel must still open after the size was asked for separately, as hosts commonly do.
    openPanel();
}

TEST(DrumEditorRules, OutputStepsAndGroupColours) {
    // The last row is off the grid: 0.3 goes up to 0.5 without being rounded to a step. Down, 0.3
    // would give 0.1, and anything that lands below 0.4 becomes 0, just as 0.4 itself does.
    struct Step {
        float from, up, down;
    } steps[] = {
        {0.0f, 0.4f, 0.0f}, {0.2f, 0.4f, 0.0f}, {0.4f, 0.6f, 0.0f}, {0.6f, 0.8f, 0.4f},
        {0.8f, 1.0f, 0.6f}, {1.0f, 1.0f, 0.8f}, {0.3f, 0.5f, 0.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        EXPECT_FLOAT_EQ(s.up, outputStepUp(s.from));
        EXPECT_FLOAT_EQ(s.down, outputStepDown(s.from));
    }
    EXPECT_TRUE(labelColorForGroup(0).sameColor(kLabelColor));
    EXPECT_TRUE(labelColorForGroup(8).sameColor(RgbColor(255, 128, 64)));
    EXPECT_TRUE(labelColorForGroup(9).sameColor(RgbColor(255, 255, 128)));
    EXPECT_TRUE(labelColorForGroup(10).sameColor(RgbColor(255, 255, 255)));
    // Groups below zero are treated as no group, so they can't index the colours out of range.
    EXPECT_TRUE(labelColorForGroup(-3).sameColor(kLabelColor));
}

} // namespace
