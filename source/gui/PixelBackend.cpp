/*
 * Implements the drawing backend in plain memory: windows and bitmaps are arrays of 32-bit pixels,
 * and lines, fills, text and block copies are computed pixel by pixel. A context holds the
 * selected pen, brush, font and target bitmap; shapes and glyphs reach that bitmap through plot,
 * while bitBlt writes to it directly. Windows get input through explicit deliver calls, and text
 * entries and popup menus are records that a caller fills in or answers. Counters of live objects,
 * contexts and windows follow creation and deletion, so every create needs its matching delete or
 * release.
 */
#include "gui/PixelBackend.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "gui/BmpReader.h"

namespace {
constexpr uint32_t kColorMask = 0xFFFFFF;
// Dotted lines: this many pixels on, then as many off.
constexpr uint32_t kDotLength = 1;
// Largest bitmap the backend makes, in pixels per side.
constexpr int32_t kMaxBitmapSide = 16384;

// With drawsNothing set, lineTo moves the current position but plots no pixel.
struct PenRecord : GuiObjectRecord {
    int32_t style;
    uint32_t color;
    bool drawsNothing;
    PenRecord(int32_t s, uint32_t c, bool none)
        : GuiObjectRecord(GuiObjectKind::Pen), style(s), color(c), drawsNothing(none) {}
};

struct BrushRecord : GuiObjectRecord {
    uint32_t color;
    explicit BrushRecord(uint32_t c) : GuiObjectRecord(GuiObjectKind::Brush), color(c) {}
};

// Remembers the engine that opened engineFont, because the handle must be closed by that same
// engine even after the backend has been given another one.
struct FontRecord : GuiObjectRecord {
    FontRequest request;
    void* engineFont = nullptr;
    PixelFontEngine* engine = nullptr;
    explicit FontRecord(const FontRequest& r) : GuiObjectRecord(GuiObjectKind::Font), request(r) {}
    ~FontRecord() override {
        if (engine != nullptr && engineFont != nullptr)
            engine->closeFont(engineFont);
    }
};

// Only pure white becomes 1: 0xFFFFFF gives 1, while 0xFFFFFE gives 0.
uint32_t toMono(uint32_t color) {
    return (color & kColorMask) == kColorMask ? 1u : 0u;
}
} // namespace

PixelBitmapRecord::~PixelBitmapRecord() {
    std::free(pixels);
}

PixelBackend::PixelBackend() {
    stockNullPen_ = new (std::nothrow) PenRecord(kPenSolid, 0, true);
    stockPen_ = new (std::nothrow) PenRecord(kPenSolid, 0, false);
    stockBrush_ = new (std::nothrow) BrushRecord(kColorMask);
    stockFont_ = new (std::nothrow) FontRecord(makeFontRequest(3, 0));
    stockBitmap_ = new (std::nothrow) PixelBitmapRecord();
    // The stock mark makes deleteObject ignore these shared objects, so a caller that deletes
    // whatever it got back from selectObject does no harm to other contexts.
    for (GuiObjectRecord* stock : {stockNullPen_, stockPen_, stockBrush_, stockFont_,
                                   static_cast<GuiObjectRecord*>(stockBitmap_)})
        if (stock != nullptr)
            stock->stock = true;
    if (stockBitmap_ != nullptr) {
        // A single one-bit pixel, the bitmap a new memory context holds until another is selected.
        stockBitmap_->width = stockBitmap_->height = 1;
        stockBitmap_->mono = true;
        stockBitmap_->pixels = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    }
}

PixelBackend::~PixelBackend() {
    // Deleted directly, since deleteObject skips stock objects. They were not counted in
    // liveObjects_ either.
    delete stockNullPen_;
    delete stockPen_;
    delete stockBrush_;
    delete stockFont_;
    delete stockBitmap_;
}

void PixelBackend::setFontEngine(PixelFontEngine* engine) {
    auto* stock = static_cast<FontRecord*>(stockFont_);
    // Only the stock font is detached from its old engine; drawText opens it again with the new
    // one. Fonts from createFont keep the engine they were opened with, so that engine must
    // outlive them.
    if (stock != nullptr && stock->engine != nullptr && stock->engine != engine) {
        if (stock->engineFont != nullptr)
            stock->engine->closeFont(stock->engineFont);
        stock->engine = nullptr;
        stock->engineFont = nullptr;
    }
    fontEngine_ = engine;
}

