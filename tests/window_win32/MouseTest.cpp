// The mouse word and the cursor position: from the key states, and end to
// end from injected input through the frame window's press message.
#include <windows.h>

#include <gtest/gtest.h>

#include "gui/DrawSurface.h"
#include "gui/PanelFrame.h"
#include "platform/win32/GuiWin32Backend.h"
#include "window_win32/TestHostWindow.h"

TEST(MouseWord, BitsFromKeyStatesWithLogicalButtons) {
    struct Case {
        bool left, middle, right, shift, control, alt, swapped;
        int32_t word;
    } cases[] = {
        {false, false, false, false, false, false, false, 0},
        {true, false, false, false, false, false, false, 1},
        {true, false, false, true, false, false, false, 9},
        {true, false, false, false, false, true, false, 33},
        {false, false, true, false, false, false, false, 4},
        {false, true, false, false, true, false, false, 2 | 16},
        // Left-handed setting: the physical right button is the primary one.
        {false, false, true, false, false, false, true, 1},
        {true, false, false, true, false, false, true, 4 | 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(win32MouseWord(c.left, c.middle, c.right, c.shift, c.control, c.alt, c.swapped),
                  c.word);
    }
}

namespace {
// Reads the mouse as a control does when it is pressed.
class PressProbe : public GuiView {
  public:
    explicit PressProbe(const ViewRect& rect) : GuiView(rect) {}
    void mouseDown(DrawSurface* surface, ViewPoint where) override {
        ++presses;
        pressedAt = where;
        state = surface->readMouseState();
        surface->readMousePosition(&cursor);
    }
    int presses = 0;
    ViewPoint pressedAt;
    ViewPoint cursor;
    int32_t state = -1;
};

void sendKey(WORD key, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void sendButton(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Waits until the cursor is where it was sent.
bool moveCursor(POINT to) {
    SetCursorPos(to.x, to.y);
    return TestHostWindow::pumpUntil([to] {
        POINT now = {};
        return GetCursorPos(&now) && now.x == to.x && now.y == to.y;
    });
}

// The key reaches the press only once the input state shows it.
std::function<bool()> held(int32_t bit) {
    return [bit] { return (win32GuiBackend().mouseState() & bit) != 0; };
}

// Presses `key` and waits until the input state shows `bit`. Under wine a key
// sent just before the window system resynchronises the keyboard (as it does
// when the test window gains focus late on a loaded machine) can be dropped
// from the key state; it is then sent again.
bool pressUntilHeld(WORD key, int32_t bit) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        sendKey(key, false);
        if (TestHostWindow::pumpUntil(held(bit), 1000))
            return true;
        sendKey(key, true);
        TestHostWindow::pump();
    }
    return false;
}

bool everythingUp() {
    return win32GuiBackend().mouseState() == 0;
}
} // namespace

TEST(MouseInput, PressReachesTheViewWithTheWordAndTheCursorInClientCoordinates) {
    TestHostWindow host(160, 120);
    PanelFrame frame(ViewRect(0, 0, 160, 120), host.handle(), nullptr);
    auto* probe = new PressProbe(ViewRect(0, 0, 160, 120));
    ASSERT_EQ(frame.addView(probe), 1);
    host.paintNow();
    HWND window = reinterpret_cast<HWND>(frame.systemWindow());
    POINT at = {37, 52};
    ClientToScreen(window, &at);
    ASSERT_TRUE(moveCursor(at));

    // Shift held with the left button: the word a fine-adjust drag looks for.
    ASSERT_TRUE(pressUntilHeld(VK_SHIFT, kMouseShift));
    sendButton(MOUSEEVENTF_LEFTDOWN);
    TestHostWindow::pumpUntil([probe] { return probe->presses > 0; });
    sendButton(MOUSEEVENTF_LEFTUP);
    sendKey(VK_SHIFT, true);
    TestHostWindow::pumpUntil(everythingUp);

    ASSERT_EQ(probe->presses, 1) << "the press never reached the panel";
    EXPECT_EQ(probe->pressedAt, ViewPoint(37, 52));
    EXPECT_EQ(probe->cursor, ViewPoint(37, 52));
    EXPECT_EQ(probe->state, kMouseLeftShift);
    EXPECT_EQ(win32GuiBackend().mouseState(), 0) << "everything is up again";
}

TEST(MouseInput, AltClicksFollowingEachOtherAllReachThePanel) {
    TestHostWindow host(160, 120);
    PanelFrame frame(ViewRect(0, 0, 160, 120), host.handle(), nullptr);
    auto* probe = new PressProbe(ViewRect(0, 0, 160, 120));
    ASSERT_EQ(frame.addView(probe), 1);
    host.paintNow();
    HWND window = reinterpret_cast<HWND>(frame.systemWindow());
    POINT at = {20, 30};
    ClientToScreen(window, &at);
    ASSERT_TRUE(moveCursor(at));
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(pressUntilHeld(VK_MENU, kMouseAlt));
        sendButton(MOUSEEVENTF_LEFTDOWN);
        TestHostWindow::pumpUntil([probe, click] { return probe->presses >= click; });
        sendButton(MOUSEEVENTF_LEFTUP);
        TestHostWindow::pump();
        sendKey(VK_MENU, true);
        ASSERT_TRUE(TestHostWindow::pumpUntil(everythingUp)) << "the button or Alt stayed down";
        ASSERT_EQ(probe->presses, click);
        EXPECT_EQ(probe->state, kMouseLeftAlt);
    }
}
