// The system edit control behind text fields and the system pop-up menu
// behind selectors, driven with queued messages as the keyboard would.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/PanelFrame.h"
#include "gui/PopupSelector.h"
#include "gui/TextField.h"
#include "gui/ValueListener.h"
#include "platform/win32/GuiWin32Backend.h"
#include "window_win32/TestHostWindow.h"

namespace {
// Opens real panel windows and plays the user's part in them: typing into the edit control over a
// text field and choosing from the menu of a selector. One fixture starts an edit, ends it by
// Return, focus loss or closing the panel, and compares the stored text, the notifications and the
// backend's live counts with values taken beforehand. The other hands a script to a timer
// callback, because the call that opens the menu returns only once the menu has closed. The
// listener keeps each control that reports a change, so tests can check both the sender and the
// number of reports.
class RecordingListener : public ValueListener {
  public:
    void valueChanged(DrawSurface*, GuiControl* control) override { heard.push_back(control); }
    std::vector<GuiControl*> heard;
};

HWND frameHwnd(const PanelFrame& frame) {
    return reinterpret_cast<HWND>(frame.systemWindow());
}

// Searches only the direct children of the frame window, and gives null when no entry is open. The
// tests use it both to find the entry and to prove it has gone.
HWND findEntry(const PanelFrame& frame) {
    return FindWindowExA(frameHwnd(frame), nullptr, "EDIT", nullptr);
}

// Reads what the field itself holds, not what the edit control shows, so the result changes only
// after a commit.
std::string storedText(TextField* field) {
    char text[kDisplayTextCapacity] = {};
    field->copyText(text);
    return text;
}

class TextEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        field = new TextField(ViewRect(10, 20, 90, 36), &listener, 7, "Kick", nullptr, 0);
        ASSERT_EQ(frame.addView(field), 1);
        host.paintNow();
        // Both counts are taken after the first paint, so anything painting creates is already in
        // them and a later difference points to the entry.
        objectsBefore = win32GuiBackend().liveObjects();
        windowsBefore = win32GuiBackend().liveWindows();
    }
    // What a left click on the field does.
    HWND startEditing() {
        // The focus view is set before the edit begins; expectEntryGone() later checks that ending
        // the edit has cleared it again.
        frame.setFocusView(field);
        field->beginEdit();
        return findEntry(frame);
    }
    void expectEntryGone() {
        EXPECT_EQ(findEntry(frame), nullptr);
        EXPECT_EQ(frame.focusView(), nullptr);
        EXPECT_EQ(win32GuiBackend().liveObjects(), objectsBefore) << "the entry's font";
        EXPECT_EQ(win32GuiBackend().liveWindows(), windowsBefore);
    }

    // The host comes before the frame because the frame needs its handle, and because members are
    // destroyed in reverse order, so the frame closes while its parent window still exists.
    TestHostWindow host{200, 100};
    PanelFrame frame{ViewRect(0, 0, 200, 100), host.handle(), nullptr};
    RecordingListener listener;
    TextField* field = nullptr;
    int32_t objectsBefore = 0;
    int32_t windowsBefore = 0;
};
} // namespace

TEST_F(TextEntryTest, EntryOpensOverTheFieldWithItsTextFontAndFocus) {
    HWND entry = startEditing();
    ASSERT_NE(entry, nullptr);
    char text[64] = {};
    GetWindowTextA(entry, text, sizeof text);
    EXPECT_STREQ(text, "Kick");
    RECT area;
    GetWindowRect(entry, &area);
    // GetWindowRect answers in screen coordinates. Mapping two points converts both corners of the
    // rectangle to the frame's client area, where the field's own numbers apply.
    MapWindowPoints(nullptr, frameHwnd(frame), reinterpret_cast<POINT*>(&area), 2);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, 20);
    // The field spans 10 to 90 and 20 to 36, so the entry ends at 91 and 37.
    EXPECT_EQ(area.right, 91) << "one pixel wider than the field";
    EXPECT_EQ(area.bottom, 37);
    // WM_GETFONT answers 0 while an edit control uses the system font, so any other value shows
    // that a font was set.
    EXPECT_NE(SendMessageA(entry, WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(GetFocus(), entry);
    EXPECT_EQ(frame.focusView(), field);
    EXPECT_EQ(win32GuiBackend().liveWindows(), windowsBefore + 1);
}

TEST_F(TextEntryTest, ReturnCommitsTheTypedText) {
    HWND entry = startEditing();
    ASSERT_NE(entry, nullptr);
    // Emptied first, so that the typed characters do not mix with "Kick".
    SetWindowTextA(entry, "");
    for (char c : std::string("Snare 2"))
        PostMessageA(entry, WM_CHAR, static_cast<WPARAM>(c), 1);
    PostMessageA(entry, WM_KEYDOWN, VK_RETURN, 1);
    // A real Return key also yields this character, queued behind the key-down that commits. It
    // must neither end up in the stored text nor cause a second notification.
    PostMessageA(entry, WM_CHAR, '\r', 1);
    TestHostWindow::pump();
    EXPECT_EQ(storedText(field), "Snare 2");
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], field);
    expectEntryGone();
}

