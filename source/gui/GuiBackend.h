// The window and drawing services under the panel library. Everything the
// views draw and every mouse query goes through one GuiBackend; the library
// itself never calls the system. The Windows backend maps each operation to
// the GDI or USER call of the same role; the pixel backend (PixelBackend.h)
// implements them on buffers of its own, with X11 windows on top on Linux.
//
// Handles are opaque; a null handle means "none" or a failure. Colours are
// system colour values (red in the low byte). All calls come from the thread
// that owns the panel window.
#pragma once

#include <cstdint>

#include "gui/GuiTypes.h"

struct GuiContextRecord;
struct GuiObjectRecord;
struct GuiWindowRecord;
using GuiContext = GuiContextRecord*; // a drawing target (device context)
using GuiObject = GuiObjectRecord*;   // a pen, brush, font or bitmap
using GuiWindow = GuiWindowRecord*;   // a window of the panel

enum class GuiObjectKind { Pen, Brush, Font, Bitmap };

// Raster operations of bitBlt: destination = f(source, destination).
enum class RasterOp {
    Copy,    // src
    NotCopy, // ~src
    And,     // src & dst
    Paint,   // src | dst
};

constexpr int32_t kPenSolid = 0;
constexpr int32_t kPenDotted = 2; // the system's dotted style number

// Called by the backend for the messages of a frame window. The context given
// is valid only for the call.
class GuiWindowClient {
  public:
    virtual void windowPaint(GuiContext context) = 0;
    // A left or right button press at client coordinates; returns when the
    // press has been handled completely (controls track the mouse inside).
    virtual void windowMouseDown(GuiContext context, ViewPoint where) = 0;
    virtual void windowDestroyed() = 0;

  protected:
    ~GuiWindowClient() = default;
};

// Told when a one-line text entry should end: Return was pressed or the entry
// lost the keyboard focus. The client then reads and destroys the entry.
class GuiTextEntryClient {
  public:
    virtual void textEntryFinished() = 0;

  protected:
    ~GuiTextEntryClient() = default;
};

struct GuiMenuItem {
    const char* text; // "-" makes a separator
    bool checked;
};

constexpr int kTextEntryCapacity = 256; // 255 characters and the terminator

class GuiBackend {
  public:
    virtual ~GuiBackend() = default;

    // --- contexts --------------------------------------------------------
    virtual GuiContext windowContext(GuiWindow window) = 0;
    virtual void releaseWindowContext(GuiWindow window, GuiContext context) = 0;
    // A memory context holding a 1 x 1 monochrome bitmap until another is
    // selected. `compatible` may be null (compatible with the screen).
    virtual GuiContext createMemoryContext(GuiContext compatible) = 0;
    virtual void deleteMemoryContext(GuiContext context) = 0;
    virtual GuiObject currentObject(GuiContext context, GuiObjectKind kind) = 0;
    // Selects the object and answers the one of the same kind it replaced.
    virtual GuiObject selectObject(GuiContext context, GuiObject object) = 0;
    virtual void setBackgroundOpaque(GuiContext context, bool opaque) = 0;
    virtual void setBackgroundColor(GuiContext context, uint32_t color) = 0;
    virtual void setTextColor(GuiContext context, uint32_t color) = 0;
    virtual int32_t mapMode(GuiContext context) = 0;
    virtual void setMapMode(GuiContext context, int32_t mode) = 0;
    // Device units to logical units of the context, in place.
    virtual void deviceToLogical(GuiContext context, ViewPoint* point) = 0;

    // --- drawing objects -------------------------------------------------
    virtual GuiObject createPen(int32_t style, int32_t width, uint32_t color) = 0;
    // Null on failure with the system error code in *error.
    virtual GuiObject createBrush(uint32_t color, int32_t* error) = 0;
    virtual GuiObject createFont(const FontRequest& request) = 0;
    virtual GuiObject nullPen() = 0; // stock object, never deleted
    virtual void deleteObject(GuiObject object) = 0;

