/*
 * Carries out the panel's drawing, window and input requests with GDI and USER calls. The
 * interface's opaque handles are the Win32 handles themselves, cast both ways. Once the frame
 * class is registered, a frame window lives inside the host's window, and the host's message loop
 * drives its procedure, which passes paints and presses to the client kept in the window's user
 * data. Text entries are subclassed EDIT controls with a record of their own. Live counts go up on
 * creation and down on a successful release; windows are reported gone from their procedures,
 * since the host may destroy them itself.
 */
#include "platform/win32/GuiWin32Backend.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Platform.h"

namespace {
// Keeps the red, green and blue bytes. In a COLORREF the top byte would select a palette form of
// the colour.
constexpr uint32_t kColorMask = 0xFFFFFF;
constexpr char kFrameWindowTitle[] = "Window";
// Largest window picture captureWindow copies, in pixels per side.
constexpr int32_t kMaxCaptureSide = 8192;

HDC dcOf(GuiContext context) {
    return reinterpret_cast<HDC>(context);
}
// A null handle stays null through these casts, so callers can return a failed result without
// testing it first.
GuiContext contextOf(HDC dc) {
    return reinterpret_cast<GuiContext>(dc);
}
HGDIOBJ gdiOf(GuiObject object) {
    return reinterpret_cast<HGDIOBJ>(object);
}
GuiObject objectOf(HGDIOBJ object) {
    return reinterpret_cast<GuiObject>(object);
}
HWND hwndOf(GuiWindow window) {
    return reinterpret_cast<HWND>(window);
}
GuiWindow windowOf(HWND window) {
    return reinterpret_cast<GuiWindow>(window);
}

// Class registration, class lookup, window creation and bitmap loading all use this instance; they
// have to agree, or the class or resource is not found.
HINSTANCE moduleInstance() {
    void* module = platformModuleHandle();
    // Test executables have no DllMain: the executable itself is the module.
    return module != nullptr ? static_cast<HINSTANCE>(module) : GetModuleHandleA(nullptr);
}

// The high bit means down at this moment; the rest of the value is ignored. For mouse buttons the
// answer concerns the physical button, before any left-right swap.
bool keyDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void fillLogFont(const FontRequest& request, LOGFONTA* font) {
    std::memset(font, 0, sizeof *font);
    font->lfHeight = request.height;
    font->lfWidth = request.width;
    font->lfEscapement = request.escapement;
    font->lfOrientation = request.orientation;
    font->lfWeight = request.weight;
    font->lfItalic = request.italic ? 1 : 0;
    font->lfUnderline = request.underline ? 1 : 0;
    font->lfStrikeOut = request.strikeOut ? 1 : 0;
    font->lfCharSet = request.charSet;
    font->lfOutPrecision = request.outPrecision;
    font->lfClipPrecision = request.clipPrecision;
    font->lfQuality = request.quality;
    font->lfPitchAndFamily = request.pitchAndFamily;
    // strnlen stops at the array's end, in case the face fills it without a terminator.
    const size_t length = strnlen(request.face, sizeof request.face);
    // LF_FACESIZE is 32, so at most 31 characters are kept and the last place is left for the
    // terminator.
    const size_t kept = length < LF_FACESIZE - 1 ? length : LF_FACESIZE - 1;
    std::memcpy(font->lfFaceName, request.face, kept);
    font->lfFaceName[kept] = 0;
}

DWORD ropOf(RasterOp op) {
    switch (op) {
    case RasterOp::Copy:
        return SRCCOPY;
    case RasterOp::NotCopy:
        return NOTSRCCOPY;
    case RasterOp::And:
        return SRCAND;
    case RasterOp::Paint:
        return SRCPAINT;
    }
    // Reached only by a value outside the enumerators, which is treated as a plain copy.
    return SRCCOPY;
}

// --- frame window procedure ---------------------------------------------------

GuiWindowClient* frameClient(HWND window) {
    // Null until createFrameWindow has stored the client, so messages sent during creation get the
    // default handling.
    return reinterpret_cast<GuiWindowClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK frameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCDESTROY is the last message a window gets. It is counted before the client test, so a
    // window whose client was detached is counted too.
    if (message == WM_NCDESTROY)
        win32GuiBackend().windowGone();
    // Read afresh for each message. After WM_DESTROY the pointer is only compared with null, not
    // followed, so the client may be gone by WM_NCDESTROY.
    GuiWindowClient* client = frameClient(window);
    if (client == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        // A WM_PAINT can arrive with nothing to update; the default procedure then takes it.
        if (!GetUpdateRect(window, nullptr, FALSE))
            break;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr)
            client->windowPaint(contextOf(dc));
        // BeginPaint has marked the area as painted, which stops further WM_PAINT messages for it.
        // EndPaint has to pair with it even when no context was given.
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // Left and right presses share this path, and the client is not told which it was. The
        // context is taken directly, so it does not enter the live context count.
        HDC dc = GetDC(window);
        if (dc == nullptr)
            break;
        // Client coordinates of a press inside the window are never negative.
        const ViewPoint where(static_cast<int32_t>(LOWORD(lParam)),
                              static_cast<int32_t>(HIWORD(lParam)));
        client->windowMouseDown(contextOf(dc), where);
        ReleaseDC(window, dc);
        return 0;
    }
    // Tells the client while the window handle is still valid, then lets the default handling go
    // on.
    case WM_DESTROY:
        client->windowDestroyed();
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// --- text entries -----------------------------------------------------------

// Kept in the entry window's user data; freed with the window, whoever
// destroys it (the client, or the frame window taking its children along).
struct EntryRecord {
    // The EDIT control's own procedure, which gets whatever is not handled here.
    WNDPROC previous = nullptr;
    // Null stops the notifications; destroyTextEntry clears it before destroying the window.
    GuiTextEntryClient* client = nullptr;
    // Owned by the record: an EDIT control uses the font it is given but does not delete it.
    HFONT font = nullptr;
};

EntryRecord* entryRecord(HWND entry) {
    return reinterpret_cast<EntryRecord*>(GetWindowLongPtrA(entry, GWLP_USERDATA));
}

// Stands in front of the EDIT procedure to report Return or loss of focus as the end of the entry,
// and to free the record with the window.
LRESULT CALLBACK entryWindowProc(HWND entry, UINT message, WPARAM wParam, LPARAM lParam) {
    EntryRecord* record = entryRecord(entry);
    if (record == nullptr)
        return DefWindowProcA(entry, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Copied out because the record is deleted before this branch ends. The EDIT procedure
        // handles the message first, so the control has finished with the font when it is deleted.
        const WNDPROC previous = record->previous;
        SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        SetWindowLongPtrA(entry, GWLP_USERDATA, 0);
        const LRESULT result = CallWindowProcA(previous, entry, message, wParam, lParam);
        if (record->font != nullptr && DeleteObject(record->font))
            win32GuiBackend().objectGone();
        delete record;
        win32GuiBackend().windowGone();
        return result;
    }
    if (record->client != nullptr) {
        const bool returnKey = message == WM_KEYDOWN && wParam == VK_RETURN;
        if (returnKey || message == WM_KILLFOCUS) {
            // The client may destroy the entry inside this call, which frees the record. Do not
            // touch the record again until IsWindow has confirmed the window.
            record->client->textEntryFinished();
            // The client normally destroys the entry; then nothing is left
            // to pass the message to.
            if (!IsWindow(entry))
                return 0;
            if (returnKey)
                return 0;
        }
        // A single-line entry would beep at the Return character.
        if (message == WM_CHAR && (wParam == '\r' || wParam == '\n'))
            return 0;
    }
    return CallWindowProcA(record->previous, entry, message, wParam, lParam);
}
} // namespace

