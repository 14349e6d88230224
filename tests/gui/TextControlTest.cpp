// The text controls: what they show, when their look setters ask for a redraw,
// the edit entry's commit rules, the parameter field's conversion and the
// pop-up selector's entry list and menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"
#include "gui/ParameterTextField.h"
#include "gui/PopupSelector.h"
#include "gui/TextField.h"
#include "gui/ValueDisplay.h"

namespace {

// Draws every glyph as a 3 x 5 block (advance 4) and keeps the text of each
// drawText call: the backend asks for the metrics once per call and for every
// glyph twice, once to measure and once to draw.
class RecordingFont : public PixelFontEngine {
  public:
    void* openFont(const FontRequest&) override { return this; }
    void closeFont(void*) override {}
    void fontMetrics(void*, int32_t* ascent, int32_t* descent) override {
        *ascent = 4;
        *descent = 1;
        // The metrics request marks the start of a drawText call, so it opens a new record that
        // the glyph requests after it fill. If the backend asked for glyphs first, their
        // characters would go to the record of the previous call.
        calls_.emplace_back();
    }
    bool glyph(void*, uint8_t code, PixelGlyph* out) override {
        static const uint8_t bits[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        // Without a record, as after clear(), there is nothing to add to; the glyph is still
        // delivered so that drawing works.
        if (!calls_.empty())
            calls_.back() += static_cast<char>(code);
        out->width = 3;
        out->height = 5;
        out->left = 0;
        out->top = 4;
        out->advance = 4;
        out->bits = bits;
        out->pitch = 3;
        return true;
    }
    size_t drawCalls() const { return calls_.size(); }
    // Since each glyph is asked for twice, drawing "Rock" records "RockRock" and the first half is
    // the text. An empty text that was drawn gives "", which differs from the marker for no draw
    // call at all.
    std::string lastText() const {
        if (calls_.empty())
            return "(nothing drawn)";
        const std::string& both = calls_.back();
        return both.substr(0, both.size() / 2);
    }
    void clear() { calls_.clear(); }

  private:
    std::vector<std::string> calls_;
};

class TextControlTest : public ::testing::Test, public GuiFixture {
  protected:
    void SetUp() override {
        backend.setFontEngine(&font);
        openFrame(120, 100);
    }
    // A test may have deleted the frame already and set it to null, which makes this delete do
    // nothing. The views added to the frame go with it, so the counts below also show whether a
    // control left a window or context behind.
    void TearDown() override {
        delete frame;
        frame = nullptr;
        backend.setFontEngine(nullptr); // the engine goes before the backend
        EXPECT_EQ(0, backend.liveWindows()) << "no edit entry left behind";
        EXPECT_EQ(0, backend.liveContexts());
    }
    // The frame takes over the control, so a test deletes it only after removing it from the
    // frame. Returning the concrete type saves each test a cast.
    template <typename Control> Control* add(Control* control) {
        frame->addView(control);
        return control;
    }
    // Draws the view at once, whether or not it is marked for redraw. The record is cleared first,
    // so a view that draws no text gives the marker and not the text of an earlier view.
    std::string shownBy(GuiView* view) {
        font.clear();
        frame->drawView(view);
        return font.lastText();
    }

