/*
 * Draws a level bar by splitting its area between two pictures at a whole step. The value is first
 * limited to the range and to the permitted fall, then turned into a pixel split that sets both
 * rectangles and the source offsets.
 */
#include "gui/LevelMeter.h"

#include "gui/PanelBitmap.h"

LevelMeter::LevelMeter(const ViewRect& rect, PanelBitmap* onBitmap, PanelBitmap* offBitmap,
                       int32_t steps, int32_t style)
    : GuiControl(rect, nullptr, 0), onBitmap_(retainBitmap(onBitmap)),
      offBitmap_(retainBitmap(offBitmap)), steps_(steps), style_(style), onRect_(rect),
      offRect_(rect) {}

LevelMeter::~LevelMeter() {
    releaseBitmap(onBitmap_);
    releaseBitmap(offBitmap_);
}

void LevelMeter::setFallback(float amount) {
    fallback_ = amount;
}

void LevelMeter::draw(DrawSurface* surface) {
    if (onBitmap_ == nullptr)
        return;
    const float low = getMin();
    const float high = getMax();
    if (value_ < low)
        value_ = low;
    if (value_ > high)
        value_ = high;
    // After drawing 0.8 with a fall-back of 0.1, a new value of 0.2 is raised to 0.7. value_
    // itself is overwritten, so the bar falls further only once a lower value is set again.
    float floor = lastDrawnValue_ - fallback_;
    if (floor < low)
        floor = low;
    if (value_ < floor)
        value_ = floor;
    lastDrawnValue_ = value_;
    if (steps_ <= 0)
        return;
    const double steps = steps_;
    if ((style_ & kMeterHorizontal) != 0) {
        // Rounds to the nearest step: 0.5 of 4 steps is 2, which splits a 200 pixel width at 100.
        const auto n = static_cast<int32_t>(value_ * steps + 0.5);
        const auto split = static_cast<int32_t>(onBitmap_->width() * (n / steps));
        onRect_.right = rect_.left + split;
        offRect_.left = rect_.left + split;
        if (offBitmap_ != nullptr)
            offBitmap_->blit(surface, offRect_, ViewPoint(split, 0));
        onBitmap_->blit(surface, onRect_, ViewPoint(0, 0));
    } else {
        // Counts the unlit steps from the top: high 1, value 0.75 and 4 steps give 1, so 25 of 100
        // rows are off.
        const auto n = static_cast<int32_t>((high - value_) * steps + 0.5);
        const auto split = static_cast<int32_t>(onBitmap_->height() * (n / steps));
        offRect_.bottom = rect_.top + split;
        onRect_.top = rect_.top + split;
        if (offBitmap_ != nullptr)
            offBitmap_->blit(surface, offRect_, ViewPoint(0, 0));
        onBitmap_->blit(surface, onRect_, ViewPoint(0, split));
    }
}