// Builds the button and modifier word from physical key states. With the buttons swapped, a
// physical right press plus Shift gives kMouseLeft | kMouseShift.
int32_t win32MouseWord(bool physicalLeft, bool middle, bool physicalRight, bool shift, bool control,
                       bool alt, bool buttonsSwapped) {
    const bool left = buttonsSwapped ? physicalRight : physicalLeft;
    const bool right = buttonsSwapped ? physicalLeft : physicalRight;
    return (left ? kMouseLeft : 0) | (middle ? kMouseMiddle : 0) | (right ? kMouseRight : 0) |
           (shift ? kMouseShift : 0) | (control ? kMouseControl : 0) | (alt ? kMouseAlt : 0);
}

// One backend, built on first use, which the window procedures can reach without being handed a
// pointer.
Win32GuiBackend& win32GuiBackend() {
    static Win32GuiBackend backend;
    return backend;
}

GuiBackend& platformGuiBackend() {
    return win32GuiBackend();
}

// --- contexts ---------------------------------------------------------------

GuiContext Win32GuiBackend::windowContext(GuiWindow window) {
    // GetDC with a null window would return a context for the whole screen.
    if (window == nullptr)
        return nullptr;
    HDC dc = GetDC(hwndOf(window));
    if (dc != nullptr)
        ++liveContexts_;
    return contextOf(dc);
}

