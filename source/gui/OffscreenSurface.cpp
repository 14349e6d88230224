/*
 * Builds a memory bitmap with its own drawing context, fills it with a colour or a picture, and
 * copies parts of it to another surface. Both constructors set the size first, then call
 * createMemory, and paint only if that left a context. The destructor undoes the selections before
 * it deletes the context and the bitmap.
 */
#include "gui/OffscreenSurface.h"

#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"

OffscreenSurface::OffscreenSurface(PanelFrame* frame, int32_t width, int32_t height,
                                   RgbColor background)
    : DrawSurface(frame, nullptr, nullptr), width_(width), height_(height),
      background_(background) {
    createMemory(frame);
    // Creation failed: the object stays usable as an empty surface, and blitTo then does nothing.
    if (context_ == nullptr)
        return;
    setBrushColor(background_);
    setPenColor(background_);
    // The fill covers the inside, the outline the top row and left column.
    paintRect(ViewRect(0, 0, width_, height_));
    outlineRect(ViewRect(0, 0, width_, height_));
}

OffscreenSurface::OffscreenSurface(PanelFrame* frame, PanelBitmap* bitmap, int32_t width,
                                   int32_t height, RgbColor fill)
    : DrawSurface(frame, nullptr, nullptr), width_(width), height_(height), background_(fill) {
    // The picture's size must replace the requested one before createMemory, which allocates from
    // width_ and height_.
    if (bitmap != nullptr && bitmap->isLoaded()) {
        width_ = bitmap->width();
        height_ = bitmap->height();
    }
    createMemory(frame);
    if (context_ == nullptr)
        return;
    if (bitmap != nullptr && bitmap->isLoaded()) {
        bitmap->blit(this, ViewRect(0, 0, width_, height_), ViewPoint(0, 0));
    } else {
        setBrushColor(fill);
        setPenColor(fill);
        paintRect(ViewRect(0, 0, width_, height_));
        outlineRect(ViewRect(0, 0, width_, height_));
    }
}

// Sets context_ only after both the memory context and its bitmap exist, so a non-null context_
// means the surface is complete. Each failure path gives back what was acquired before it.
void OffscreenSurface::createMemory(PanelFrame* frame) {
    GuiBackend& backend = guiBackend();
    GuiWindow window = frame != nullptr ? frame->systemWindow() : nullptr;
    GuiContext windowContext = window != nullptr ? backend.windowContext(window) : nullptr;
    GuiContext memory = backend.createMemoryContext(windowContext);
    if (memory == nullptr) {
        if (windowContext != nullptr)
            backend.releaseWindowContext(window, windowContext);
        return;
    }
    // Without a window: a colour bitmap compatible with the screen (a fresh
    // memory context itself would give a monochrome one).
    GuiObject bitmap = backend.createCompatibleBitmap(windowContext, width_, height_);
    // Released only now, since the bitmap creation above still needed it to match the window's
    // colour format; from here on the window is no longer involved.
    if (windowContext != nullptr)
        backend.releaseWindowContext(window, windowContext);
    if (bitmap == nullptr) {
        backend.deleteMemoryContext(memory);
        return;
    }
    memoryBitmap_ = bitmap;
    ownsBitmap_ = true;
    // The bitmap that was selected before is kept, so that the destructor can put it back and free
    // ours for deletion.
    previousBitmap_ = backend.selectObject(memory, bitmap);
    context_ = memory;
    // A memory context starts with the system's objects; remember them so
    // that the base part can restore them before the context goes.
    savedBrush_ = backend.currentObject(context_, GuiObjectKind::Brush);
    savedPen_ = backend.currentObject(context_, GuiObjectKind::Pen);
    savedFont_ = backend.currentObject(context_, GuiObjectKind::Font);
    // Text drawn here leaves the pixels between its strokes as they are.
    backend.setBackgroundOpaque(context_, false);
}

OffscreenSurface::~OffscreenSurface() {
    GuiBackend& backend = guiBackend();
    if (context_ != nullptr) {
        if (savedBrush_ != nullptr)
            backend.selectObject(context_, savedBrush_);
        if (savedPen_ != nullptr)
            backend.selectObject(context_, savedPen_);
        if (savedFont_ != nullptr)
            backend.selectObject(context_, savedFont_);
        // The base destructor runs after this one, so the saved objects and the context are
        // cleared once they have been dealt with.
        savedBrush_ = savedPen_ = savedFont_ = nullptr;
        if (previousBitmap_ != nullptr)
            backend.selectObject(context_, previousBitmap_);
        backend.deleteMemoryContext(context_);
        context_ = nullptr;
    }
    // Deleted last, because a bitmap cannot be deleted while it is selected into a context.
    if (ownsBitmap_ && memoryBitmap_ != nullptr)
        backend.deleteObject(memoryBitmap_);
    memoryBitmap_ = nullptr;
}

void OffscreenSurface::blitTo(DrawSurface* destination, const ViewRect& destRect,
                              ViewPoint sourceOffset) {
    if (destination == nullptr || destination->context() == nullptr || context_ == nullptr)
        return;
    // Copies without scaling: destRect (10, 20, 60, 50) with source offset (0, 30) takes 50 x 30
    // pixels from (0, 30) here and puts them at (10, 20).
    guiBackend().bitBlt(destination->context(), destRect.left, destRect.top, destRect.width(),
                        destRect.height(), context_, sourceOffset.x, sourceOffset.y,
                        RasterOp::Copy);
}