// --- contexts -------------------------------------------------------------

void PixelBackend::initialiseContext(GuiContextRecord* context) {
    // Default state for both kinds of context. White background and black text matter beyond text
    // drawing: bitBlt uses them to expand one-bit sources, and PanelBitmap's keyed drawing relies
    // on that.
    context->pen = stockPen_;
    context->brush = stockBrush_;
    context->font = stockFont_;
    context->opaque = true;
    context->backgroundColor = kColorMask;
    context->textColor = 0;
    context->mapMode = 1;
    context->penX = context->penY = 0;
}

GuiContext PixelBackend::windowContext(GuiWindow window) {
    if (window == nullptr || window->buffer == nullptr)
        return nullptr;
    // A fresh context in the default state for every caller, as the system
    // gives for windows without a context of their own.
    auto* context = new (std::nothrow) GuiContextRecord();
    if (context == nullptr)
        return nullptr;
    initialiseContext(context);
    // The context draws straight into the window's buffer, so releasing it has nothing to copy.
    context->bitmap = window->buffer;
    context->window = window;
    ++window->contextUsers;
    ++liveContexts_;
    return context;
}

void PixelBackend::releaseWindowContext(GuiWindow window, GuiContext context) {
    // A context is accepted back only by the window it came from; a mismatched pair is ignored and
    // the context stays alive.
    if (window == nullptr || context == nullptr || context->window != window)
        return;
    --window->contextUsers;
    --liveContexts_;
    delete context;
}

GuiContext PixelBackend::createMemoryContext(GuiContext) {
    auto* context = new (std::nothrow) GuiContextRecord();
    if (context == nullptr)
        return nullptr;
    initialiseContext(context);
    // Drawing before a bitmap is selected reaches just the one-pixel stock bitmap.
    context->bitmap = stockBitmap_;
    ++liveContexts_;
    return context;
}

void PixelBackend::deleteMemoryContext(GuiContext context) {
    // Window contexts are refused here because their window also counts them; they go through
    // releaseWindowContext.
    if (context == nullptr || context->window != nullptr)
        return;
    delete context;
    --liveContexts_;
}

GuiObject PixelBackend::currentObject(GuiContext context, GuiObjectKind kind) {
    if (context == nullptr)
        return nullptr;
    switch (kind) {
    case GuiObjectKind::Pen:
        return context->pen;
    case GuiObjectKind::Brush:
        return context->brush;
    case GuiObjectKind::Font:
        return context->font;
    case GuiObjectKind::Bitmap:
        return context->bitmap;
    }
    return nullptr;
}

GuiObject PixelBackend::selectObject(GuiContext context, GuiObject object) {
    // Returns what was selected before, so the caller can put it back. The context keeps a bare
    // pointer without owning it, so an object must stay alive for as long as it is selected.
    if (context == nullptr || object == nullptr)
        return nullptr;
    GuiObject previous = nullptr;
    switch (object->kind) {
    case GuiObjectKind::Pen:
        previous = context->pen;
        context->pen = object;
        break;
    case GuiObjectKind::Brush:
        previous = context->brush;
        context->brush = object;
        break;
    case GuiObjectKind::Font:
        previous = context->font;
        context->font = object;
        break;
    case GuiObjectKind::Bitmap:
        // A window's context keeps its window buffer.
        if (context->window != nullptr)
            return nullptr;
        previous = context->bitmap;
        context->bitmap = static_cast<PixelBitmapRecord*>(object);
        break;
    }
    return previous;
}

void PixelBackend::setBackgroundOpaque(GuiContext context, bool opaque) {
    if (context != nullptr)
        context->opaque = opaque;
}

void PixelBackend::setBackgroundColor(GuiContext context, uint32_t color) {
    // Cut to 24 bits because bitBlt compares this value with source pixels cut the same way; stray
    // high bits would keep them from matching.
    if (context != nullptr)
        context->backgroundColor = color & kColorMask;
}

void PixelBackend::setTextColor(GuiContext context, uint32_t color) {
    if (context != nullptr)
        context->textColor = color & kColorMask;
}

int32_t PixelBackend::mapMode(GuiContext context) {
    return context != nullptr ? context->mapMode : 1;
}

void PixelBackend::setMapMode(GuiContext context, int32_t mode) {
    // Stored so that mapMode can report it; no drawing code here scales by it.
    if (context != nullptr)
        context->mapMode = mode;
}