void Win32GuiBackend::releaseWindowContext(GuiWindow window, GuiContext context) {
    if (window == nullptr || context == nullptr)
        return;
    // Only a release that succeeded lowers the count, so a context passed with the wrong window
    // stays visible as a leak.
    if (ReleaseDC(hwndOf(window), dcOf(context)) != 0)
        --liveContexts_;
}

GuiContext Win32GuiBackend::createMemoryContext(GuiContext compatible) {
    // A null context is allowed here and means compatible with the screen. The new context holds a
    // 1 by 1 monochrome bitmap until another is selected.
    HDC dc = CreateCompatibleDC(dcOf(compatible));
    if (dc != nullptr)
        ++liveContexts_;
    return contextOf(dc);
}

void Win32GuiBackend::deleteMemoryContext(GuiContext context) {
    // For contexts from createMemoryContext only; window contexts go back through
    // releaseWindowContext.
    if (context != nullptr && DeleteDC(dcOf(context)))
        --liveContexts_;
}

GuiObject Win32GuiBackend::currentObject(GuiContext context, GuiObjectKind kind) {
    if (context == nullptr)
        return nullptr;
    UINT type = OBJ_PEN;
    switch (kind) {
    case GuiObjectKind::Pen:
        type = OBJ_PEN;
        break;
    case GuiObjectKind::Brush:
        type = OBJ_BRUSH;
        break;
    case GuiObjectKind::Font:
        type = OBJ_FONT;
        break;
    case GuiObjectKind::Bitmap:
        type = OBJ_BITMAP;
        break;
    }
    // The object still belongs to whoever created it, and asking for it does not change the live
    // count.
    return objectOf(GetCurrentObject(dcOf(context), type));
}

