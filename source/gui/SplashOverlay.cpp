/*
 * Toggles between a control on the panel and a modal picture by swapping rect_ with splashRect_
 * and value_ between 0 and 1. Drawing follows value_, so mouseDown settles the value and the rect
 * before it draws and notifies.
 */
#include "gui/SplashOverlay.h"

#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"

SplashOverlay::SplashOverlay(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             PanelBitmap* bitmap, const ViewRect& splashRect,
                             ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), splashRect_(splashRect), savedRect_(rect),
      bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset) {}

SplashOverlay::~SplashOverlay() {
    // A frame must not keep a modal view that is gone.
    if (parent_ != nullptr && parent_->modalView() == this)
        parent_->setModalView(nullptr);
    releaseBitmap(bitmap_);
}

void SplashOverlay::draw(DrawSurface* surface) {
    if (value_ != 0.0f && bitmap_ != nullptr)
        bitmap_->blit(surface, splashRect_, sourceOffset_);
    lastDrawnValue_ = value_;
}

void SplashOverlay::mouseDown(DrawSurface* surface, ViewPoint) {
    if (!acceptsMouse())
        return;
    value_ = value_ == 0.0f ? 1.0f : 0.0f;
    if (value_ == 1.0f) {
        // The frame may refuse the modal view; the value then goes back to 0 and nothing is drawn
        // or notified.
        if (parent_ == nullptr || parent_->setModalView(this) == 0) {
            value_ = 0.0f;
            return;
        }
        savedRect_ = rect_;
        rect_ = splashRect_;
        draw(surface);
        notify(surface);
    } else {
        // Restored before the frame redraws; the listener is told only after that redraw.
        rect_ = savedRect_;
        if (parent_ != nullptr) {
            parent_->setModalView(nullptr);
            parent_->draw(surface);
        }
        notify(surface);
    }
}
