// A bitmap from the module's resources, shared by reference count: whoever
// stores a pointer retains it and releases it when done. Drawn opaque or with
// the transparency key colour (kTransparentKey) left out.
#pragma once

#include <cstdint>

#include "gui/GuiBackend.h"
#include "gui/GuiTypes.h"

class DrawSurface;

class PanelBitmap {
  public:
    // Loads resource `resourceId`; a missing resource gives a 0 x 0 bitmap
    // that draws nothing. The count starts at 1 (the creator's reference).
    explicit PanelBitmap(int32_t resourceId);

    void retain() { ++referenceCount_; }
    // Destroys the bitmap when the last reference goes.
    void release();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t resourceId() const { return resourceId_; }
    int32_t referenceCount() const { return referenceCount_; }
    bool isLoaded() const { return bitmap_ != nullptr; }
    bool hasMask() const { return mask_ != nullptr; }

    // Opaque copy of destRect's size from sourceOffset to destRect's top-left.
    void blit(DrawSurface* destination, const ViewRect& destRect, ViewPoint sourceOffset);
    // The same part, with key-coloured pixels leaving the destination as it was.
    void blitKeyed(DrawSurface* destination, const ViewRect& destRect, ViewPoint sourceOffset);

  private:
    ~PanelBitmap();
    bool buildMask(GuiContext destination);

    int32_t resourceId_;
    GuiObject bitmap_ = nullptr;
    GuiObject mask_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t referenceCount_ = 1;

    PanelBitmap(const PanelBitmap&) = delete;
    PanelBitmap& operator=(const PanelBitmap&) = delete;
};

// Retains when not null; the helpers controls use for their bitmap fields.
inline PanelBitmap* retainBitmap(PanelBitmap* bitmap) {
    if (bitmap != nullptr)
        bitmap->retain();
    return bitmap;
}
inline void releaseBitmap(PanelBitmap*& bitmap) {
    if (bitmap != nullptr)
        bitmap->release();
    bitmap = nullptr;
}