// Returns the object that was replaced, or null on failure. Callers need it to restore the context
// before deleting their own object.
GuiObject Win32GuiBackend::selectObject(GuiContext context, GuiObject object) {
    if (context == nullptr || object == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(dcOf(context), gdiOf(object));
    return previous == HGDI_ERROR ? nullptr : objectOf(previous);
}

void Win32GuiBackend::setBackgroundOpaque(GuiContext context, bool opaque) {
    if (context != nullptr)
        SetBkMode(dcOf(context), opaque ? OPAQUE : TRANSPARENT);
}

void Win32GuiBackend::setBackgroundColor(GuiContext context, uint32_t color) {
    if (context != nullptr)
        SetBkColor(dcOf(context), color & kColorMask);
}

void Win32GuiBackend::setTextColor(GuiContext context, uint32_t color) {
    if (context != nullptr)
        SetTextColor(dcOf(context), color & kColorMask);
}

int32_t Win32GuiBackend::mapMode(GuiContext context) {
    return context != nullptr ? GetMapMode(dcOf(context)) : MM_TEXT;
}

void Win32GuiBackend::setMapMode(GuiContext context, int32_t mode) {
    if (context != nullptr)
        SetMapMode(dcOf(context), mode);
}

void Win32GuiBackend::deviceToLogical(GuiContext context, ViewPoint* point) {
    if (context == nullptr || point == nullptr)
        return;
    // The caller's point is changed only if the conversion succeeds.
    POINT p = {point->x, point->y};
    if (DPtoLP(dcOf(context), &p, 1)) {
        point->x = p.x;
        point->y = p.y;
    }
}

// --- drawing objects ----------------------------------------------------------

GuiObject Win32GuiBackend::createPen(int32_t style, int32_t width, uint32_t color) {
    HPEN pen = nullptr;
    if (style == PS_DOT && width <= 1) {
        // Dotted lines light every other pixel, as the pixel backend draws
        // them on every platform; the plain dotted style draws dashes of
        // several pixels.
        LOGBRUSH brush = {BS_SOLID, color & kColorMask, 0};
        // PS_ALTERNATE exists only for cosmetic pens, which must have width 1 and a solid brush;
        // widths of 0 and below therefore become 1.
        pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
    } else {
        // Dotted pens wider than 1 come here as well, and GDI draws those as solid lines.
        pen = CreatePen(style, width, color & kColorMask);
    }
    if (pen != nullptr)
        ++liveObjects_;
    return objectOf(pen);
}

GuiObject Win32GuiBackend::createBrush(uint32_t color, int32_t* error) {
    HBRUSH brush = CreateSolidBrush(color & kColorMask);
    if (brush == nullptr) {
        if (error != nullptr) {
            // Read at once, before another call can replace it. GDI may fail without setting a
            // code, so 0 is replaced and a failure is not reported as error 0.
            const DWORD code = GetLastError();
            *error = code != 0 ? static_cast<int32_t>(code) : ERROR_NOT_ENOUGH_MEMORY;
        }
        return nullptr;
    }
    ++liveObjects_;
    return objectOf(brush);
}

GuiObject Win32GuiBackend::createFont(const FontRequest& request) {
    LOGFONTA description;
    fillLogFont(request, &description);
    // GDI picks the nearest match for a missing face, so success does not prove that the requested
    // face is in use.
    HFONT font = CreateFontIndirectA(&description);
    if (font != nullptr)
        ++liveObjects_;
    return objectOf(font);
}

GuiObject Win32GuiBackend::nullPen() {
    return objectOf(GetStockObject(NULL_PEN));
}

void Win32GuiBackend::deleteObject(GuiObject object) {
    // Stock objects are not ours to count (deleting them does nothing).
    if (object == nullptr || object == nullPen())
        return;
    // GDI refuses to delete an object still selected into a context; it then stays counted, so
    // select the previous object back first.
    if (DeleteObject(gdiOf(object)))
        --liveObjects_;
}

// --- lines, fills, text -------------------------------------------------------

void Win32GuiBackend::moveTo(GuiContext context, int32_t x, int32_t y) {
    if (context != nullptr)
        MoveToEx(dcOf(context), x, y, nullptr);
}

// Draws from the context's current position and moves it to the end point, which itself is not
// painted: from (0,0) to (5,0) covers x 0 to 4.
void Win32GuiBackend::lineTo(GuiContext context, int32_t x, int32_t y) {
    if (context != nullptr)
        LineTo(dcOf(context), x, y);
}

void Win32GuiBackend::fillRect(GuiContext context, const ViewRect& rect, GuiObject brush) {
    if (context == nullptr || brush == nullptr)
        return;
    // Right and bottom are exclusive: left 2 and right 5 fill columns 2, 3 and 4.
    const RECT area = {rect.left, rect.top, rect.right, rect.bottom};
    FillRect(dcOf(context), &area, reinterpret_cast<HBRUSH>(brush));
}

void Win32GuiBackend::drawText(GuiContext context, const char* text, const ViewRect& rect,
                               int32_t alignment) {
    if (context == nullptr || text == nullptr)
        return;
    RECT area = {rect.left, rect.top, rect.right, rect.bottom};
    // Alignment 1 centres, 2 sets to the right, and other values set to the left. The vertical
    // centring below works only together with DT_SINGLELINE.
    const UINT horizontal = alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : DT_LEFT;
    // Texts are shown as they are: an ampersand is not a mnemonic prefix.
    DrawTextA(dcOf(context), text, -1, &area,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | horizontal);
}

// --- bitmaps --------------------------------------------------------------------

GuiObject Win32GuiBackend::createCompatibleBitmap(GuiContext context, int32_t width,
                                                  int32_t height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    HDC dc = dcOf(context);
    HDC screen = nullptr;
    // Without a context the screen's format is used. A fresh memory context would give a
    // monochrome bitmap, because its own bitmap is monochrome; pass a window context for colour.
    if (dc == nullptr)
        dc = screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    if (bitmap != nullptr)
        ++liveObjects_;
    return objectOf(bitmap);
}

GuiObject Win32GuiBackend::createMonoBitmap(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    // One bit per pixel, with undefined contents until drawn on. When copied to a colour context,
    // 0 bits take its text colour and 1 bits its background colour.
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    if (bitmap != nullptr)
        ++liveObjects_;
    return objectOf(bitmap);
}

GuiObject Win32GuiBackend::loadBitmap(int32_t id) {
    // Resource numbers have 16 bits. Without this test 0x10001 would be cut to 1 and load another
    // bitmap.
    if (id <= 0 || id > 0xFFFF)
        return nullptr;
    HBITMAP bitmap = LoadBitmapA(moduleInstance(), MAKEINTRESOURCEA(id));
    if (bitmap != nullptr)
        ++liveObjects_;
    return objectOf(bitmap);
}

bool Win32GuiBackend::bitmapSize(GuiObject bitmap, int32_t* width, int32_t* height) {
    if (bitmap == nullptr)
        return false;
    BITMAP description;
    // GetObject returns the number of bytes written, so the comparison also turns away handles to
    // other kinds of object.
    if (GetObjectA(gdiOf(bitmap), sizeof description, &description) != sizeof description)
        return false;
    if (width != nullptr)
        *width = description.bmWidth;
    if (height != nullptr)
        *height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
    return true;
}

bool Win32GuiBackend::bitBlt(GuiContext dest, int32_t x, int32_t y, int32_t width, int32_t height,
                             GuiContext source, int32_t sourceX, int32_t sourceY, RasterOp op) {
    if (dest == nullptr || source == nullptr || width <= 0 || height <= 0)
        return false;
    return BitBlt(dcOf(dest), x, y, width, height, dcOf(source), sourceX, sourceY, ropOf(op)) != 0;
}

// --- mouse ------------------------------------------------------------------------

int32_t Win32GuiBackend::mouseState() {
    // Asks for the state directly instead of waiting for messages, so it also works inside a loop
    // that does not pump any.
    return win32MouseWord(keyDown(VK_LBUTTON), keyDown(VK_MBUTTON), keyDown(VK_RBUTTON),
                          keyDown(VK_SHIFT), keyDown(VK_CONTROL), keyDown(VK_MENU),
                          GetSystemMetrics(SM_SWAPBUTTON) != 0);
}

ViewPoint Win32GuiBackend::cursorPosition(GuiWindow window) {
    POINT p = {0, 0};
    if (!GetCursorPos(&p))
        return ViewPoint(0, 0);
    // With a null window the position stays in screen coordinates.
    if (window != nullptr)
        ScreenToClient(hwndOf(window), &p);
    return ViewPoint(p.x, p.y);
}

// --- frame windows ------------------------------------------------------------------

const char* Win32GuiBackend::frameClassName() {
    // Built once from the low 32 bits of the module's address, so modules loaded side by side get
    // different names: 0x7FF812340000 gives "Plugin12340000". The module handle must be set before
    // the first call, as the name is then kept.
    if (className_[0] == 0) {
        const auto handle =
            static_cast<unsigned int>(reinterpret_cast<uintptr_t>(moduleInstance()));
        std::snprintf(className_, sizeof className_, "Plugin%08x", handle);
    }
    return className_;
}

bool Win32GuiBackend::frameClassRegistered() {
    WNDCLASSA description;
    return GetClassInfoA(moduleInstance(), frameClassName(), &description) != 0;
}

bool Win32GuiBackend::registerFrameClass() {
    WNDCLASSA description;
    std::memset(&description, 0, sizeof description);
    // Without an own-context style, each GetDC starts from default attributes; colours, modes and
    // selected objects do not carry over to the next context.
    description.style = 0;
    description.lpfnWndProc = frameWindowProc;
    description.hInstance = moduleInstance();
    description.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // the arrow
    description.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = frameClassName();
    if (RegisterClassA(&description) != 0)
        return true;
    // A class that is already registered counts as success, so calling this again does no harm.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void Win32GuiBackend::unregisterFrameClass() {
    // Windows refuses this while a window of the class exists, so destroy the frame windows first.
    UnregisterClassA(frameClassName(), moduleInstance());
}

GuiWindow Win32GuiBackend::createFrameWindow(void* parent, int32_t width, int32_t height,
                                             GuiWindowClient* client) {
    if (parent == nullptr)
        return nullptr;
    HWND window =
        CreateWindowExA(0, frameClassName(), kFrameWindowTitle, WS_CHILD | WS_VISIBLE, 0, 0, width,
                        height, static_cast<HWND>(parent), nullptr, moduleInstance(), nullptr);
    if (window == nullptr)
        return nullptr;
    ++liveWindows_;
    // Creation only queues the first WM_PAINT; it is dispatched later, when the client is already
    // in place.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
    return windowOf(window);
}

// Passing a null client detaches it, after which frameWindowProc gives every message the default
// handling.
void Win32GuiBackend::setWindowClient(GuiWindow window, GuiWindowClient* client) {
    if (window != nullptr && IsWindow(hwndOf(window)))
        SetWindowLongPtrA(hwndOf(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
}

// Does not lower the window count itself: frameWindowProc does so at WM_NCDESTROY, which also
// covers windows the host destroyed.
void Win32GuiBackend::destroyWindow(GuiWindow window) {
    // The host may have destroyed the window with its parent already.
    if (window != nullptr && IsWindow(hwndOf(window)))
        DestroyWindow(hwndOf(window));
}

// The host pumps the messages of its thread, the panel's included.
void Win32GuiBackend::processEvents(GuiWindow) {}

// Maps the client area's corner (0,0) to the screen; without a window the result is (0,0).
ViewPoint Win32GuiBackend::windowScreenOrigin(GuiWindow window) {
    POINT p = {0, 0};
    if (window != nullptr)
        ClientToScreen(hwndOf(window), &p);
    return ViewPoint(p.x, p.y);
}

// --- text entry and pop-up menu ---------------------------------------------------

GuiWindow Win32GuiBackend::createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                                           const FontRequest& font, GuiTextEntryClient* client) {
    if (window == nullptr)
        return nullptr;
    // Allocated before the window, so running out of memory leaves no window to undo.
    auto* record = new (std::nothrow) EntryRecord();
    if (record == nullptr)
        return nullptr;
    char initial[kTextEntryCapacity] = {};
    if (text != nullptr) {
        // Longer text is cut to kTextEntryCapacity - 1 characters; the zeroed buffer supplies the
        // terminator.
        const size_t length = strnlen(text, kTextEntryCapacity - 1);
        std::memcpy(initial, text, length);
    }
    HWND entry = CreateWindowExA(
        0, "EDIT", initial, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_CENTER, rect.left, rect.top,
        rect.width(), rect.height(), hwndOf(window), nullptr, moduleInstance(), nullptr);
    if (entry == nullptr) {
        delete record;
        return nullptr;
    }
    ++liveWindows_;
    LOGFONTA description;
    fillLogFont(font, &description);
    record->font = CreateFontIndirectA(&description);
    if (record->font != nullptr)
        ++liveObjects_;
    record->client = client;
    // The record goes in before the procedure is replaced, because entryWindowProc finds it
    // through the user data.
    SetWindowLongPtrA(entry, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    record->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entryWindowProc)));
    if (record->font != nullptr)
        SendMessageA(entry, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), TRUE);
    SendMessageA(entry, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // No more than the field can keep.
    SendMessageA(entry, EM_LIMITTEXT, kTextEntryCapacity - 1, 0);
    // Comes last, when record, font and limit are in place. Taking the focus also sends
    // WM_KILLFOCUS to an entry that had it, which finishes that one.
    SetFocus(entry);
    return windowOf(entry);
}

