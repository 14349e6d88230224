/*
 * Loads a bitmap resource and copies parts of it to a drawing surface, either opaque or with the
 * key colour left out. The opaque path is a single copy through a temporary memory context. The
 * keyed path needs a one-bit mask, which is built on the first keyed draw and kept for later ones,
 * and it composes the result off screen before copying it out. Both paths return without drawing
 * when there is no bitmap or no destination context.
 */
#include "gui/PanelBitmap.h"

#include <new>

#include "gui/DrawSurface.h"

PanelBitmap::PanelBitmap(int32_t resourceId) : resourceId_(resourceId) {
    GuiBackend& backend = guiBackend();
    bitmap_ = backend.loadBitmap(resourceId);
    // A bitmap whose size cannot be read is dropped and treated like a missing resource, so a
    // non-null bitmap_ comes with a size that was read successfully.
    if (bitmap_ != nullptr && !backend.bitmapSize(bitmap_, &width_, &height_)) {
        backend.deleteObject(bitmap_);
        bitmap_ = nullptr;
        width_ = height_ = 0;
    }
}

PanelBitmap::~PanelBitmap() {
    GuiBackend& backend = guiBackend();
    if (bitmap_ != nullptr)
        backend.deleteObject(bitmap_);
    if (mask_ != nullptr)
        backend.deleteObject(mask_);
}

void PanelBitmap::release() {
    if (--referenceCount_ == 0)
        delete this;
}

