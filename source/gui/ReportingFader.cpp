/*
 * Draws the handle straight onto the surface at the place the value gives, stores that place in
 * handlePosition_, then reports the handle's rect to the companion if one is set. The companion is
 * held as a plain pointer and is not deleted here.
 */
#include "gui/ReportingFader.h"

#include "gui/PanelBitmap.h"

ReportingFader::ReportingFader(const ViewRect& rect, ValueListener* listener, int32_t tag,
                               int32_t minPosition, int32_t maxPosition, PanelBitmap* handle,
                               ViewPoint backgroundOffset, int32_t style)
    : HorizontalFader(rect, listener, tag, minPosition, maxPosition, handle, nullptr,
                      backgroundOffset, style) {}

void ReportingFader::setCompanion(FaderCompanion* companion) {
    companion_ = companion;
}
FaderCompanion* ReportingFader::companion() {
    return companion_;
}

void ReportingFader::draw(DrawSurface* surface) {
    ViewRect handleRect;
    // With rect_.left 10, an offset of 2, positions 0 to 100 and a fraction of 0.5 the handle
    // starts at 62.
    handleRect.left =
        rect_.left + handleOffset_.x +
        static_cast<int32_t>(drawnFraction() * static_cast<float>(maxPosition_ - minPosition_));
    handleRect.right = handleRect.left + handleWidth_;
    handleRect.top = rect_.top + handleOffset_.y;
    handleRect.bottom = handleRect.top + handleHeight_;
    if (handle_ != nullptr) {
        if (transparentHandle_)
            handle_->blitKeyed(surface, handleRect, ViewPoint(0, 0));
        else
            handle_->blit(surface, handleRect, ViewPoint(0, 0));
    }
    handlePosition_ = handleRect.left;
    // Called after handlePosition_ is set, so the companion finds it up to date.
    if (companion_ != nullptr)
        companion_->faderHandleMoved(this, handleRect);
    lastDrawnValue_ = value_;
}