// Only the one-to-one mapping exists here.
void PixelBackend::deviceToLogical(GuiContext, ViewPoint*) {}

// --- objects --------------------------------------------------------------

GuiObject PixelBackend::createPen(int32_t style, int32_t, uint32_t color) {
    // The width argument is ignored, so lines are one pixel thick. Style 5 gives a pen that draws
    // nothing.
    auto* pen = new (std::nothrow) PenRecord(style, color & kColorMask, style == 5);
    if (pen != nullptr)
        ++liveObjects_;
    return pen;
}

GuiObject PixelBackend::createBrush(uint32_t color, int32_t* error) {
    auto* brush = new (std::nothrow) BrushRecord(color & kColorMask);
    if (brush == nullptr) {
        // The error is written only on failure, so after a success the caller's variable keeps its
        // earlier content.
        if (error != nullptr)
            *error = 8; // not enough memory
        return nullptr;
    }
    ++liveObjects_;
    return brush;
}

GuiObject PixelBackend::createFont(const FontRequest& request) {
    auto* font = new (std::nothrow) FontRecord(request);
    if (font == nullptr)
        return nullptr;
    // Without an engine the font is still created, and drawText opens it at first use.
    if (fontEngine_ != nullptr) {
        font->engine = fontEngine_;
        font->engineFont = fontEngine_->openFont(request);
    }
    ++liveObjects_;
    return font;
}

GuiObject PixelBackend::nullPen() {
    return stockNullPen_;
}

void PixelBackend::deleteObject(GuiObject object) {
    // Does not check whether a context still has the object selected; the caller must select
    // something else first.
    if (object == nullptr || object->stock)
        return;
    delete object;
    --liveObjects_;
}

// --- drawing --------------------------------------------------------------

void PixelBackend::plot(GuiContextRecord* context, int32_t x, int32_t y, uint32_t color) {
    // Clips to the target bitmap, so lines, fills and text may pass coordinates outside it. Rows
    // lie one after another: in a bitmap 100 wide, pixel (5, 2) has index 205.
    PixelBitmapRecord* target = context->bitmap;
    if (target == nullptr || target->pixels == nullptr || x < 0 || y < 0 || x >= target->width ||
        y >= target->height)
        return;
    target->pixels[static_cast<size_t>(y) * static_cast<size_t>(target->width) +
                   static_cast<size_t>(x)] = target->mono ? toMono(color) : color;
}

void PixelBackend::moveTo(GuiContext context, int32_t x, int32_t y) {
    if (context == nullptr)
        return;
    context->penX = x;
    context->penY = y;
    // Restarts the dot pattern. Successive lineTo calls without a moveTo carry the pattern on
    // round the corners.
    context->penStep = 0;
}

void PixelBackend::lineTo(GuiContext context, int32_t x, int32_t y) {
    if (context == nullptr)
        return;
    const auto* pen = static_cast<const PenRecord*>(context->pen);
    int32_t cx = context->penX;
    int32_t cy = context->penY;
    // The position moves before the pen is checked, so a pen that draws nothing still advances it.
    context->penX = x;
    context->penY = y;
    if (pen == nullptr || pen->drawsNothing)
        return;
    // From the current position, stopping before the end point: one pixel
    // per step along the major axis, the minor coordinate rounded to the
    // nearest pixel. Where the ideal line passes exactly between two pixels
    // the system's line drawing takes the one with the smaller coordinate,
    // whichever way the line runs; so does this.
    const int32_t dx = x > cx ? x - cx : cx - x;
    const int32_t dy = y > cy ? y - cy : cy - y;
    const int32_t sx = x > cx ? 1 : -1;
    const int32_t sy = y > cy ? 1 : -1;
    const bool xMajor = dx >= dy;
    // 64-bit because 2 * i * minor can exceed 32 bits on long lines. When start and end coincide,
    // major is 0 and the loop does not run, so there is no division by zero.
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const int32_t minorStep = xMajor ? sy : sx;
    // Decides the ties. From (0,0) to (4,2) the bias is 3 and y runs 0, 0, 1, 1. From (0,0) to
    // (4,-2) it is 4 and y runs 0, -1, -1, -2. At x = 1 the ideal line is halfway in both cases,
    // and the smaller y is taken.
    const int64_t bias = minorStep > 0 ? major - 1 : major;
    for (int64_t i = 0; i < major; ++i) {
        const auto along = static_cast<int32_t>(i);
        const auto across = static_cast<int32_t>((2 * i * minor + bias) / (2 * major));
        const int32_t px = xMajor ? cx + along * sx : cx + across * sx;
        const int32_t py = xMajor ? cy + across * sy : cy + along * sy;
        // With a dot length of 1, steps 0, 2 and 4 are drawn and 1 and 3 skipped. Skipped and
        // clipped pixels count as steps too, which keeps the pattern even.
        const bool on = pen->style != kPenDotted || (context->penStep / kDotLength) % 2 == 0;
        if (on)
            plot(context, px, py, pen->color);
        ++context->penStep;
    }
}

