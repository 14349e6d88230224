// The panel backend on the Windows window and drawing services: every
// GuiBackend operation is the GDI or USER call of the same role. Handles are
// the system's own (a GuiContext is an HDC, a GuiObject an HGDIOBJ, a
// GuiWindow an HWND), so the header needs no system header.
//
// All calls come from the thread that owns the panel windows. The counters
// follow what this backend created and has not given back yet; they let
// tests find leaks where the system does not report its handle counts.
#pragma once

#include <cstdint>

#include "gui/GuiBackend.h"

// The word of GuiTypes.h from the physical key states. The system reports the
// physical buttons; with swapped buttons (left-handed setting) the physical
// right one is the logical left one, which is what the panel's messages and
// controls mean by "left".
int32_t win32MouseWord(bool physicalLeft, bool middle, bool physicalRight, bool shift, bool control,
                       bool alt, bool buttonsSwapped);

class Win32GuiBackend : public GuiBackend {
  public:
    GuiContext windowContext(GuiWindow window) override;
    void releaseWindowContext(GuiWindow window, GuiContext context) override;
    GuiContext createMemoryContext(GuiContext compatible) override;
    void deleteMemoryContext(GuiContext context) override;
    GuiObject currentObject(GuiContext context, GuiObjectKind kind) override;
    GuiObject selectObject(GuiContext context, GuiObject object) override;
    void setBackgroundOpaque(GuiContext context, bool opaque) override;
    void setBackgroundColor(GuiContext context, uint32_t color) override;
    void setTextColor(GuiContext context, uint32_t color) override;
    int32_t mapMode(GuiContext context) override;
    void setMapMode(GuiContext context, int32_t mode) override;
    void deviceToLogical(GuiContext context, ViewPoint* point) override;

    GuiObject createPen(int32_t style, int32_t width, uint32_t color) override;
    GuiObject createBrush(uint32_t color, int32_t* error) override;
    GuiObject createFont(const FontRequest& request) override;
    GuiObject nullPen() override;
    void deleteObject(GuiObject object) override;

    void moveTo(GuiContext context, int32_t x, int32_t y) override;
    void lineTo(GuiContext context, int32_t x, int32_t y) override;
    void fillRect(GuiContext context, const ViewRect& rect, GuiObject brush) override;
    void drawText(GuiContext context, const char* text, const ViewRect& rect,
                  int32_t alignment) override;

    GuiObject createCompatibleBitmap(GuiContext context, int32_t width, int32_t height) override;
    GuiObject createMonoBitmap(int32_t width, int32_t height) override;
    GuiObject loadBitmap(int32_t id) override;
    bool bitmapSize(GuiObject bitmap, int32_t* width, int32_t* height) override;
    bool bitBlt(GuiContext dest, int32_t x, int32_t y, int32_t width, int32_t height,
                GuiContext source, int32_t sourceX, int32_t sourceY, RasterOp op) override;

    int32_t mouseState() override;
    ViewPoint cursorPosition(GuiWindow window) override;

    bool registerFrameClass() override;
    void unregisterFrameClass() override;
    GuiWindow createFrameWindow(void* parent, int32_t width, int32_t height,
                                GuiWindowClient* client) override;
    void setWindowClient(GuiWindow window, GuiWindowClient* client) override;
    void destroyWindow(GuiWindow window) override;
    void processEvents(GuiWindow window) override;
    ViewPoint windowScreenOrigin(GuiWindow window) override;

    GuiWindow createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                              const FontRequest& font, GuiTextEntryClient* client) override;
    void readTextEntry(GuiWindow entry, char* text, int32_t capacity) override;
    void destroyTextEntry(GuiWindow entry) override;
    int32_t runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                         int32_t count) override;

    bool captureWindow(GuiWindow window, uint32_t* pixels, int32_t width, int32_t height) override;

    // "Plugin" and the module handle in eight lower-case hexadecimal digits.
    const char* frameClassName();
    // True while the frame class is registered with the system.
    bool frameClassRegistered();

    // Pens, brushes, fonts and bitmaps made and not deleted.
    int32_t liveObjects() const { return liveObjects_; }
    // Window contexts handed out and memory contexts made, not given back.
    int32_t liveContexts() const { return liveContexts_; }
    // Frame windows and text entries that still exist.
    int32_t liveWindows() const { return liveWindows_; }

    // Window procedures reach the counters through here.
    void windowGone() { --liveWindows_; }
    void objectGone() { --liveObjects_; }

  private:
    char className_[32] = {};
    int32_t liveObjects_ = 0;
    int32_t liveContexts_ = 0;
    int32_t liveWindows_ = 0;
};

// The one backend of the module.
Win32GuiBackend& win32GuiBackend();
