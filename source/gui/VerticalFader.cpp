/*
 * Draws a fader and turns a mouse drag on its handle into a value from 0 to 1. Drawing maps value_
 * to a handle rect in the control's own coordinates, composes it offscreen and records the
 * handle's top in panel coordinates. A press is tested against that recorded position, so hit
 * testing relies on the last draw. The drag loop then runs inside mouseDown until the button state
 * changes, storing and notifying on each pass.
 */
#include "gui/VerticalFader.h"

#include "gui/DrawSurface.h"
#include "gui/OffscreenSurface.h"
#include "gui/PanelBitmap.h"

VerticalFader::VerticalFader(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             int32_t minPosition, int32_t maxPosition, PanelBitmap* handle,
                             PanelBitmap* background, ViewPoint backgroundOffset, int32_t style)
    : GuiControl(rect, listener, tag), handle_(retainBitmap(handle)),
      background_(retainBitmap(background)), backgroundOffset_(backgroundOffset),
      minPosition_(minPosition), maxPosition_(maxPosition), style_(style),
      controlWidth_(rect.width()), controlHeight_(rect.height()) {
    if (handle_ != nullptr) {
        handleWidth_ = handle_->width();
        handleHeight_ = handle_->height();
    }
    // Travel limits are relative to the control's top: with rect.top 100, positions 110 and 200
    // and a handle 20 high, they are 10 and 120.
    travelStart_ = minPosition_ - rect.top;
    travelEnd_ = maxPosition_ + handleHeight_ - rect.top;
    handlePosition_ = maxPosition_;
}

VerticalFader::~VerticalFader() {
    releaseBitmap(handle_);
    releaseBitmap(background_);
}

void VerticalFader::setTransparentHandle(bool state) {
    transparentHandle_ = state;
}
void VerticalFader::setHandleOffset(ViewPoint point) {
    handleOffset_ = point;
}

// The background and the handle composed offscreen, then shown in one copy.
void VerticalFader::showWithHandle(DrawSurface* surface, const ViewRect& handleRect) {
    OffscreenSurface offscreen(parent_, controlWidth_, controlHeight_, kColorBlack);
    if (background_ != nullptr)
        background_->blit(&offscreen, ViewRect(0, 0, controlWidth_, controlHeight_),
                          backgroundOffset_);
    if (handle_ != nullptr) {
        if (transparentHandle_)
            handle_->blitKeyed(&offscreen, handleRect, ViewPoint(0, 0));
        else
            handle_->blit(&offscreen, handleRect, ViewPoint(0, 0));
    }
    offscreen.blitTo(surface, rect_, ViewPoint(0, 0));
}

void VerticalFader::draw(DrawSurface* surface) {
    const float f = (style_ & kFaderDrawTopZero) != 0 ? value_ : 1.0f - value_;
    ViewRect handleRect;
    handleRect.left = handleOffset_.x;
    handleRect.right = handleRect.left + handleWidth_;
    handleRect.top =
        handleOffset_.y + truncatedCoordinate(f * static_cast<float>(maxPosition_ - minPosition_));
    if (handleRect.top < travelStart_)
        handleRect.top = travelStart_;
    // Past the lower limit the rect is cut short, not moved up.
    handleRect.bottom = handleRect.top + handleHeight_;
    if (handleRect.bottom > travelEnd_)
        handleRect.bottom = travelEnd_;
    showWithHandle(surface, handleRect);
    // Back to panel coordinates, which the pointer comparisons in mouseDown and trackHandle use.
    handlePosition_ = handleRect.top + rect_.top;
    lastDrawnValue_ = value_;
}

void VerticalFader::trackHandle(DrawSurface* surface, ViewPoint where, int32_t state,
                                bool horizontal) {
    // Distance from the handle's edge to the press. With positions 100 to 200, a handle at 150
    // pressed at 155 gives 5, so a pointer at 175 yields 0.7 without an initial jump.
    const int32_t grab = (horizontal ? where.x : where.y) - handlePosition_;
    const int32_t invertBit = horizontal ? kFaderMouseRightZero : kFaderMouseBottomZero;
    const float travel = static_cast<float>(maxPosition_ - minPosition_);
    float anchor = value_;
    int32_t fine = state;
    for (;;) {
        const int32_t at = horizontal ? where.x : where.y;
        float v = travel != 0.0f ? static_cast<float>(at - minPosition_ - grab) / travel : 0.0f;
        if ((style_ & invertBit) != 0)
            v = 1.0f - v;
        // With anchor 0.5, a pointer value of 0.7 becomes 0.52. Clamping comes afterwards, so the
        // scaling sees the pointer's full excursion.
        if ((fine & kMouseShift) != 0)
            v = anchor + (v - anchor) * 0.1f;
        if (v < 0.0f)
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        value_ = v;
        notifyIfChanged(surface);
        const int32_t now = trackStep(surface, &where);
        // Shift pressed during the drag starts fine mode from here, and so
        // does every later press of it (compared with the previous word, so a
        // second press does not jump back to the first anchor).
        if (now != fine && (now & kMouseShift) != 0 && (fine & kMouseShift) == 0)
            anchor = value_;
        fine = now;
        // Exact comparison: a further button or modifier ends the drag too, and the value reached
        // stays.
        if (now != kMouseLeft && now != kMouseLeftShift)
            break;
    }
}

void VerticalFader::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse() || resetOnAltClick(surface))
        return;
    const int32_t state = surface->readMouseState();
    if (state != kMouseLeft && state != kMouseLeftShift)
        return;
    // Both edges count as hits: a handle 20 high at 150 accepts y from 150 to 170.
    if (where.x < rect_.left || where.x > rect_.left + handleWidth_ || where.y < handlePosition_ ||
        where.y > handlePosition_ + handleHeight_)
        return;
    trackHandle(surface, where, state, false);
}
