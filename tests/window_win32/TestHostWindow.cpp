#include "window_win32/TestHostWindow.h"

#include "platform/win32/GuiWin32Backend.h"

namespace {
constexpr char kHostClassName[] = "TamoTestHost";
// Far from where other windows of a test run usually open.
constexpr int kHostX = 640;
constexpr int kHostY = 480;
constexpr int kDesktopWidth = 600;
constexpr int kDesktopHeight = 400;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerHostClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA description = {};
    description.lpfnWndProc = hostWindowProc;
    description.hInstance = GetModuleHandleA(nullptr);
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    description.lpszClassName = kHostClassName;
    registered = RegisterClassA(&description) != 0;
}

// One top-level window for the whole run: under wine each top-level window
// costs seconds to map and unmap without a window manager, child windows do not.
HWND desktopWindow() {
    static HWND window = nullptr;
    if (window == nullptr) {
        registerHostClass();
        window =
            CreateWindowExA(WS_EX_TOOLWINDOW, kHostClassName, "Host",
                            WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kHostX, kHostY, kDesktopWidth,
                            kDesktopHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        TestHostWindow::pump();
    }
    return window;
}
} // namespace

TestHostWindow::TestHostWindow(int32_t width, int32_t height) {
    // The host's editor window: a child of its main window, as hosts give.
    window_ = CreateWindowExA(0, kHostClassName, "Editor", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              0, 0, width, height, desktopWindow(), nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    pump();
}

TestHostWindow::~TestHostWindow() {
    if (window_ != nullptr)
        DestroyWindow(window_);
    pump();
}

void TestHostWindow::pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool TestHostWindow::pumpUntil(const std::function<bool()>& done, int32_t timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        pump();
        if (done())
            return true;
        if (static_cast<int32_t>(GetTickCount() - start) > timeoutMs)
            return false;
        // Wakes for the next message, or after a millisecond for states the
        // queue does not announce.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

void TestHostWindow::paintNow() {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
}

std::vector<uint32_t> captureClient(HWND window, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!win32GuiBackend().captureWindow(reinterpret_cast<GuiWindow>(window), pixels.data(), width,
                                         height))
        pixels.clear();
    return pixels;
}
