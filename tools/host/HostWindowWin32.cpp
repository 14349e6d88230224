// The host window on Windows: a top-level window of the panel's client size.
// The plug-in makes its child window in it; both get their messages from the
// loop in processMessages, which runs on the thread that made the window.
#include <windows.h>

#include <cstdint>

#include "HostWindow.h"

namespace tamohost {

namespace {

// Registration and creation must use the same name, or CreateWindowExA finds no class.
const char kClassName[] = "TamoHostWindow";

// Runs for each message dispatched or sent to the host window. A close request only raises the
// owner's flag, which processMessages then reports. In WM_SYSCOMMAND the low four bits of wParam
// are used by Windows itself, so they are masked off before the comparison.
LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The pointer is null while the window is being created and again during destruction, when
        // messages still arrive here.
        auto* closed = reinterpret_cast<bool*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (closed != nullptr)
            *closed = true;
        return 0; // the owner destroys the window after closing the editor
    }
    // Alt-click is a gesture of the panel: releasing Alt must not put the
    // window into menu mode, which would swallow the next click.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Owns one top-level window. The window holds the address of closed_, so the object must stay in
// place while the window exists; openHostWindow keeps it on the heap for that. Windows lets only
// the creating thread destroy a window, so the object must also be deleted there.
class Win32HostWindow : public HostWindow {
  public:
    ~Win32HostWindow() override {
        if (window_ != nullptr) {
            // DestroyWindow sends further messages to the procedure; clearing the pointer first
            // keeps them away from an object that is going away.
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    bool open(const std::string& title, int width, int height, std::string* error) {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = hostWindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // Windows takes a system colour in place of a brush when it is given as the colour's index
        // plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass); // fails harmlessly when already registered
        // There is no sizing border and no maximize box, so the user cannot resize the window and
        // the stored width and height stay right for capture.
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT frame{0, 0, width, height};
        // Grows the rectangle from the client size to the outer size. Left and top become
        // negative: a 3 pixel border around 400 gives -3 to 403, so the width passed on is 406.
        AdjustWindowRect(&frame, style, FALSE);
        window_ =
            CreateWindowExA(0, kClassName, title.c_str(), style, 0, 0, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
        if (window_ == nullptr) {
            *error = "cannot create the host window (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        // From here on a close request can reach closed_.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&closed_));
        width_ = width;
        height_ = height;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        // Handles what showing the window has queued, before the caller lets the plug-in open its
        // editor in it.
        processMessages(0);
        return true;
    }

    void* parentHandle() const override { return window_; }

    bool processMessages(int waitMs) override {
        // Returns at the first new message or at the timeout; the loop below treats both alike, so
        // the result is not needed. With waitMs 0 only the messages already queued are handled.
        if (waitMs > 0)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs), QS_ALLINPUT);
        MSG message;
        // The null window means all windows of this thread, which is how the plug-in's child
        // window gets its messages too.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                closed_ = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // closed_ is not reset, so once this has returned false it keeps doing so.
        return !closed_;
    }

    // Copies the screen contents into a bitmap whose memory can be read directly, then repacks
    // them as RGB bytes. The window has no WS_CLIPCHILDREN style, so its device context covers the
    // child window as well.
    bool capture(RgbImage* image, std::string* error) override {
        // The client area as it shows, the plug-in's child window included.
        HDC windowContext = GetDC(window_);
        HDC memory = CreateCompatibleDC(windowContext);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_; // top row first
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, so the whole image can be read as one run
        // of width times height values.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(windowContext, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bool ok = section != nullptr && bits != nullptr;
        if (ok) {
            HGDIOBJ previous = SelectObject(memory, section);
            ok = BitBlt(memory, 0, 0, width_, height_, windowContext, 0, 0, SRCCOPY) != 0;
            // GDI may batch its calls; the copy must be finished before the bitmap's memory is
            // read.
            GdiFlush();
            if (ok) {
                image->width = width_;
                image->height = height_;
                image->rgb.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3,
                                  0);
                const auto* pixels = static_cast<const uint32_t*>(bits);
                // Each value is laid out as 0x00RRGGBB: 0x00102030 gives the bytes 0x10, 0x20 and
                // 0x30.
                for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) {
                    image->rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
                    image->rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
                    image->rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
                }
            }
            // A bitmap still selected into a context cannot be deleted, so the previous one goes
            // back first.
            SelectObject(memory, previous);
        }
        if (section != nullptr)
            DeleteObject(section);
        DeleteDC(memory);
        ReleaseDC(window_, windowContext);
        if (!ok)
            *error = "cannot copy the window's pixels";
        return ok;
    }

    bool screenOrigin(int* x, int* y) override {
        POINT origin{0, 0};
        if (!ClientToScreen(window_, &origin))
            return false;
        *x = origin.x;
        *y = origin.y;
        return true;
    }

    bool sendClick(int x, int y, std::string* error) override {
        POINT point{x, y};
        // Looks at direct children only. A point outside the client area gives null, and the click
        // then goes to the host window itself.
        HWND target = ChildWindowFromPointEx(window_, point, CWP_SKIPINVISIBLE);
        if (target == nullptr)
            target = window_;
        // Mouse messages carry coordinates of the window that receives them: with a child at (10,
        // 20), the point (15, 50) becomes (5, 30).
        MapWindowPoints(window_, target, &point, 1);
        const LPARAM where = MAKELPARAM(point.x, point.y);
        // Posted messages wait in the queue like real input; the processMessages call below
        // delivers them before this method returns, if the target belongs to this thread.
        if (!PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, where) ||
            !PostMessageA(target, WM_LBUTTONUP, 0, where)) {
            *error = "cannot send a click to the panel";
            return false;
        }
        processMessages(0);
        return true;
    }

  private:
    HWND window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<HostWindow> openHostWindow(const std::string& title, int width, int height,
                                           std::string* error) {
    auto window = std::make_unique<Win32HostWindow>();
    // On failure the object is deleted here; its destructor copes with a window that was not
    // created.
    if (!window->open(title, width, height, error))
        return nullptr;
    return window;
}

} // namespace tamohost