void PixelBackend::fillRect(GuiContext context, const ViewRect& rect, GuiObject brush) {
    // Uses the brush passed in, not the one selected in the context. The right and bottom edges
    // are left out, so left 10 and right 13 fill columns 10, 11 and 12.
    if (context == nullptr || brush == nullptr || brush->kind != GuiObjectKind::Brush)
        return;
    const uint32_t color = static_cast<const BrushRecord*>(brush)->color;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            plot(context, x, y, color);
}

void PixelBackend::drawText(GuiContext context, const char* text, const ViewRect& rect,
                            int32_t alignment) {
    if (context == nullptr || text == nullptr || context->font == nullptr)
        return;
    auto* font = static_cast<FontRecord*>(context->font);
    if (font->engine == nullptr && fontEngine_ != nullptr) {
        // The stock font, or one made before an engine was set: open it now.
        font->engine = fontEngine_;
        font->engineFont = fontEngine_->openFont(font->request);
    }
    if (font->engine == nullptr || font->engineFont == nullptr)
        return;
    PixelFontEngine* engine = font->engine;
    int32_t ascent = 0;
    int32_t descent = 0;
    engine->fontMetrics(font->engineFont, &ascent, &descent);
    // Bounds the scan at 4096 bytes, and both loops below use this same length.
    const size_t length = strnlen(text, 4096);
    int32_t width = 0;
    // The full width is measured first because centring and right alignment need it. A character
    // without a glyph adds nothing here and is skipped when drawing, so both passes agree. The
    // cast keeps bytes above 127 from turning negative where char is signed.
    for (size_t i = 0; i < length; ++i) {
        PixelGlyph glyph;
        if (engine->glyph(font->engineFont, static_cast<uint8_t>(text[i]), &glyph))
            width += glyph.advance;
    }
    const int32_t height = ascent + descent;
    int32_t x = rect.left;
    if (alignment == 1)
        x = rect.left + (rect.width() - width) / 2;
    else if (alignment == 2)
        x = rect.right - width;
    // Centred vertically on ascent plus descent: with 9 and 3 in a height of 20, the text box
    // starts 4 down and the baseline lies 13 down.
    const int32_t y = rect.top + (rect.height() - height) / 2;
    // plot clips to the bitmap only; this test also keeps text within its own rectangle.
    auto inside = [&rect](int32_t px, int32_t py) {
        return px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
    };
    // Fills just the box behind the text, not the whole rectangle, and comes before the glyphs so
    // that it cannot cover them.
    if (context->opaque)
        for (int32_t py = y; py < y + height; ++py)
            for (int32_t px = x; px < x + width; ++px)
                if (inside(px, py))
                    plot(context, px, py, context->backgroundColor);
    const int32_t baseline = y + ascent;
    for (size_t i = 0; i < length; ++i) {
        PixelGlyph glyph;
        if (!engine->glyph(font->engineFont, static_cast<uint8_t>(text[i]), &glyph))
            continue;
        for (int32_t gy = 0; gy < glyph.height; ++gy)
            for (int32_t gx = 0; gx < glyph.width; ++gx) {
                // Coverage is on or off: a non-zero byte gives the full text colour, with no
                // blending at the edges.
                if (glyph.bits[gy * glyph.pitch + gx] == 0)
                    continue;
                const int32_t px = x + glyph.left + gx;
                // glyph.top counts upwards from the baseline, so a glyph with top 9 has its first
                // row 9 pixels above it.
                const int32_t py = baseline - glyph.top + gy;
                if (inside(px, py))
                    plot(context, px, py, context->textColor);
            }
        x += glyph.advance;
    }
}

// --- bitmaps --------------------------------------------------------------