    RecordingFont font;
    RecordingListener listener;
};

void bracketed(const char* stored, char* text) {
    std::snprintf(text, kDisplayTextCapacity, "[%s]", stored);
}
// The cast cuts off decimals instead of rounding. The tests use it with -1.0, which gives exactly
// -100%.
void percent(float value, char* text) {
    std::snprintf(text, kDisplayTextCapacity, "%d%%", static_cast<int>(value * 100.0f));
}

TEST_F(TextControlTest, EachControlShowsItsText) {
    auto* display = add(new ValueDisplay(ViewRect(0, 0, 60, 10), nullptr, 0));
    auto* field = add(new TextField(ViewRect(0, 20, 60, 30), &listener, 1, "Kick", nullptr, 0));
    auto* parameter = add(
        new ParameterTextField(ViewRect(0, 40, 60, 50), &listener, 1, nullptr, nullptr, plugin, 8));
    // The last argument limits the number of characters: with 2, the percent sign no longer fits
    // and "75" remains.
    auto* shortParameter = add(
        new ParameterTextField(ViewRect(0, 60, 60, 70), &listener, 2, nullptr, nullptr, plugin, 2));
    auto* selector =
        add(new PopupSelector(ViewRect(0, 80, 60, 90), &listener, 3, nullptr, nullptr, 0));
    // The rows build on each other. The value -1 set for "negative" is still there when the
    // percent formatter arrives and turns it into "-100%", and the selector shows nothing until
    // the last row inserts its first entry.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        GuiView* view;
        const char* shown;
    } cases[] = {
        {"half", [&] { display->setValue(0.5f); }, display, "0.50"},
        {"two decimals, rounded", [&] { display->setValue(12.345f); }, display, "12.35"},
        {"negative", [&] { display->setValue(-1.0f); }, display, "-1.00"},
        {"value formatter", [&] { display->setValueFormatter(percent); }, display, "-100%"},
        {"stored text", [] {}, field, "Kick"},
        {"text formatter", [&] { field->setTextFormatter(bracketed); }, field, "[Kick]"},
        {"parameter text", [] {}, parameter, "50%"},
        {"parameter text cut", [] {}, shortParameter, "75"},
        {"no entry", [] {}, selector, ""},
        {"current entry", [&] { selector->insertEntry("Rock", -1); }, selector, "Rock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Compares contents and not pointers, because shownBy returns a std::string.
        EXPECT_EQ(c.shown, shownBy(c.view));
    }
}

TEST_F(TextControlTest, TextIsDrawnInTextColourOverTheBackColourWithShadowBelowRight) {
    auto* display = add(new ValueDisplay(ViewRect(10, 10, 30, 21), nullptr, kDisplayShadow));
    display->setDisplayAlignment(0);
    display->setDisplayTextColor(RgbColor(0, 0, 250));
    display->setDisplayBackColor(RgbColor(0, 90, 0));
    display->setDisplayShadowColor(RgbColor(250, 0, 0));
    // Ignores the value and writes a single letter, so there is exactly one block whose pixels can
    // be worked out.
    display->setValueFormatter([](float, char* text) { std::strcpy(text, "I"); });
    frame->drawView(display);
    EXPECT_EQ(2u, font.drawCalls()) << "shadow, then the text";
    // Left-aligned text starts one pixel in; the 11-pixel rect centres the
    // 5-pixel line at rows 13..17; the shadow sits one pixel lower and right.
    EXPECT_EQ(rgb(0, 0, 250), windowPixel(11, 13));
    // The text block covers columns 11 to 13 and rows 13 to 17, its shadow columns 12 to 14 and
    // rows 14 to 18. Their far corner (14, 18) belongs to the shadow alone, while (11, 13) belongs
    // to the text alone.
    EXPECT_EQ(rgb(250, 0, 0), windowPixel(14, 18)) << "shadow peeks out below right";
    EXPECT_EQ(rgb(0, 90, 0), windowPixel(20, 15)) << "back colour beside the text";
}

TEST_F(TextControlTest, LookSettersMarkForRedrawOnlyWhenTheLookChanges) {
    auto* display = add(new ValueDisplay(ViewRect(0, 0, 20, 10), nullptr, 0));
    using Setter = std::function<void(ValueDisplay*, bool change)>;
    struct Case {
        const char* what;
        // Called with false it sets the look the control already has, and with true a different
        // one. The colour setters pass another fourth byte with false, which must not count as a
        // change.
        Setter set;
    } cases[] = {
        {"font", [](ValueDisplay* d, bool change) { d->setDisplayFont(change ? 5 : 3); }},
        {"alignment", [](ValueDisplay* d, bool change) { d->setDisplayAlignment(change ? 2 : 1); }},
        {"text colour",
         [](ValueDisplay* d, bool change) {
             d->setDisplayTextColor(change ? RgbColor(1, 2, 3) : RgbColor(255, 255, 255, 7));
         }},
        {"back colour",
         [](ValueDisplay* d, bool change) {
             d->setDisplayBackColor(change ? RgbColor(0, 0, 1) : RgbColor(0, 0, 0, 9));
         }},
        {"frame colour",
         [](ValueDisplay* d, bool change) {
             d->setDisplayFrameColor(change ? RgbColor(0, 1, 0) : RgbColor(0, 0, 0, 9));
         }},
        {"shadow colour",
         [](ValueDisplay* d, bool change) {
             d->setDisplayShadowColor(change ? RgbColor(254, 0, 0) : RgbColor(255, 0, 0, 1));
         }},
    };
    // Does the first paint now, so that a redraw still pending from construction is not counted
    // against the first setter.
    backend.deliverPaint(frame->systemWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(display, false); // the construction default (a fourth byte does not count)
        font.clear();
        // Redraws only what is marked, so the number of draw calls tells whether the setter marked
        // the control. This control has no shadow, so one redraw is one call.
        frame->idleRefresh();
        EXPECT_EQ(0u, font.drawCalls()) << "unchanged look: no redraw";
        c.set(display, true);
        frame->idleRefresh();
        EXPECT_EQ(1u, font.drawCalls()) << "changed look: redrawn once";
        frame->idleRefresh();
        EXPECT_EQ(1u, font.drawCalls());
        c.set(display, true);
        frame->idleRefresh();
        EXPECT_EQ(1u, font.drawCalls()) << "the same change again: nothing new";
    }
}

TEST_F(TextControlTest, StoredTextsAreCutTo255Characters) {
    const std::string longText(300, 'x');
    // This field is never added to a frame, so storing and copying text has to work without one.
    TextField field(ViewRect(0, 0, 10, 10), nullptr, 0, longText.c_str(), nullptr, 0);
    EXPECT_EQ(255u, std::strlen(field.text()));
    field.storeText("short");
    field.storeText(nullptr);
    EXPECT_STREQ("short", field.text()) << "null is ignored";
    field.storeText(longText.c_str());
    char copy[kDisplayTextCapacity];
    // Filled with something other than zero, so the length found below depends on the terminator
    // that copyText writes and not on a zero that happened to be there.
    std::memset(copy, 'y', sizeof copy);
    field.copyText(copy);
    EXPECT_EQ(255u, strnlen(copy, sizeof copy));
    TextField empty(ViewRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    EXPECT_STREQ("", empty.text());
}

class TextFieldTest : public TextControlTest {
  protected:
    // Paints once before the test begins, so that the field is already on screen when the first
    // click arrives.
    void SetUp() override {
        TextControlTest::SetUp();
        field = add(new TextField(ViewRect(10, 10, 50, 22), &listener, 4, "old", nullptr, 0));
        field->setDisplayFont(1);
        backend.deliverPaint(frame->systemWindow());
    }
    // A failed ASSERT in a helper leaves only the helper: the failure is reported, but the calling
    // test carries on from its next line.
    void startEditing() {
        press(ViewPoint(20, 15), {{kMouseLeft, 20, 15}});
        ASSERT_TRUE(field->isEditing());
        ASSERT_EQ(field, frame->focusView());
    }
    // The entry created last, which is how a test can tell a kept entry from a newly opened one.
    GuiWindow entry() const { return backend.lastTextEntry(); }

    TextField* field = nullptr;
};

TEST_F(TextFieldTest, LeftClickOpensAnEntryOverTheFieldHoldingItsText) {
    startEditing();
    EXPECT_EQ(ViewRect(10, 10, 51, 23), backend.entryRect) << "one pixel wider and taller";
    EXPECT_EQ(400, backend.entryFont.weight) << "always regular weight";
    EXPECT_EQ(kFontVariablePitch | kFontFamilySwiss, backend.entryFont.pitchAndFamily);
    char inEntry[kDisplayTextCapacity];
    backend.readTextEntry(entry(), inEntry, kDisplayTextCapacity);
    EXPECT_STREQ("old", inEntry);
    GuiWindow first = entry();
    // The point (50, 22) is the field's right and bottom edge. Hit testing counts these edges as
    // inside, unlike a blit, which stops before them.
    press(ViewPoint(50, 22), {{kMouseLeft, 50, 22}});
    EXPECT_EQ(first, entry()) << "a click on the field (edges included) keeps the same entry";
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(2, backend.liveWindows()) << "frame window and one entry";
}

TEST_F(TextFieldTest, OnlyAPlainLeftClickStartsEditing) {
    // The rows vary the buttons and modifier keys reported for the click, or switch the mouse off
    // for the field. None of them may open an entry or move the focus.
    struct Case {
        const char* what;
        int32_t state;
        bool mouseOn;
    } cases[] = {
        {"right button", kMouseRight, true},
        {"shift", kMouseLeftShift, true},
        {"alt", kMouseLeftAlt, true},
        {"already released", 0, true},
        {"mouse switched off", kMouseLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setAcceptsMouse(c.mouseOn);
        press(ViewPoint(20, 15), {{c.state, 20, 15}});
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(nullptr, frame->focusView());
    }
}

TEST_F(TextFieldTest, EditingEndsWithReturnFocusLossOrAClickElsewhere) {
    struct Case {
        const char* what;
        const char* typed;
        bool clickElsewhere; // else Return or focus loss (the entry's finish)
        size_t notifications;
    } cases[] = {
        {"return with a new text", "new", false, 1},
        {"return with the same text", "old", false, 0},
        {"click elsewhere with a new text", "other", true, 1},
        {"click elsewhere with the same text", "old", true, 0},
        {"emptied", "", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the same text. The listener is cleared only after this, so nothing
        // heard before the edit counts as a notification from it.
        field->storeText("old");
        listener.heard.clear();
        startEditing();
        // The last argument tells whether to finish the entry. Here it stays open with the new
        // text, so that the two ways of ending the edit can be tried on it.
        backend.typeIntoEntry(entry(), c.typed, false);
        // A value the field does not hold. Only a draw brings the last drawn value back in line
        // with the current one, so the check below would fail if closing the entry drew nothing.
        field->setLastDrawnValue(-7.0f); // to see the closing draw
        if (c.clickElsewhere)
            press(ViewPoint(100, 90), {{kMouseLeft, 100, 90}});
        else
            backend.typeIntoEntry(entry(), nullptr, true);
        // Passing null as the text above finishes the entry with what was typed before. Both ways
        // lead to the same state: no entry, no focus and the typed text stored.
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(nullptr, frame->focusView());
        EXPECT_STREQ(c.typed, field->text());
        // The listener hears of an edit only if the text differs from the one before it; emptying
        // the field counts as a difference.
        EXPECT_EQ(c.notifications, listener.heard.size());
        EXPECT_EQ(field->getValue(), field->getLastDrawnValue()) << "drawn in either case";
        EXPECT_EQ(1, backend.liveWindows()) << "the entry is gone";
    }
}

TEST_F(TextFieldTest, ClosingThePanelWhileEditingKeepsTheTypedText) {
    startEditing();
    backend.typeIntoEntry(entry(), "typed", false);
    // Deleting the frame takes the field with it, so from here on only the listener can be asked.
    // The frame pointer is set to null because TearDown deletes it again.
    delete frame;
    frame = nullptr;
    ASSERT_EQ(1u, listener.heard.size()) << "the edit is committed";
    // Tag 4 is the one given to the field in SetUp.
    EXPECT_EQ(4, listener.heard[0].tag);
}

// Counts the text-to-parameter conversions it is asked for.
class ConvertingPlugin : public CountingPlugin {
  public:
    bool parameterFromText(int32_t index, char* text) override {
        // Recorded before the plug-in decides, so a text that it refuses is counted as well. The
        // list keeps its own copy of the characters.
        conversions.push_back(text);
        return CountingPlugin::parameterFromText(index, text);
    }
    std::vector<std::string> conversions;
};

TEST_F(TextControlTest, ParameterFieldHandsAChangedTextToThePlugin) {
    ConvertingPlugin converting;
    auto* field = add(new ParameterTextField(ViewRect(0, 0, 40, 12), &listener, 1, nullptr, nullptr,
                                             &converting, 8));
    backend.deliverPaint(frame->systemWindow());
    ASSERT_STREQ("50%", field->text());
    // The rows run in order on one field and one plug-in. The text "abc" is refused, so the 0.2
    // set by the row before it stays and the field returns to showing "20%".
    struct Case {
        const char* typed;
        size_t conversions;
        float parameter;
        // The field's own value starts at 0 and follows the parameter only after an accepted
        // conversion. That is why the first row expects 0 here although the parameter is 0.5.
        float fieldValue;
        const char* shownAfter;
    } cases[] = {
        {"50%", 0, 0.5f, 0.0f, "50%"},  // unchanged: no conversion
        {"20", 1, 0.2f, 0.2f, "20%"},   // converted; the field shows the plug-in's text again
        {"abc", 1, 0.2f, 0.2f, "20%"},  // refused by the plug-in: the parameter stays
        {"100", 1, 1.0f, 1.0f, "100%"}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        converting.conversions.clear();
        press(ViewPoint(5, 5), {{kMouseLeft, 5, 5}});
        ASSERT_TRUE(field->isEditing());
        backend.typeIntoEntry(backend.lastTextEntry(), c.typed, true);
        EXPECT_EQ(c.conversions, converting.conversions.size());
        // The row with the unchanged text converts nothing, and reading the first element of an
        // empty list would be undefined.
        if (!converting.conversions.empty()) {
            EXPECT_EQ(c.typed, converting.conversions[0]);
        }
        EXPECT_FLOAT_EQ(c.parameter, converting.getParameter(1));
        EXPECT_FLOAT_EQ(c.fieldValue, field->getValue());
        EXPECT_EQ(c.shownAfter, shownBy(field));
    }
}

TEST_F(TextControlTest, SelectorEntryListRules) {
    PopupSelector selector(ViewRect(0, 0, 40, 12), &listener, 0, nullptr, nullptr, 0);
    // Joins the texts of all entries into one string. An entry with an empty text adds nothing to
    // it, so such an entry shows only in the positions of those after it.
    auto entries = [&selector] {
        std::string all;
        char text[kDisplayTextCapacity];
        for (int32_t i = 0; i < selector.entryCount(); ++i) {
            selector.entryText(i, text);
            all += text;
        }
        return all;
    };
    // All steps work on the one selector, so their order matters. After the null insert the list
    // holds c, a, b, d and an empty text, which puts the separator at position 5 and makes 6 the
    // first position outside. Deleting 4 removes the empty text, so the joined string stays the
    // same.
    struct Case {
        const char* what;
        std::function<int32_t()> step;
        int32_t result;
        const char* entries;
        // The current position follows its entry: inserting "c" in front moves it from 0 to 1, and
        // deleting position 0 moves it from 3 to 2. Deleting the current entry itself at 2 makes
        // the one before it current, and an empty list has -1.
        int32_t current;
    } cases[] = {
        {"first entry becomes current", [&] { return selector.insertEntry("a", -1); }, 1, "a", 0},
        {"appended", [&] { return selector.insertEntry("b", -1); }, 1, "ab", 0},
        {"inserted before the current", [&] { return selector.insertEntry("c", 0); }, 1, "cab", 1},
        {"position past the end appends", [&] { return selector.insertEntry("d", 3); }, 1, "cabd",
         1},
        {"null inserts an empty text", [&] { return selector.insertEntry(nullptr, 9); }, 1, "cabd",
         1},
        {"separator", [&] { return selector.insertEntry("-", -1); }, 1, "cabd-", 1},
        {"select", [&] { return selector.selectEntry(3); }, 1, "cabd-", 3},
        {"a separator cannot be selected", [&] { return selector.selectEntry(5); }, 0, "cabd-", 3},
        {"outside the list", [&] { return selector.selectEntry(6); }, 0, "cabd-", 3},
        {"negative", [&] { return selector.selectEntry(-1); }, 0, "cabd-", 3},
        {"delete after the current", [&] { return selector.deleteEntry(4); }, 1, "cabd-", 3},
        {"delete before the current", [&] { return selector.deleteEntry(0); }, 1, "abd-", 2},
        {"delete outside", [&] { return selector.deleteEntry(4); }, 0, "abd-", 2},
        {"delete the current", [&] { return selector.deleteEntry(2); }, 1, "ab-", 1},
        {"delete all", [&] { return selector.deleteAllEntries(); }, 1, "", -1},
        {"into the empty list", [&] { return selector.insertEntry("z", 0); }, 1, "z", 0},
        {"delete the only entry", [&] { return selector.deleteEntry(0); }, 1, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.step());
        EXPECT_EQ(c.entries, entries());
        EXPECT_EQ(c.current, selector.currentEntry(nullptr));
    }
    char text[kDisplayTextCapacity] = "unchanged";
    // With no current entry the result is -1 and the caller's buffer is not written, so a caller
    // must look at the result before using the text.
    EXPECT_EQ(-1, selector.currentEntry(text));
    EXPECT_STREQ("unchanged", text);
    EXPECT_EQ(0, selector.entryText(0, text));
}

TEST_F(TextControlTest, SelectorHoldsAtMost128Entries) {
    PopupSelector selector(ViewRect(0, 0, 40, 12), &listener, 0, nullptr, nullptr, 0);
    for (int i = 0; i < kPopupMaxEntries; ++i)
        ASSERT_EQ(1, selector.insertEntry(std::to_string(i).c_str(), -1));
    // Position 0 is the telling one: an insert that made room before checking the limit would have
    // moved every entry, and the first would no longer read "0".
    EXPECT_EQ(0, selector.insertEntry("full", 0));
    EXPECT_EQ(kPopupMaxEntries, selector.entryCount());
    char text[kDisplayTextCapacity];
    selector.entryText(0, text);
    EXPECT_STREQ("0", text) << "the refused insert moved nothing";
    selector.entryText(kPopupMaxEntries - 1, text);
    EXPECT_STREQ("127", text);
}

TEST_F(TextControlTest, SelectorMenuShowsEntriesAndTakesTheChoice) {
    struct Case {
        const char* what;
        int32_t style;
        int32_t state;
        // The position that the simulated menu reports as chosen, with -1 for a menu closed
        // without a choice. Position 3 is the separator in this list.
        int32_t answer;
        int32_t menus;
        // The menu opens at the control's left edge, 10, and at its bottom, 32, or at its top, 20,
        // when the style asks for that. Rows without a menu leave this unused.
        ViewPoint at;
        bool checked; // the current entry carries a check mark
        int32_t current;
        size_t notifications;
    } cases[] = {
        {"choice below the control", 0, kMouseLeft, 2, 1, {10, 32}, false, 2, 1},
        {"at the top edge, checked",
         kPopupAtTop | kPopupCheckCurrent,
         kMouseLeft,
         0,
         1,
         {10, 20},
         true,
         0,
         1},
        {"closed without a choice", 0, kMouseLeft, -1, 1, {10, 32}, false, 1, 0},
        {"a separator is no choice", 0, kMouseLeft, 3, 1, {10, 32}, false, 1, 0},
        {"right button: no menu", 0, kMouseRight, 2, 0, {0, 0}, false, 1, 0},
        {"shift: no menu", 0, kMouseLeftShift, 2, 0, {0, 0}, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a selector of its own, since the style is fixed at construction and the
        // choice made in one row would otherwise carry over to the next.
        auto* selector = add(
            new PopupSelector(ViewRect(10, 20, 50, 32), &listener, 9, nullptr, nullptr, c.style));
        for (const char* text : {"Rock", "Jazz", "Funk", "-"})
            selector->insertEntry(text, -1);
        selector->selectEntry(1);
        listener.heard.clear();
        // The backend counts menus over its whole life, so each row looks at the difference.
        const int32_t runsBefore = backend.popupRuns();
        backend.setPopupAnswer(c.answer);
        press(ViewPoint(30, 25), {{c.state, 30, 25}});
        EXPECT_EQ(c.menus, backend.popupRuns() - runsBefore);
        if (c.menus > 0) {
            EXPECT_EQ(c.at, backend.popupPosition());
            // An ASSERT, because the lines below index the items and must not run with fewer than
            // four.
            ASSERT_EQ(4, backend.popupItemCount());
            EXPECT_STREQ("Funk", backend.popupItems()[2].text);
            EXPECT_STREQ("-", backend.popupItems()[3].text);
            EXPECT_EQ(c.checked, backend.popupItems()[1].checked);
            EXPECT_FALSE(backend.popupItems()[0].checked);
        }
        EXPECT_EQ(c.current, selector->currentEntry(nullptr));
        // Heard once for a valid choice, even in the row that answers 0 with the check mark set,
        // and not at all when the menu is closed or a separator is picked.
        EXPECT_EQ(c.notifications, listener.heard.size());
        EXPECT_EQ(nullptr, frame->focusView());
        EXPECT_EQ(0.0f, selector->getValue()) << "choosing leaves the value alone";
        // Removing the view hands it back to the test, which then has to delete it. Deleting it
        // while the frame still held it would leave the frame with a dangling pointer.
        frame->removeView(selector);
        delete selector;
    }
}

TEST_F(TextControlTest, SelectorShowsTheOpenMenuBackgroundWhileTheMenuIsUp) {
    backend.addResource(20, makeBmp(40, 12, [](int, int) { return rgb(0, 60, 0); }));
    backend.addResource(21, makeBmp(40, 12, [](int, int) { return rgb(0, 0, 60); }));
    PanelBitmap* closed = new PanelBitmap(20);
    PanelBitmap* open = new PanelBitmap(21);
    auto* selector = add(new PopupSelector(ViewRect(0, 0, 40, 12), &listener, 0, closed, open, 0));
    // The selector holds its own references to both bitmaps, so the test gives up the ones it got
    // from construction and the bitmaps live on for the painting below.
    closed->release();
    open->release();
    selector->insertEntry("Rock", -1);
    backend.deliverPaint(frame->systemWindow());
    EXPECT_EQ(rgb(0, 60, 0), windowPixel(1, 1));
    backend.setPopupAnswer(-1);
    uint32_t whileOpen = 0;
    // Runs while the menu is up, the only moment at which the second background can be seen. It
    // refers to a local variable, so it is taken out again right after the click.
    backend.duringPopup = [&] { whileOpen = windowPixel(1, 1); };
    press(ViewPoint(5, 5), {{kMouseLeft, 5, 5}});
    backend.duringPopup = nullptr;
    EXPECT_EQ(rgb(0, 0, 60), whileOpen);
    EXPECT_EQ(rgb(0, 60, 0), windowPixel(1, 1))
        << "closed without a choice, the selector still puts its own background back";
    // Swapping the background is a matter of looks alone: with no choice made, the listener hears
    // nothing.
    EXPECT_TRUE(listener.heard.empty());
}

} // namespace
