/*
 * Shows one of n stacked pictures and turns clicks into values. Value and state are linked both
 * ways: valueAt turns a pointer height into a value, and stateIndex turns the value back into the
 * picture row that draw copies. The bitmap is retained on construction and released on
 * destruction.
 */
#include "gui/VerticalStepSwitch.h"

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"

VerticalStepSwitch::VerticalStepSwitch(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                       int32_t extra, int32_t stateHeight, int32_t stepCount,
                                       PanelBitmap* bitmap, ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      extra_(extra), stateHeight_(stateHeight), stepCount_(stepCount) {
    defaultValue_ = 0.0f;
}

VerticalStepSwitch::~VerticalStepSwitch() {
    releaseBitmap(bitmap_);
}

int32_t VerticalStepSwitch::stateIndex() const {
    const int32_t n = stepCount_;
    if (n <= 1)
        return n - 1 < 0 ? 0 : n - 1;
    // Rounds down to the last step reached: with 4 states the step is 1/3, so 0.5 gives state 1.
    int32_t index = 0;
    const double step = 1.0 / (n - 1);
    for (int32_t i = 1; i < n; ++i)
        if (static_cast<double>(value_) >= i * step)
            ++index;
    return index;
}

void VerticalStepSwitch::draw(DrawSurface* surface) {
    if (bitmap_ != nullptr)
        bitmap_->blit(surface, rect_, ViewPoint(0, stateIndex() * stateHeight_));
    lastDrawnValue_ = value_;
}

float VerticalStepSwitch::valueAt(ViewPoint where) const {
    const int32_t n = stepCount_;
    if (n <= 0)
        return 1.0f;
    // With height 40 and 4 states a band is 10 high: relative 15 gives 1/3, and from 30 on the
    // result is 1.
    const double band = static_cast<double>(stateHeight_) / n;
    const int32_t relative = where.y - rect_.top;
    for (int32_t i = 1; i < n; ++i)
        if (relative < static_cast<int32_t>(i * band))
            return static_cast<float>(static_cast<double>(i - 1) / (n - 1));
    return 1.0f;
}

void VerticalStepSwitch::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse() || resetOnAltClick(surface))
        return;
    int32_t state;
    // The press itself counts, before trackStep is first asked.
    do {
        value_ = valueAt(where);
        notifyIfChanged(surface);
        state = trackStep(surface, &where);
    } while (state != 0);
}