void PanelBitmap::blit(DrawSurface* destination, const ViewRect& destRect, ViewPoint sourceOffset) {
    if (bitmap_ == nullptr || destination == nullptr || destination->context() == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    GuiContext memory = backend.createMemoryContext(destination->context());
    if (memory == nullptr)
        return;
    GuiObject previous = backend.selectObject(memory, bitmap_);
    backend.bitBlt(destination->context(), destRect.left, destRect.top, destRect.width(),
                   destRect.height(), memory, sourceOffset.x, sourceOffset.y, RasterOp::Copy);
    // The earlier object goes back in first, because a bitmap should not stay selected in a
    // context that is being deleted.
    backend.selectObject(memory, previous);
    backend.deleteMemoryContext(memory);
}

// 1 where the bitmap holds the key colour, 0 elsewhere: a colour-to-mono copy
// turns pixels equal to the source's background colour into 1.
bool PanelBitmap::buildMask(GuiContext destination) {
    GuiBackend& backend = guiBackend();
    GuiObject mask = backend.createMonoBitmap(width_, height_);
    if (mask == nullptr)
        return false;
    GuiContext image = backend.createMemoryContext(destination);
    GuiContext maskContext = backend.createMemoryContext(destination);
    // Either context may have failed alone, so each is tested before it is deleted. mask_ stays
    // null and a later keyed draw tries again.
    if (image == nullptr || maskContext == nullptr) {
        if (image != nullptr)
            backend.deleteMemoryContext(image);
        if (maskContext != nullptr)
            backend.deleteMemoryContext(maskContext);
        backend.deleteObject(mask);
        return false;
    }
    GuiObject previousImage = backend.selectObject(image, bitmap_);
    GuiObject previousMask = backend.selectObject(maskContext, mask);
    backend.setMapMode(image, backend.mapMode(destination));
    // Must be set before the copy: the conversion to one bit compares pixels with the background
    // colour of the source context.
    backend.setBackgroundColor(image, kTransparentKey.systemValue());
    backend.bitBlt(maskContext, 0, 0, width_, height_, image, 0, 0, RasterOp::Copy);
    backend.selectObject(maskContext, previousMask);
    backend.selectObject(image, previousImage);
    backend.deleteMemoryContext(maskContext);
    backend.deleteMemoryContext(image);
    mask_ = mask;
    return true;
}

void PanelBitmap::blitKeyed(DrawSurface* destination, const ViewRect& destRect,
                            ViewPoint sourceOffset) {
    if (bitmap_ == nullptr || destination == nullptr || destination->context() == nullptr)
        return;
    GuiContext dest = destination->context();
    if (mask_ == nullptr && !buildMask(dest))
        return;
    GuiBackend& backend = guiBackend();

    enum { kImage, kMask, kInverse, kWork, kSave, kContextCount };
    // Null entries let the cleanup at the end tell what was really created, so a failure at any
    // stage can fall through to it.
    GuiContext contexts[kContextCount] = {};
    GuiObject previous[kContextCount] = {};
    GuiObject inverseBitmap = nullptr;
    GuiObject workBitmap = nullptr;
    GuiObject saveBitmap = nullptr;
    bool ready = true;
    for (GuiContext& context : contexts) {
        context = backend.createMemoryContext(dest);
        ready = ready && context != nullptr;
    }
    ViewPoint size(width_, height_);
    if (ready) {
        previous[kImage] = backend.selectObject(contexts[kImage], bitmap_);
        previous[kMask] = backend.selectObject(contexts[kMask], mask_);
        backend.setMapMode(contexts[kImage], backend.mapMode(dest));
        // The copies below take logical units, so the pixel size is converted under the
        // destination's map mode.
        backend.deviceToLogical(contexts[kImage], &size);
        inverseBitmap = backend.createMonoBitmap(size.x, size.y);
        workBitmap = backend.createCompatibleBitmap(dest, size.x, size.y);
        saveBitmap = backend.createCompatibleBitmap(dest, size.x, size.y);
        ready = inverseBitmap != nullptr && workBitmap != nullptr && saveBitmap != nullptr;
    }
    if (ready) {
        previous[kInverse] = backend.selectObject(contexts[kInverse], inverseBitmap);
        previous[kWork] = backend.selectObject(contexts[kWork], workBitmap);
        previous[kSave] = backend.selectObject(contexts[kSave], saveBitmap);
        const int32_t w = size.x;
        const int32_t h = size.y;
        // The image is masked in place further down, so its pixels are saved here and copied back
        // after drawing.
        backend.bitBlt(contexts[kSave], 0, 0, w, h, contexts[kImage], 0, 0, RasterOp::Copy);
        backend.bitBlt(contexts[kInverse], 0, 0, w, h, contexts[kMask], 0, 0, RasterOp::NotCopy);
        // The background under the whole image, aligned so that the image
        // pixel at sourceOffset falls on destRect's top-left corner.
        backend.bitBlt(contexts[kWork], 0, 0, w, h, dest, destRect.left - sourceOffset.x,
                       destRect.top - sourceOffset.y, RasterOp::Copy);
        // Mask bits expand to white for 1 and black for 0 with the default context colours. The
        // panel survives where the image is key-coloured and turns black where the image will go.
        backend.bitBlt(contexts[kWork], 0, 0, w, h, contexts[kMask], 0, 0, RasterOp::And);
        // The opposite cut: image pixels stay and key-coloured ones turn black.
        backend.bitBlt(contexts[kImage], 0, 0, w, h, contexts[kInverse], 0, 0, RasterOp::And);
        // At each pixel one side is now black, so OR merges them. Panel 0x102030 under a key pixel
        // gives 0x102030 | 0, and an image pixel gives 0 | image.
        backend.bitBlt(contexts[kWork], 0, 0, w, h, contexts[kImage], 0, 0, RasterOp::Paint);
        // The destination is written once, with the finished picture, so no half-masked stage
        // shows.
        backend.bitBlt(dest, destRect.left, destRect.top, destRect.width(), destRect.height(),
                       contexts[kWork], sourceOffset.x, sourceOffset.y, RasterOp::Copy);
        // The AND above blackened the bitmap's own transparent pixels.
        backend.bitBlt(contexts[kImage], 0, 0, w, h, contexts[kSave], 0, 0, RasterOp::Copy);
    }
    for (int i = 0; i < kContextCount; ++i) {
        if (contexts[i] == nullptr)
            continue;
        if (previous[i] != nullptr)
            backend.selectObject(contexts[i], previous[i]);
        backend.deleteMemoryContext(contexts[i]);
    }
    if (inverseBitmap != nullptr)
        backend.deleteObject(inverseBitmap);
    if (workBitmap != nullptr)
        backend.deleteObject(workBitmap);
    if (saveBitmap != nullptr)
        backend.deleteObject(saveBitmap);
}