void Win32GuiBackend::readTextEntry(GuiWindow entry, char* text, int32_t capacity) {
    if (text == nullptr || capacity <= 0)
        return;
    // The text is set to empty first, so a caller gets a valid string even when the entry is gone.
    text[0] = 0;
    if (entry == nullptr || !IsWindow(hwndOf(entry)))
        return;
    const int got = GetWindowTextA(hwndOf(entry), text, capacity);
    text[got >= 0 && got < capacity ? got : capacity - 1] = 0;
}

void Win32GuiBackend::destroyTextEntry(GuiWindow entry) {
    if (entry == nullptr || !IsWindow(hwndOf(entry)))
        return;
    // The focus loss that destruction brings must not finish the entry again.
    EntryRecord* record = entryRecord(hwndOf(entry));
    // The record is not freed here; entryWindowProc does that when DestroyWindow brings
    // WM_NCDESTROY.
    if (record != nullptr)
        record->client = nullptr;
    DestroyWindow(hwndOf(entry));
}

// Shows the menu and blocks until it closes. Returns the index of the chosen item, or -1 when
// nothing was chosen or the menu could not be made.
int32_t Win32GuiBackend::runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                                      int32_t count) {
    if (window == nullptr || items == nullptr || count <= 0)
        return -1;
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return -1;
    // Item identifiers are index + 1: the menu answers 0 for "nothing chosen".
    for (int32_t i = 0; i < count; ++i) {
        const char* text = items[i].text != nullptr ? items[i].text : "";
        // A separator still uses up its index: for "A", "-", "B" the identifiers are 1, none and
        // 3, so choosing "B" returns 3 - 1 = 2.
        if (std::strcmp(text, "-") == 0)
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu, MF_STRING | (items[i].checked ? MF_CHECKED : MF_UNCHECKED),
                        static_cast<UINT_PTR>(i) + 1, text);
    }
    // The position comes in client coordinates, while TrackPopupMenu expects screen coordinates.
    POINT p = {at.x, at.y};
    ClientToScreen(hwndOf(window), &p);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y,
                       0, hwndOf(window), nullptr));
    // The click that closed the menu is not for the panel.
    MSG message;
    // At most two messages are taken out, enough for the press and release of one click. The range
    // covers the left, right and middle buttons.
    for (int i = 0; i < 2; ++i)
        if (!PeekMessageA(&message, hwndOf(window), WM_LBUTTONDOWN, WM_MBUTTONUP, PM_REMOVE))
            break;
    DestroyMenu(menu);
    return chosen >= 1 && chosen <= count ? chosen - 1 : -1;
}

