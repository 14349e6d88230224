/*
 * Hands the press to the inherited trackPress, then notifies once, whether or not the value
 * changed.
 */
#include "gui/TrackingToggle.h"

#include "gui/PanelBitmap.h"

TrackingToggle::TrackingToggle(const ViewRect& rect, ValueListener* listener, int32_t tag,
                               int32_t stateHeight, PanelBitmap* bitmap, ViewPoint sourceOffset)
    : MomentaryButton(rect, listener, tag, stateHeight, bitmap, sourceOffset) {}

void TrackingToggle::draw(DrawSurface* surface) {
    // The limits are written back to value_, not just used for drawing.
    if (value_ < 0.0f)
        value_ = 0.0f;
    if (value_ > 1.0f)
        value_ = 1.0f;
    // Any value above 0 picks the second state.
    if (bitmap_ != nullptr)
        bitmap_->blit(surface, rect_, ViewPoint(0, value_ != 0.0f ? stateHeight_ : 0));
    lastDrawnValue_ = value_;
}

void TrackingToggle::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse())
        return;
    trackPress(surface, where);
    notify(surface);
}
