/*
 * Converts between a control value and a point on a circular arc, in both directions. Drawing
 * turns the current value into the handle's position, while a press turns the pointer's angle into
 * a value, notifies if it changed and repeats for as long as tracking reports a button state. Both
 * directions share the inset and the radius derived from it, so a change to one formula needs the
 * matching change in the other.
 */
#include "gui/RotaryKnob.h"

#include <cmath>

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Three quarters of a turn, starting five eighths of a turn round.
constexpr float kSweep = static_cast<float>(kPi * 1.5);
constexpr float kStart = static_cast<float>(kPi * 1.25);
} // namespace

RotaryKnob::RotaryKnob(const ViewRect& rect, ValueListener* listener, int32_t tag,
                       PanelBitmap* background, PanelBitmap* handle, ViewPoint backgroundOffset)
    : GuiControl(rect, listener, tag), background_(retainBitmap(background)),
      handle_(retainBitmap(handle)), backgroundOffset_(backgroundOffset) {
    if (handle_ != nullptr)
        inset_ = handle_->width() / 2;
}

RotaryKnob::~RotaryKnob() {
    releaseBitmap(background_);
    releaseBitmap(handle_);
}

void RotaryKnob::valueToPoint(ViewPoint* out) {
    if (out == nullptr)
        return;
    const float range = getMax() - getMin();
    // An empty range would divide by zero, so the handle then rests at the minimum position.
    const float t = range != 0.0f ? (value_ - getMin()) / range : 0.0f;
    // Theta runs clockwise from straight up: halfway gives 0.75 pi + 1.25 pi = 2 pi, the top.
    const double theta = static_cast<double>(t * kSweep + kStart);
    const double r = (rect_.width() - 2 * inset_) * 0.5;
    out->x = inset_ + truncatedCoordinate(r + r * std::sin(theta));
    out->y = inset_ + truncatedCoordinate(r - r * std::cos(theta));
}

float RotaryKnob::valueFromPoint(ViewPoint point) {
    const double x = point.x - inset_;
    const double y = point.y - inset_;
    const double r = (rect_.width() - 2 * inset_) * 0.5;
    // Measured from the centre of the handle's path as drawn (inset + r from
    // the rect's corner), so the pointer's angle is the handle's angle.
    const double dx = x - (r + inset_);
    const double dy = (r + inset_) - y;
    double turns = 0.25;
    // At the exact centre dx / dy would be 0 / 0, so turns keeps 0.25, the middle value.
    if (std::fabs(dx) >= 1e-12 || std::fabs(dy) >= 1e-12) {
        double angle = kPi / 2 - std::atan(dx / dy);
        // atan covers only half a turn; points below the centre need the other half added.
        if (dy < 0)
            angle += kPi;
        turns = angle / (2 * kPi);
    }
    // Turns run counterclockwise from the right. Straight left is 0.5, giving 1 - 0.625 * 4 / 3,
    // about 0.167.
    double v;
    if (turns > 0.625 && turns < 0.875)
        v = turns >= 0.75 ? 1.0 : 0.0;
    else if (turns <= 0.625)
        v = 1.0 - (turns + 0.125) * 4.0 / 3.0;
    else
        v = 1.0 - (turns - 0.875) * 4.0 / 3.0;
    const double low = getMin();
    const double high = getMax();
    double result = low + (high - low) * v;
    if (result < low)
        result = low;
    if (result > high)
        result = high;
    return static_cast<float>(result);
}

void RotaryKnob::setKnobBackground(PanelBitmap* bitmap) {
    PanelBitmap* previous = background_;
    // Retained before the old one is released, so setting the same bitmap again keeps it alive.
    background_ = retainBitmap(bitmap);
    releaseBitmap(previous);
}

PanelBitmap* RotaryKnob::knobBackground() {
    return background_;
}

void RotaryKnob::draw(DrawSurface* surface) {
    if (background_ != nullptr)
        background_->blit(surface, rect_, backgroundOffset_);
    if (handle_ != nullptr) {
        ViewPoint point;
        valueToPoint(&point);
        const int32_t left = rect_.left + point.x - inset_;
        const int32_t top = rect_.top + point.y - inset_;
        handle_->blitKeyed(surface,
                           ViewRect(left, top, left + handle_->width(), top + handle_->height()),
                           ViewPoint(0, 0));
    }
    lastDrawnValue_ = value_;
}

void RotaryKnob::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse() || resetOnAltClick(surface))
        return;
    int32_t state;
    // The body runs before the first tracking step, so a plain click already sets the value.
    do {
        value_ =
            valueFromPoint(ViewPoint(where.x - rect_.left + inset_, where.y - rect_.top + inset_));
        notifyIfChanged(surface);
        state = trackStep(surface, &where);
    } while (state != 0);
}