PixelBitmapRecord* PixelBackend::newBitmap(int32_t width, int32_t height, bool mono) {
    // Also keeps the allocation size in range: 16384 by 16384 pixels of 4 bytes is 1 GiB, which
    // still fits a 32-bit size_t.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    auto* bitmap = new (std::nothrow) PixelBitmapRecord();
    if (bitmap == nullptr)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->mono = mono;
    // Zeroed memory makes a new colour bitmap black and a new one-bit bitmap all 0.
    bitmap->pixels = static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t)));
    if (bitmap->pixels == nullptr) {
        // Not counted yet at this point, so liveObjects_ stays as it is.
        delete bitmap;
        return nullptr;
    }
    ++liveObjects_;
    return bitmap;
}

GuiObject PixelBackend::createCompatibleBitmap(GuiContext context, int32_t width, int32_t height) {
    // Like the system: compatible with a memory context that still holds its
    // initial one-bit bitmap means one-bit.
    const bool mono = context != nullptr && context->bitmap != nullptr && context->bitmap->mono;
    return newBitmap(width, height, mono);
}

GuiObject PixelBackend::createMonoBitmap(int32_t width, int32_t height) {
    return newBitmap(width, height, true);
}

GuiObject PixelBackend::createBitmapFromPixels(int32_t width, int32_t height,
                                               const uint32_t* pixels) {
    PixelBitmapRecord* bitmap = newBitmap(width, height, false);
    // Null pixels are allowed and leave the bitmap black.
    if (bitmap != nullptr && pixels != nullptr)
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
            bitmap->pixels[i] = pixels[i] & kColorMask;
    return bitmap;
}

const uint8_t* PixelBackend::resourceBytes(int32_t id, size_t* size) {
    return tamoEmbeddedBitmap(id, size);
}

GuiObject PixelBackend::loadBitmap(int32_t id) {
    size_t size = 0;
    const uint8_t* data = resourceBytes(id, &size);
    BmpInfo info;
    // The header is read first because the bitmap must have its final size before the pixels can
    // be decoded into it.
    if (data == nullptr || bmpReadInfo(data, size, &info) != BmpResult::Ok)
        return nullptr;
    PixelBitmapRecord* bitmap = newBitmap(info.width, info.height, false);
    if (bitmap == nullptr)
        return nullptr;
    if (bmpDecode(data, size, bitmap->pixels,
                  static_cast<size_t>(info.width) * static_cast<size_t>(info.height)) !=
        BmpResult::Ok) {
        // newBitmap has already counted this bitmap, so the count is taken back along with it.
        delete bitmap;
        --liveObjects_;
        return nullptr;
    }
    return bitmap;
}

PixelBitmapRecord* PixelBackend::bitmapOf(GuiObject object) {
    // The kind is checked before the cast, so passing a pen or a font gives null instead of a
    // misread record.
    return object != nullptr && object->kind == GuiObjectKind::Bitmap
               ? static_cast<PixelBitmapRecord*>(object)
               : nullptr;
}

bool PixelBackend::bitmapSize(GuiObject bitmap, int32_t* width, int32_t* height) {
    PixelBitmapRecord* record = bitmapOf(bitmap);
    if (record == nullptr)
        return false;
    if (width != nullptr)
        *width = record->width;
    if (height != nullptr)
        *height = record->height;
    return true;
}

