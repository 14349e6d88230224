/*
 * Draws a fader handle along x and starts a drag when the press lands on it. Drawing works in view
 * coordinates, while the handle position it records is in panel coordinates, because mouseDown
 * compares that with the pointer. A draw must therefore come before hit testing can match the
 * picture.
 */
#include "gui/HorizontalFader.h"

#include "gui/DrawSurface.h"
#include "gui/OffscreenSurface.h"
#include "gui/PanelBitmap.h"

HorizontalFader::HorizontalFader(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                 int32_t minPosition, int32_t maxPosition, PanelBitmap* handle,
                                 PanelBitmap* background, ViewPoint backgroundOffset, int32_t style)
    : VerticalFader(rect, listener, tag, minPosition, maxPosition, handle, background,
                    backgroundOffset, style) {
    // With rect.left 100, positions 110 to 190 and a handle 20 wide, the travel runs from 10 to
    // 110 inside the view.
    travelStart_ = minPosition_ - rect.left;
    travelEnd_ = maxPosition_ + handleWidth_ - rect.left;
    handlePosition_ = 0;
}

void HorizontalFader::draw(DrawSurface* surface) {
    const float f = drawnFraction();
    ViewRect handleRect;
    handleRect.top = handleOffset_.y;
    handleRect.bottom = handleRect.top + handleHeight_;
    // A fraction of 0.5 over positions 110 to 190 adds 40 to the handle offset; fractions of a
    // pixel are cut off.
    handleRect.left =
        handleOffset_.x + static_cast<int32_t>(f * static_cast<float>(maxPosition_ - minPosition_));
    if (handleRect.left < travelStart_)
        handleRect.left = travelStart_;
    handleRect.right = handleRect.left + handleWidth_;
    // Past the end the rectangle is narrowed, not moved back.
    if (handleRect.right > travelEnd_)
        handleRect.right = travelEnd_;
    showWithHandle(surface, handleRect);
    handlePosition_ = handleRect.left + rect_.left;
    lastDrawnValue_ = value_;
}

void HorizontalFader::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse() || resetOnAltClick(surface))
        return;
    const int32_t state = surface->readMouseState();
    if (state != kMouseLeft && state != kMouseLeftShift)
        return;
    if (where.x < handlePosition_ || where.x > handlePosition_ + handleWidth_ ||
        where.y < rect_.top || where.y > rect_.top + handleHeight_)
        return;
    trackHandle(surface, where, state, true);
}
