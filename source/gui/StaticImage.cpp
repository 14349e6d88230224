/*
 * Draws a fixed part of a bitmap into the control's rect.
 */
#include "gui/StaticImage.h"

#include "gui/PanelBitmap.h"

StaticImage::StaticImage(const ViewRect& rect, PanelBitmap* bitmap, ViewPoint sourceOffset)
    : GuiControl(rect, nullptr, 0), bitmap_(bitmap), sourceOffset_(sourceOffset) {
    // Replaces the null given to the base, so a notice has a receiver.
    listener_ = &ignore_;
}

void StaticImage::draw(DrawSurface* surface) {
    if (bitmap_ != nullptr)
        bitmap_->blit(surface, rect_, sourceOffset_);
    lastDrawnValue_ = value_;
}