// --- pictures -----------------------------------------------------------------------

bool Win32GuiBackend::captureWindow(GuiWindow window, uint32_t* pixels, int32_t width,
                                    int32_t height) {
    // The caller's array must hold width * height pixels. The side limit keeps the count at or
    // below 8192 * 8192 = 67108864.
    if (window == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        width > kMaxCaptureSide || height > kMaxCaptureSide)
        return false;
    HWND hwnd = hwndOf(window);
    HDC windowDc = GetDC(hwnd);
    if (windowDc == nullptr)
        return false;
    bool copied = false;
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = memory != nullptr
                          ? CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                          : nullptr;
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, section);
        if (BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY)) {
            // GDI may batch its drawing; the copy has to be complete before the section's memory
            // is read directly.
            GdiFlush();
            // 32-bit pixels of a DIB section are 0x00RRGGBB already.
            const auto* from = static_cast<const uint32_t*>(bits);
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            // Rows of 32-bit pixels have no padding, so the picture can be copied as one run. The
            // mask clears the unused top byte, which may hold anything.
            for (size_t i = 0; i < count; ++i)
                pixels[i] = from[i] & kColorMask;
            copied = true;
        }
        // The section must be out of the context before it can be deleted. These temporary objects
        // are released here and do not enter the live counts.
        SelectObject(memory, previous);
    }
    if (section != nullptr)
        DeleteObject(section);
    if (memory != nullptr)
        DeleteDC(memory);
    ReleaseDC(hwnd, windowDc);
    return copied;
}
