/*
 * Paints a switch state in two layers: the matching piece of the panel picture first, copied
 * opaque, then the state's image keyed over it.
 */
#include "gui/OverlayStepSwitch.h"

#include "gui/PanelBitmap.h"

OverlayStepSwitch::OverlayStepSwitch(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                     int32_t extra, int32_t stateHeight, int32_t stepCount,
                                     PanelBitmap* bitmap, ViewPoint sourceOffset,
                                     PanelBitmap* background)
    : VerticalStepSwitch(rect, listener, tag, extra, stateHeight, stepCount, bitmap, sourceOffset),
      background_(retainBitmap(background)) {}

OverlayStepSwitch::~OverlayStepSwitch() {
    releaseBitmap(background_);
}

void OverlayStepSwitch::draw(DrawSurface* surface) {
    // Covers one state's height from the top of rect_, whatever the view's own height.
    const ViewRect target(rect_.left, rect_.top, rect_.right, rect_.top + stateHeight_);
    if (background_ != nullptr)
        background_->blit(surface, target, ViewPoint(rect_.left, rect_.top));
    // States are stacked downwards, so state 2 at height 40 starts at source row 80.
    if (bitmap_ != nullptr)
        bitmap_->blitKeyed(surface, target, ViewPoint(0, stateIndex() * stateHeight_));
    lastDrawnValue_ = value_;
}