// The cases depend on their order, since both edit the same field: the first turns "Kick" into
// "Tom" and notifies once, the second commits "Tom" over "Tom" and must stay silent.
TEST_F(TextEntryTest, FocusLossCommitsAndTheSameTextTellsNobody) {
    struct Case {
        const char* typed;
        size_t notifications;
    } cases[] = {{"Tom", 1}, {"Tom", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        listener.heard.clear();
        HWND entry = startEditing();
        ASSERT_NE(entry, nullptr);
        SetWindowTextA(entry, c.typed);
        SetFocus(frameHwnd(frame));
        TestHostWindow::pump();
        EXPECT_EQ(storedText(field), c.typed);
        EXPECT_EQ(listener.heard.size(), c.notifications);
        expectEntryGone();
    }
}

TEST_F(TextEntryTest, OverlongTextIsCutToWhatTheFieldKeeps) {
    HWND entry = startEditing();
    ASSERT_NE(entry, nullptr);
    // One less than the capacity leaves room for the terminating zero.
    EXPECT_EQ(SendMessageA(entry, EM_GETLIMITTEXT, 0, 0), kDisplayTextCapacity - 1);
    // Pasted or set text is not held to the typing limit.
    const std::string longText(400, 'x');
    SetWindowTextA(entry, longText.c_str());
    // Sent rather than posted, so the commit is over when the call returns and no pump is needed.
    SendMessageA(entry, WM_KEYDOWN, VK_RETURN, 1);
    // This expectation needs a capacity of at most 401, as the text set above has only 400
    // characters to cut from.
    EXPECT_EQ(storedText(field), std::string(kDisplayTextCapacity - 1, 'x'));
    expectEntryGone();
}

TEST_F(TextEntryTest, ClosingThePanelWhileEditingCommitsAndFreesTheEntry) {
    {
        TestHostWindow ownHost(100, 60);
        auto* ownFrame = new PanelFrame(ViewRect(0, 0, 100, 60), ownHost.handle(), nullptr);
        auto* ownField = new TextField(ViewRect(0, 0, 50, 16), &listener, 1, "A", nullptr, 0);
        ASSERT_EQ(ownFrame->addView(ownField), 1);
        ownFrame->setFocusView(ownField);
        ownField->beginEdit();
        HWND entry = FindWindowExA(frameHwnd(*ownFrame), nullptr, "EDIT", nullptr);
        ASSERT_NE(entry, nullptr);
        SetWindowTextA(entry, "B");
        // The edit is still open here, so the frame has to commit "B" over "A", which is the one
        // notification counted below, and destroy the entry. The inner host leaves scope only
        // afterwards, so the parent window outlives the frame.
        delete ownFrame;
        EXPECT_FALSE(IsWindow(entry));
    }
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(win32GuiBackend().liveObjects(), objectsBefore);
    EXPECT_EQ(win32GuiBackend().liveWindows(), windowsBefore);
}

// --- pop-up menu ----------------------------------------------------------------

namespace {
// What the keyboard does while the menu is open, and what the menu showed.
struct MenuScript {
    std::vector<UINT> keys;  // sent to the open menu in order
    bool clickAfter = false; // a button press on the panel, outside the menu
    HWND owner = nullptr;
    // Separates a menu that opened from one the driver never found; without it the other results
    // would just be empty.
    bool seen = false;
    RECT menuRect = {};
    std::vector<UINT> itemStates; // MF_ flags of each item
    std::vector<std::string> itemTexts;
};
// A timer callback has no parameter for user data, so run() passes the script through this pointer
// and sets it back to null afterwards.
MenuScript* activeScript = nullptr;

// Runs from the menu's own message loop. Until a visible menu window exists it returns with the
// timer still running, so the next tick tries again.
void CALLBACK driveMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    MenuScript* script = activeScript;
    // The class name Windows gives to its menu windows.
    HWND menuWindow = FindWindowA("#32768", nullptr);
    if (script == nullptr || menuWindow == nullptr || !IsWindowVisible(menuWindow))
        return;
    // Stopped before anything is posted, so the script plays once.
    KillTimer(nullptr, timer);
    script->seen = true;
    GetWindowRect(menuWindow, &script->menuRect);
    auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        script->itemStates.push_back(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        script->itemTexts.push_back(text);
    }
    // Posted, not sent: the menu's loop takes the keys in order after this callback has returned.
    for (UINT key : script->keys) {
        PostMessageA(menuWindow, WM_KEYDOWN, key, 1);
        PostMessageA(menuWindow, WM_KEYUP, key, 0xC0000001);
    }
    if (script->clickAfter) {
        // Client point (5, 5) is outside the selector, which starts at (20, 30), but over the
        // press counter, so a click that leaks through would be counted.
        PostMessageA(script->owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(script->owner, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
}

// Counts the presses that reach the panel.
class PressCounter : public GuiView {
  public:
    explicit PressCounter(const ViewRect& rect) : GuiView(rect) {}
    void mouseDown(DrawSurface*, ViewPoint) override { ++presses; }
    int presses = 0;
};

class PopupMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        presses = new PressCounter(ViewRect(0, 0, 200, 120));
        ASSERT_EQ(frame.addView(presses), 1);
        host.paintNow();
    }
    PopupSelector* addSelector(int32_t style) {
        // The dash becomes a separator yet keeps its place in the numbering: Kick is 0, the
        // separator 1, Snare 2 and Hat 3.
        auto* selector =
            new PopupSelector(ViewRect(20, 30, 100, 46), &listener, 3, nullptr, nullptr, style);
        for (const char* text : {"Kick", "-", "Snare", "Hat"})
            selector->insertEntry(text, -1);
        frame.addView(selector);
        return selector;
    }
    // Opens the selector's menu (as its click does) with the script running.
    void run(PopupSelector* selector, MenuScript* script) {
        script->owner = frameHwnd(frame);
        activeScript = script;
        // The timer must be running before beginEdit(), which does not return while the menu is
        // open. With no window given, the system picks the timer's identifier and passes it to the
        // callback.
        SetTimer(nullptr, 0, 20, driveMenu);
        frame.setFocusView(selector);
        selector->beginEdit();
        activeScript = nullptr;
        // Delivers whatever is still queued, so a click that the menu failed to swallow reaches
        // the panel before the test looks at the press count.
        TestHostWindow::pump();
    }

    TestHostWindow host{200, 120};
    PanelFrame frame{ViewRect(0, 0, 200, 120), host.handle(), nullptr};
    RecordingListener listener;
    PressCounter* presses = nullptr;
};
} // namespace

TEST_F(PopupMenuTest, ChosenItemBecomesCurrentAndTheListShowsTheEntries) {
    PopupSelector* selector = addSelector(kPopupCheckCurrent);
    MenuScript script;
    script.keys = {VK_DOWN, VK_DOWN, VK_RETURN}; // Kick, then Snare past the separator
    run(selector, &script);
    ASSERT_TRUE(script.seen) << "the menu never opened";

    EXPECT_EQ(selector->currentEntry(nullptr), 2);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(frame.focusView(), nullptr);

    ASSERT_EQ(script.itemTexts.size(), 4u);
    EXPECT_EQ(script.itemTexts[0], "Kick");
    EXPECT_EQ(script.itemTexts[2], "Snare");
    EXPECT_TRUE((script.itemStates[0] & MF_CHECKED) != 0) << "the current entry is checked";
    EXPECT_TRUE((script.itemStates[1] & MF_SEPARATOR) != 0);
    EXPECT_FALSE((script.itemStates[2] & MF_CHECKED) != 0);
    // Below the selector's bottom edge, at its left edge.
    POINT corner = {20, 46};
    // The selector's rect is (20, 30, 100, 46), so the menu's corner belongs at (20, 46),
    // converted to the screen coordinates GetWindowRect uses.
    ClientToScreen(frameHwnd(frame), &corner);
    EXPECT_EQ(script.menuRect.left, corner.x);
    EXPECT_EQ(script.menuRect.top, corner.y);
}

TEST_F(PopupMenuTest, FirstItemCanBeChosenAndEscapeOrAClickOutsideChoosesNothing) {
    struct Case {
        std::vector<UINT> keys;
        bool click;
        int32_t current; // after the menu
        size_t notifications;
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_RETURN}, false, 2, 1}, // away from the first entry
        {{VK_DOWN, VK_RETURN}, false, 0, 1},          // identifier 0 would read as "none"
        {{VK_DOWN, VK_ESCAPE, VK_ESCAPE}, false, 0, 0},
        {{}, true, 0, 0}, // the click closes the list and must not reach the panel
    };
    // All cases share this selector, so each starts from the entry the last one left: 0 becomes 2,
    // then 0 again, and the two cancelled menus leave it at 0.
    PopupSelector* selector = addSelector(kPopupAtTop);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, click " << c.click);
        listener.heard.clear();
        MenuScript script;
        script.keys = c.keys;
        script.clickAfter = c.click;
        run(selector, &script);
        ASSERT_TRUE(script.seen);
        EXPECT_EQ(selector->currentEntry(nullptr), c.current);
        EXPECT_EQ(listener.heard.size(), c.notifications);
        // The counter is not reset between cases, so it covers all menus opened so far.
        EXPECT_EQ(presses->presses, 0);
        // At the selector's top edge with that style; nothing checked without it.
        POINT corner = {20, 30};
        ClientToScreen(frameHwnd(frame), &corner);
        EXPECT_EQ(script.menuRect.top, corner.y);
        EXPECT_FALSE((script.itemStates[0] & MF_CHECKED) != 0);
    }
}
