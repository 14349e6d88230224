/*
 * Turns a pointer x into one of stepCount_ evenly spaced values from 0 to 1.
 */
#include "gui/HorizontalStepSwitch.h"

#include "gui/PanelBitmap.h"

HorizontalStepSwitch::HorizontalStepSwitch(const ViewRect& rect, ValueListener* listener,
                                           int32_t tag, int32_t extra, int32_t stateHeight,
                                           int32_t stepCount, PanelBitmap* bitmap,
                                           ViewPoint sourceOffset)
    : VerticalStepSwitch(rect, listener, tag, extra, stateHeight, stepCount, bitmap, sourceOffset) {
}

float HorizontalStepSwitch::valueAt(ViewPoint where) const {
    const int32_t n = stepCount_;
    if (n <= 0 || bitmap_ == nullptr)
        return 1.0f;
    // With width 90 and 3 steps the band is 30: x 30 gives 0, 31 gives 0.5 and 61 gives 1. A
    // single step skips the loop, so n - 1 is never a zero divisor.
    const double band = static_cast<double>(bitmap_->width()) / n;
    const int32_t relative = where.x - rect_.left;
    for (int32_t i = 1; i < n; ++i)
        if (relative <= static_cast<int32_t>(i * band))
            return static_cast<float>(static_cast<double>(i - 1) / (n - 1));
    return 1.0f;
}
