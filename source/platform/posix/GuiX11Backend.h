// The panel backend on Linux: the pixel backend's drawing, shown in X11
// child windows of the host's window (the host passes its X window id as the
// parent), with the mouse queries answered from the X server.
//
// - One Display connection per process, opened by the first window and kept
//   until the backend goes; all calls come from the thread that owns the
//   panel, so no X threading support is needed.
// - A window keeps its pixel buffer; a released window context puts the part
//   of the buffer that changed on the screen, and an Expose repaints and puts
//   the exposed part.
// - processEvents dispatches everything pending for the backend's windows.
//   While a press is being handled (controls track the mouse inside it), a
//   nested call only repaints exposed windows.
// - The text entry is a child window over the control; the pop-up list an
//   override-redirect window with the pointer grabbed until a click.
// - Protocol errors on our connection (a host that destroyed its window
//   before closing the panel) are survived; the host's own error handler
//   keeps serving its connections.
//
// Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>

#include "gui/PixelBackend.h"

struct _XDisplay;
union _XEvent;
struct X11WindowRecord;

// X resources the backend holds at this moment (leak checks).
struct X11ResourceCounts {
    int32_t windows = 0;
    int32_t graphicsContexts = 0;
    int32_t images = 0;
    int32_t fontFaces = 0;
};

// Pop-up list geometry, in pixels from the list's top-left corner.
constexpr int32_t kPopupBorder = 1;
constexpr int32_t kPopupRowHeight = 18;
constexpr int32_t kPopupSeparatorHeight = 7;
constexpr int32_t kPopupTextIndent = 18; // room for the check mark
constexpr int32_t kPopupMinimumWidth = 60;

class GuiFreeTypeFonts;

class GuiX11Backend : public PixelBackend {
  public:
    GuiX11Backend();
    ~GuiX11Backend() override;

    // Puts what the context changed on the screen.
    void releaseWindowContext(GuiWindow window, GuiContext context) override;

    // The pointer's buttons and modifiers now, from the server. Successive
    // calls are at least a millisecond apart, so tracking loops do not spin.
    int32_t mouseState() override;
    ViewPoint cursorPosition(GuiWindow window) override;

    GuiWindow createFrameWindow(void* parent, int32_t width, int32_t height,
                                GuiWindowClient* client) override;
    void destroyWindow(GuiWindow window) override;
    // Handles what is pending for every window of the backend (the argument
    // only names the caller's window).
    void processEvents(GuiWindow window) override;
    ViewPoint windowScreenOrigin(GuiWindow window) override;

    GuiWindow createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                              const FontRequest& font, GuiTextEntryClient* client) override;
    void destroyTextEntry(GuiWindow entry) override;
    int32_t runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                         int32_t count) override;

    // Reads the window back from the server (not from the buffer): false
    // when it is not viewable or smaller than asked.
    bool captureWindow(GuiWindow window, uint32_t* pixels, int32_t width, int32_t height) override;

    // The connection, opened on first use; null when there is no display.
    _XDisplay* display();
    // The X window id behind a window of this backend (0 for none).
    unsigned long xWindowOf(GuiWindow window) const;
    X11ResourceCounts resourceCounts() const;
    // The top of item `index` of a list of `count` items, from the list's top.
    static int32_t popupItemTop(const GuiMenuItem* items, int32_t count, int32_t index);
    // The pop-up list shown at this moment (0 when none), for tests.
    unsigned long openPopupWindow() const { return popupWindow_; }

  protected:
    GuiWindowRecord* newWindowRecord() override;

  private:
    // Gives a record that holds its pixel buffer an X window, a GC and an
    // image, and registers it; false (nothing made) on failure.
    bool attachXWindow(X11WindowRecord* record, unsigned long parent, int32_t x, int32_t y,
                       long eventMask, bool overrideRedirect);
    void destroyXWindow(X11WindowRecord* record);
    X11WindowRecord* findRecord(unsigned long window) const;
    void dispatch(_XEvent& event);
    void handleEntryKey(X11WindowRecord* entry, _XEvent& event);
    // Puts the part of the buffer that differs from what the screen shows.
    void flushChanges(X11WindowRecord* record);
    // Puts a rectangle of the buffer, whatever the screen shows.
    void putArea(X11WindowRecord* record, int32_t x, int32_t y, int32_t width, int32_t height);
    void drawEntry(X11WindowRecord* entry);
    void drawPopup(X11WindowRecord* popup, const GuiMenuItem* items, int32_t count,
                   int32_t highlighted);
    // The pop-up list's parts: its width for the items, its place on the
    // screen, the grab of pointer and keyboard, the list's own event loop
    // (the item chosen or -1, and the buttons still held when it ended) and
    // the wait for the buttons to come up.
    int32_t popupWidth(void* font, const GuiMenuItem* items, int32_t count);
    ViewPoint popupPlace(GuiWindow window, ViewPoint at, int32_t width, int32_t height);
    bool grabForPopup(unsigned long popup);
    int32_t trackPopup(X11WindowRecord* popup, const GuiMenuItem* items, int32_t count,
                       unsigned* buttonsHeld);
    void awaitPopupButtonsUp(X11WindowRecord* popup, unsigned buttonsHeld);
    void drawTextLine(X11WindowRecord* record, void* font, const char* text, int32_t x,
                      int32_t baseline, uint32_t color);
    int32_t textWidth(void* font, const char* text, int32_t length);

    _XDisplay* display_ = nullptr;
    bool displayTried_ = false;
    GuiFreeTypeFonts* fonts_;
    // Windows of the backend alive at once: frames of every open panel of
    // the process, their text entries and a pop-up list. More are refused.
    static constexpr int kMaxRecords = 64;
    X11WindowRecord* records_[kMaxRecords] = {};
    int32_t pressDepth_ = 0;
    int32_t xWindows_ = 0;
    int32_t graphicsContexts_ = 0;
    int32_t images_ = 0;
    unsigned long popupWindow_ = 0;
    int64_t lastPollMicros_ = 0;
};
