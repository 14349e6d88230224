/*
 * Wraps a drawing context and keeps one pen, brush and font of its own selected in it. The
 * constructor remembers the objects it finds, the setters create replacements, and the destructor
 * puts the found ones back. A setter selects the new object before deleting the old one, so a
 * selected object is not deleted. With a null context the setters still record their settings but
 * create nothing.
 */
#include "gui/DrawSurface.h"

// The current objects are saved before the setters run, because those select this surface's own
// pen and brush. The font is only saved here; selectFont makes one on demand.
DrawSurface::DrawSurface(PanelFrame* frame, GuiContext context, GuiWindow window)
    : context_(context), window_(window), frame_(frame) {
    if (context_ == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    savedBrush_ = backend.currentObject(context_, GuiObjectKind::Brush);
    savedPen_ = backend.currentObject(context_, GuiObjectKind::Pen);
    savedFont_ = backend.currentObject(context_, GuiObjectKind::Font);
    backend.setBackgroundOpaque(context_, false);
    setPenColor(penColor_);
    setPenStyle(penStyle_);
    setBrushColor(brushColor_);
    setTextColor(textColor_);
}

// The saved objects are selected first, since GDI objects must not be deleted while they are
// selected in a context.
DrawSurface::~DrawSurface() {
    GuiBackend& backend = guiBackend();
    if (context_ != nullptr) {
        if (savedBrush_ != nullptr)
            backend.selectObject(context_, savedBrush_);
        if (savedPen_ != nullptr)
            backend.selectObject(context_, savedPen_);
        if (savedFont_ != nullptr)
            backend.selectObject(context_, savedFont_);
    }
    if (brush_ != nullptr)
        backend.deleteObject(brush_);
    if (pen_ != nullptr)
        backend.deleteObject(pen_);
    if (font_ != nullptr)
        backend.deleteObject(font_);
}

// Takes ownership of the pen: it is either selected and kept, or deleted at once when there is no
// context. A null pen leaves the previous one in use.
void DrawSurface::replacePen(GuiObject pen) {
    if (pen == nullptr || context_ == nullptr) {
        if (pen != nullptr)
            guiBackend().deleteObject(pen);
        return;
    }
    guiBackend().selectObject(context_, pen);
    if (pen_ != nullptr)
        guiBackend().deleteObject(pen_);
    pen_ = pen;
}

void DrawSurface::setPenColor(RgbColor color) {
    penColor_ = color;
    if (context_ == nullptr)
        return;
    replacePen(guiBackend().createPen(systemPenStyle_, penWidth_, color.systemValue()));
}

void DrawSurface::setPenStyle(int32_t style) {
    penStyle_ = style;
    systemPenStyle_ = style == 1 ? kPenDotted : kPenSolid;
    if (context_ == nullptr)
        return;
    replacePen(guiBackend().createPen(systemPenStyle_, penWidth_, penColor_.systemValue()));
}

int32_t DrawSurface::setBrushColor(RgbColor color) {
    brushColor_ = color;
    if (context_ == nullptr)
        return 0;
    GuiBackend& backend = guiBackend();
    backend.setBackgroundColor(context_, color.systemValue());
    int32_t error = 0;
    GuiObject brush = backend.createBrush(color.systemValue(), &error);
    // The fallback of -1 keeps a failure distinct from success when the backend reports no error
    // code. The recorded colour and the background colour have already changed by then.
    if (brush == nullptr)
        return error != 0 ? error : -1;
    backend.selectObject(context_, brush);
    if (brush_ != nullptr)
        backend.deleteObject(brush_);
    brush_ = brush;
    return 0;
}

void DrawSurface::setTextColor(RgbColor color) {
    textColor_ = color;
    if (context_ != nullptr)
        guiBackend().setTextColor(context_, color.systemValue());
}

void DrawSurface::selectFont(int32_t index, int32_t size) {
    if (index < 0 || index >= kFontPresetCount)
        index = 0;
    // The size is settled before the context check, so fontSize() answers it even when no font can
    // be made.
    fontSize_ = size != 0 ? size : kFontPresets[index].size;
    if (context_ == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    GuiObject font = backend.createFont(makeFontRequest(index, fontSize_));
    if (font == nullptr)
        return;
    backend.selectObject(context_, font);
    if (font_ != nullptr)
        backend.deleteObject(font_);
    font_ = font;
}

void DrawSurface::movePen(ViewPoint point) {
    if (context_ != nullptr)
        guiBackend().moveTo(context_, point.x, point.y);
}

void DrawSurface::drawLineTo(ViewPoint point) {
    if (context_ != nullptr)
        guiBackend().lineTo(context_, point.x, point.y);
}

// Each line leaves out its end point, but the next one starts there, and the last ends on the
// corner where the first began. All four corners are therefore painted.
void DrawSurface::outlineRect(const ViewRect& rect) {
    movePen(ViewPoint(rect.left, rect.top));
    drawLineTo(ViewPoint(rect.right, rect.top));
    drawLineTo(ViewPoint(rect.right, rect.bottom));
    drawLineTo(ViewPoint(rect.left, rect.bottom));
    drawLineTo(ViewPoint(rect.left, rect.top));
}

void DrawSurface::paintRect(const ViewRect& rect) {
    if (context_ == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    GuiObject previousPen = backend.selectObject(context_, backend.nullPen());
    // fillRect excludes right and bottom, so only left and top move in: a rect from 10 to 20 fills
    // 11 to 19 and leaves the outline intact.
    backend.fillRect(context_, ViewRect(rect.left + 1, rect.top + 1, rect.right, rect.bottom),
                     brush_ != nullptr ? brush_
                                       : backend.currentObject(context_, GuiObjectKind::Brush));
    if (previousPen != nullptr)
        backend.selectObject(context_, previousPen);
}

void DrawSurface::drawText(const char* text, const ViewRect& rect, bool opaque, int32_t alignment) {
    if (context_ == nullptr || text == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    backend.setBackgroundOpaque(context_, opaque);
    ViewRect area = rect;
    // Any alignment other than 1 or 2 is treated as left, with the text moved in by one pixel.
    if (alignment != 1 && alignment != 2) {
        alignment = 0;
        area.left += 1;
    }
    backend.drawText(context_, text, area, alignment);
    // Returns to the transparent background set by the constructor, so an opaque text does not
    // affect later drawing.
    backend.setBackgroundOpaque(context_, false);
}

int32_t DrawSurface::readMouseState() {
    return guiBackend().mouseState();
}

void DrawSurface::readMousePosition(ViewPoint* where) {
    if (where != nullptr)
        *where = guiBackend().cursorPosition(window_);
}