bool PixelBackend::bitBlt(GuiContext dest, int32_t x, int32_t y, int32_t width, int32_t height,
                          GuiContext source, int32_t sourceX, int32_t sourceY, RasterOp op) {
    if (dest == nullptr || source == nullptr || dest->bitmap == nullptr ||
        source->bitmap == nullptr || dest->bitmap->pixels == nullptr ||
        source->bitmap->pixels == nullptr || width <= 0 || height <= 0)
        return false;
    PixelBitmapRecord* to = dest->bitmap;
    const PixelBitmapRecord* from = source->bitmap;
    const bool sameBitmap = to == from;
    // Overlapping copies within one bitmap read from a snapshot.
    uint32_t* snapshot = nullptr;
    // The snapshot costs a copy of the whole bitmap, but the loop can then run in one direction
    // whichever way the areas overlap.
    if (sameBitmap) {
        const size_t count = static_cast<size_t>(from->width) * static_cast<size_t>(from->height);
        snapshot = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
        if (snapshot == nullptr)
            return false;
        std::memcpy(snapshot, from->pixels, count * sizeof(uint32_t));
    }
    const uint32_t* sourcePixels = sameBitmap ? snapshot : from->pixels;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t sy = sourceY + row;
        const int32_t dy = y + row;
        // Clipping is done per pixel against both bitmaps, and destination pixels without a source
        // pixel stay as they were. A copy from sourceX -5 leaves the first five columns alone.
        if (sy < 0 || sy >= from->height || dy < 0 || dy >= to->height)
            continue;
        for (int32_t column = 0; column < width; ++column) {
            const int32_t sx = sourceX + column;
            const int32_t dx = x + column;
            if (sx < 0 || sx >= from->width || dx < 0 || dx >= to->width)
                continue;
            uint32_t s = sourcePixels[static_cast<size_t>(sy) * static_cast<size_t>(from->width) +
                                      static_cast<size_t>(sx)];
            // One-bit to colour uses the destination context's colours: 1 becomes its background
            // and 0 its text colour. Colour to one-bit uses the source context's background: equal
            // pixels become 1. PanelBitmap::buildMask depends on the second rule and blitKeyed on
            // the first.
            if (from->mono && !to->mono)
                s = s != 0 ? dest->backgroundColor : dest->textColor;
            else if (!from->mono && to->mono)
                s = (s & kColorMask) == source->backgroundColor ? 1u : 0u;
            uint32_t& d = to->pixels[static_cast<size_t>(dy) * static_cast<size_t>(to->width) +
                                     static_cast<size_t>(dx)];
            // Keeps results within the destination's format. Inverting a one-bit 1 gives
            // 0xFFFFFFFE, and the mask of 1 reduces that to 0.
            const uint32_t mask = to->mono ? 1u : kColorMask;
            switch (op) {
            case RasterOp::Copy:
                d = s & mask;
                break;
            case RasterOp::NotCopy:
                d = ~s & mask;
                break;
            case RasterOp::And:
                d = (s & d) & mask;
                break;
            case RasterOp::Paint:
                d = (s | d) & mask;
                break;
            }
        }
    }
    std::free(snapshot);
    // True means the operands were usable; a copy clipped away entirely also answers true.
    return true;
}

uint32_t PixelBackend::pixel(GuiContext context, int32_t x, int32_t y) const {
    if (context == nullptr || context->bitmap == nullptr || context->bitmap->pixels == nullptr ||
        x < 0 || y < 0 || x >= context->bitmap->width || y >= context->bitmap->height)
        return 0xFFFFFFFFu;
    return context->bitmap
        ->pixels[static_cast<size_t>(y) * static_cast<size_t>(context->bitmap->width) +
                 static_cast<size_t>(x)];
}

// --- windows --------------------------------------------------------------

bool PixelBackend::registerFrameClass() {
    // Counts calls and does not go down on unregistering, unlike classRegistrations_, which tracks
    // the registrations now held.
    ++classRegisterCalls_;
    ++classRegistrations_;
    return true;
}

void PixelBackend::unregisterFrameClass() {
    if (classRegistrations_ > 0)
        --classRegistrations_;
}

GuiWindowRecord* PixelBackend::newWindowRecord() {
    return new (std::nothrow) GuiWindowRecord();
}

void PixelBackend::attachWindowBuffer(GuiWindowRecord* window, int32_t width, int32_t height) {
    // The buffer comes from newBitmap, so it counts as a live object and is null for sizes that
    // newBitmap refuses.
    window->buffer = newBitmap(width, height, false);
}

void PixelBackend::freeWindowRecord(GuiWindowRecord* window) {
    // Undoes both counts, the buffer's and the window's. Text entries have no buffer, so for them
    // only the window count drops.
    if (window->buffer != nullptr) {
        delete window->buffer;
        --liveObjects_;
    }
    delete window;
    --liveWindows_;
}

GuiWindow PixelBackend::createFrameWindow(void* parent, int32_t width, int32_t height,
                                          GuiWindowClient* client) {
    if (parent == nullptr)
        return nullptr;
    GuiWindowRecord* window = newWindowRecord();
    if (window == nullptr)
        return nullptr;
    // Counted before the buffer is tried, because freeWindowRecord lowers the count on the failure
    // path.
    ++liveWindows_;
    attachWindowBuffer(window, width, height);
    if (window->buffer == nullptr) {
        freeWindowRecord(window);
        return nullptr;
    }
    window->parent = parent;
    window->client = client;
    return window;
}