    // --- lines, fills, text ----------------------------------------------
    virtual void moveTo(GuiContext context, int32_t x, int32_t y) = 0;
    // The end point itself is not painted.
    virtual void lineTo(GuiContext context, int32_t x, int32_t y) = 0;
    // Fills left..right-1 x top..bottom-1.
    virtual void fillRect(GuiContext context, const ViewRect& rect, GuiObject brush) = 0;
    // One line, vertically centred, clipped to rect; alignment 0 left,
    // 1 centred, 2 right.
    virtual void drawText(GuiContext context, const char* text, const ViewRect& rect,
                          int32_t alignment) = 0;

    // --- bitmaps ---------------------------------------------------------
    virtual GuiObject createCompatibleBitmap(GuiContext context, int32_t width, int32_t height) = 0;
    virtual GuiObject createMonoBitmap(int32_t width, int32_t height) = 0;
    // The module's bitmap resource `id`; null when there is none.
    virtual GuiObject loadBitmap(int32_t id) = 0;
    virtual bool bitmapSize(GuiObject bitmap, int32_t* width, int32_t* height) = 0;
    virtual bool bitBlt(GuiContext dest, int32_t x, int32_t y, int32_t width, int32_t height,
                        GuiContext source, int32_t sourceX, int32_t sourceY, RasterOp op) = 0;

    // --- mouse -----------------------------------------------------------
    // The state word of GuiTypes.h, read from the devices at this moment.
    virtual int32_t mouseState() = 0;
    // The cursor in the window's client coordinates.
    virtual ViewPoint cursorPosition(GuiWindow window) = 0;

    // --- frame windows ---------------------------------------------------
    // Registers the frame window class (once per module; PanelFrame counts).
    virtual bool registerFrameClass() = 0;
    virtual void unregisterFrameClass() = 0;
    // A visible child window of `parent` at (0, 0) of the given size.
    virtual GuiWindow createFrameWindow(void* parent, int32_t width, int32_t height,
                                        GuiWindowClient* client) = 0;
    // Null stops all further calls into the old client.
    virtual void setWindowClient(GuiWindow window, GuiWindowClient* client) = 0;
    virtual void destroyWindow(GuiWindow window) = 0;
    // Handles the window's pending messages where the host does not (Linux).
    virtual void processEvents(GuiWindow window) = 0;
    // The window's client area origin on the screen.
    virtual ViewPoint windowScreenOrigin(GuiWindow window) = 0;

    // --- text entry and pop-up menu --------------------------------------
    // A one-line entry over `rect` of the window, holding `text`, focused.
    virtual GuiWindow createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                                      const FontRequest& font, GuiTextEntryClient* client) = 0;
    // Copies at most capacity - 1 characters and the terminator.
    virtual void readTextEntry(GuiWindow entry, char* text, int32_t capacity) = 0;
    virtual void destroyTextEntry(GuiWindow entry) = 0;
    // Shows a modal list at client point `at` of the window and waits; answers
    // the chosen item index or -1. The click that closes the list is removed.
    virtual int32_t runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                                 int32_t count) = 0;

    // --- pictures of a window (tests, snapshots) ---------------------------
    // Copies width x height pixels of the window's client area from its top
    // left corner as 0x00RRGGBB values, top row first. False when the
    // backend cannot read its windows back.
    virtual bool captureWindow(GuiWindow window, uint32_t* pixels, int32_t width, int32_t height) {
        (void)window;
        (void)pixels;
        (void)width;
        (void)height;
        return false;
    }
};

// The backend in use: the one set with guiSetBackend, else the platform's.
GuiBackend& guiBackend();
// Tests install their own; null returns to the platform's backend.
void guiSetBackend(GuiBackend* backend);
// Provided by the platform layer.
GuiBackend& platformGuiBackend();
