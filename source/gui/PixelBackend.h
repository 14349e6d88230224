// The backend on pixel buffers of our own: contexts, bitmaps (colour and
// one-bit), pens, brushes, fonts, lines, fills, text and the four raster
// operations, with the conversions between colour and one-bit bitmaps that
// the keyed draw relies on:
//   colour -> one-bit: 1 where the pixel equals the source's background colour;
//   one-bit -> colour: 1 becomes the destination's background colour, 0 its
//   text colour.
// Windows here are buffers without a screen; the X11 backend puts them on one.
// The window roles (paint, press, text entry, pop-up list) can be driven
// directly, which is how tests exercise the views without a display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/GuiBackend.h"

// Glyph images for drawText: one byte per pixel, 0 or 1.
struct PixelGlyph {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;    // from the pen position to the image's left edge
    int32_t top = 0;     // from the baseline up to the image's top row
    int32_t advance = 0; // pen movement after the glyph
    const uint8_t* bits = nullptr;
    int32_t pitch = 0; // bytes from one row to the next
};

class PixelFontEngine {
  public:
    virtual ~PixelFontEngine() = default;
    // Null when no face can be had.
    virtual void* openFont(const FontRequest& request) = 0;
    virtual void closeFont(void* font) = 0;
    virtual void fontMetrics(void* font, int32_t* ascent, int32_t* descent) = 0;
    // The image stays valid until the next call for the same font.
    virtual bool glyph(void* font, uint8_t code, PixelGlyph* out) = 0;
};

struct GuiObjectRecord {
    GuiObjectKind kind;
    bool stock = false;
    explicit GuiObjectRecord(GuiObjectKind k) : kind(k) {}
    virtual ~GuiObjectRecord() = default;
};

struct PixelBitmapRecord : GuiObjectRecord {
    int32_t width = 0;
    int32_t height = 0;
    bool mono = false;
    uint32_t* pixels = nullptr; // colour values, or 0 / 1 for one-bit bitmaps
    PixelBitmapRecord() : GuiObjectRecord(GuiObjectKind::Bitmap) {}
    ~PixelBitmapRecord() override;
};

struct GuiContextRecord {
    PixelBitmapRecord* bitmap = nullptr;
    GuiObject pen = nullptr;
    GuiObject brush = nullptr;
    GuiObject font = nullptr;
    bool opaque = true;
    uint32_t backgroundColor = 0xFFFFFF;
    uint32_t textColor = 0;
    int32_t mapMode = 1;
    int32_t penX = 0;
    int32_t penY = 0;
    uint32_t penStep = 0; // position in a dotted pen's pattern
    GuiWindow window = nullptr;
};

struct GuiWindowRecord {
    PixelBitmapRecord* buffer = nullptr;
    GuiWindowClient* client = nullptr;
    int32_t contextUsers = 0; // contexts handed out and not released
    void* parent = nullptr;
    bool isTextEntry = false;
    char text[kTextEntryCapacity] = {};
    GuiTextEntryClient* entryClient = nullptr;
    GuiWindowRecord* owner = nullptr; // a text entry's frame window
    virtual ~GuiWindowRecord() = default;
};

class PixelBackend : public GuiBackend {
  public:
    PixelBackend();
    ~PixelBackend() override;

    // Fonts made from now on use `engine`. The backend's own default font
    // lets go of the previous engine (it reopens through the new one when
    // next needed), so an engine may be destroyed once it is replaced.
    void setFontEngine(PixelFontEngine* engine);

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

    int32_t mouseState() override { return 0; }
    ViewPoint cursorPosition(GuiWindow) override { return ViewPoint(0, 0); }

    bool registerFrameClass() override;
    void unregisterFrameClass() override;
    GuiWindow createFrameWindow(void* parent, int32_t width, int32_t height,
                                GuiWindowClient* client) override;
    void setWindowClient(GuiWindow window, GuiWindowClient* client) override;
    void destroyWindow(GuiWindow window) override;
    void processEvents(GuiWindow) override {}
    ViewPoint windowScreenOrigin(GuiWindow) override { return ViewPoint(0, 0); }

    GuiWindow createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                              const FontRequest& font, GuiTextEntryClient* client) override;
    void readTextEntry(GuiWindow entry, char* text, int32_t capacity) override;
    void destroyTextEntry(GuiWindow entry) override;
    int32_t runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                         int32_t count) override;

    // --- direct access, for the window layer above and for tests ----------
    // A colour bitmap from pixels (top row first); null when too large.
    GuiObject createBitmapFromPixels(int32_t width, int32_t height, const uint32_t* pixels);
    static PixelBitmapRecord* bitmapOf(GuiObject object);
    uint32_t pixel(GuiContext context, int32_t x, int32_t y) const;
    PixelBitmapRecord* windowBuffer(GuiWindow window) const;
    // What the window procedure would do for a paint or a press.
    void deliverPaint(GuiWindow window);
    void deliverMouseDown(GuiWindow window, ViewPoint where);
    // Replaces an entry's text as typing would, then (finish) ends it as
    // Return would.
    void typeIntoEntry(GuiWindow entry, const char* text, bool finish);
    GuiWindow lastTextEntry() const { return lastEntry_; }
    // The answer of the next pop-up lists, and what the last one showed.
    void setPopupAnswer(int32_t index) { popupAnswer_ = index; }
    int32_t popupItemCount() const { return popupCount_; }
    const GuiMenuItem* popupItems() const { return popupItems_; }
    ViewPoint popupPosition() const { return popupAt_; }
    int32_t popupRuns() const { return popupRuns_; }

    // Live objects the backend handed out and that were not given back.
    int32_t liveObjects() const { return liveObjects_; }
    int32_t liveContexts() const { return liveContexts_; }
    int32_t liveWindows() const { return liveWindows_; }
    int32_t classRegistrations() const { return classRegistrations_; }
    int32_t classRegisterCalls() const { return classRegisterCalls_; }

  protected:
    // The bytes of bitmap resource `id`; the embedded table by default.
    virtual const uint8_t* resourceBytes(int32_t id, size_t* size);
    // Makes the window record; the X11 backend makes a larger one.
    virtual GuiWindowRecord* newWindowRecord();
    PixelBitmapRecord* newBitmap(int32_t width, int32_t height, bool mono);
    void attachWindowBuffer(GuiWindowRecord* window, int32_t width, int32_t height);
    void freeWindowRecord(GuiWindowRecord* window);

    PixelFontEngine* fontEngine_ = nullptr;
    int32_t liveObjects_ = 0;
    int32_t liveContexts_ = 0;
    int32_t liveWindows_ = 0;

  private:
    void plot(GuiContextRecord* context, int32_t x, int32_t y, uint32_t color);
    void initialiseContext(GuiContextRecord* context);

    GuiObjectRecord* stockNullPen_;
    GuiObjectRecord* stockPen_;
    GuiObjectRecord* stockBrush_;
    GuiObjectRecord* stockFont_;
    PixelBitmapRecord* stockBitmap_;
    int32_t classRegistrations_ = 0;
    int32_t classRegisterCalls_ = 0;
    int32_t popupAnswer_ = -1;
    GuiMenuItem popupItems_[128] = {};
    int32_t popupCount_ = 0;
    int32_t popupRuns_ = 0;
    ViewPoint popupAt_;
    GuiWindow lastEntry_ = nullptr;
};

// Bitmap resources built into this binary: the file bytes of resource `id`,
// or null. Defined by the generated resource table of the final binary.
extern "C" const uint8_t* tamoEmbeddedBitmap(int32_t id, size_t* size);