void PixelBackend::setWindowClient(GuiWindow window, GuiWindowClient* client) {
    if (window != nullptr)
        window->client = client;
}

void PixelBackend::destroyWindow(GuiWindow window) {
    if (window == nullptr)
        return;
    // The client hears of it while the record still exists. An owner that does not want the call
    // clears the client first, as PanelFrame's destructor does.
    if (window->client != nullptr)
        window->client->windowDestroyed();
    freeWindowRecord(window);
}

void PixelBackend::deliverPaint(GuiWindow window) {
    if (window == nullptr || window->client == nullptr)
        return;
    GuiContext context = windowContext(window);
    window->client->windowPaint(context);
    // The context lasts for this one call, so the client must not keep it.
    releaseWindowContext(window, context);
}

void PixelBackend::deliverMouseDown(GuiWindow window, ViewPoint where) {
    if (window == nullptr || window->client == nullptr)
        return;
    GuiContext context = windowContext(window);
    // Returns only when the click has been fully handled, including any tracking that a control
    // does inside it.
    window->client->windowMouseDown(context, where);
    releaseWindowContext(window, context);
}

PixelBitmapRecord* PixelBackend::windowBuffer(GuiWindow window) const {
    return window != nullptr ? window->buffer : nullptr;
}

GuiWindow PixelBackend::createTextEntry(GuiWindow window, const ViewRect&, const char* text,
                                        const FontRequest&, GuiTextEntryClient* client) {
    if (window == nullptr)
        return nullptr;
    // The record holds the text itself and gets no pixel buffer, so windowContext answers null for
    // it. The rectangle and the font are not used.
    GuiWindowRecord* entry = newWindowRecord();
    if (entry == nullptr)
        return nullptr;
    ++liveWindows_;
    entry->isTextEntry = true;
    entry->owner = window;
    entry->entryClient = client;
    if (text != nullptr) {
        const size_t length = strnlen(text, kTextEntryCapacity - 1);
        std::memcpy(entry->text, text, length);
        entry->text[length] = 0;
    }
    lastEntry_ = entry;
    return entry;
}

void PixelBackend::readTextEntry(GuiWindow entry, char* text, int32_t capacity) {
    if (text == nullptr || capacity <= 0)
        return;
    // Emptied first, so a null entry or a window of another kind gives an empty string instead of
    // the caller's old bytes.
    text[0] = 0;
    if (entry == nullptr || !entry->isTextEntry)
        return;
    // One byte is kept for the terminator: a capacity of 8 takes at most 7 characters.
    const size_t length = strnlen(entry->text, static_cast<size_t>(capacity) - 1);
    std::memcpy(text, entry->text, length);
    text[length] = 0;
}

void PixelBackend::destroyTextEntry(GuiWindow entry) {
    if (entry == nullptr || !entry->isTextEntry)
        return;
    // Cleared before the record is freed, so lastEntry_ does not point to a deleted entry.
    if (lastEntry_ == entry)
        lastEntry_ = nullptr;
    freeWindowRecord(entry);
}

void PixelBackend::typeIntoEntry(GuiWindow entry, const char* text, bool finish) {
    if (entry == nullptr || !entry->isTextEntry)
        return;
    // Replaces the whole text rather than adding to it; null keeps the present text, which allows
    // finishing without typing.
    if (text != nullptr) {
        const size_t length = strnlen(text, kTextEntryCapacity - 1);
        std::memcpy(entry->text, text, length);
        entry->text[length] = 0;
    }
    // Comes last because the client may destroy the entry in this call, so the entry is not
    // touched afterwards.
    if (finish && entry->entryClient != nullptr)
        entry->entryClient->textEntryFinished();
}

int32_t PixelBackend::runPopupMenu(GuiWindow, ViewPoint at, const GuiMenuItem* items,
                                   int32_t count) {
    // Shows no menu: the request is recorded and the preset popupAnswer_ decides the result.
    ++popupRuns_;
    popupAt_ = at;
    // A count of -3 becomes 0 and 200 becomes 128, which bounds the copy below.
    popupCount_ = count < 0 ? 0 : (count > 128 ? 128 : count);
    for (int32_t i = 0; i < popupCount_; ++i)
        popupItems_[i] = items[i];
    // An answer outside the recorded items becomes -1: with 5 items, 0 to 4 are passed on and 5 is
    // not.
    return popupAnswer_ >= 0 && popupAnswer_ < popupCount_ ? popupAnswer_ : -1;
}
