/*
 * Shows one frame of a tall bitmap, using the control's value as the vertical pixel offset. The
 * owner steps the value and draws; a click rewinds to 0 and toggles running.
 */
#include "gui/AnimationStrip.h"

#include "gui/PanelBitmap.h"

AnimationStrip::AnimationStrip(const ViewRect& rect, ValueListener* listener, int32_t tag,
                               int32_t frameCount, int32_t frameHeight, PanelBitmap* bitmap,
                               ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      frameCount_(frameCount), frameHeight_(frameHeight), stripHeight_(frameCount * frameHeight) {}

AnimationStrip::~AnimationStrip() {
    releaseBitmap(bitmap_);
}

void AnimationStrip::draw(DrawSurface* surface) {
    if (!running_)
        return;
    if (bitmap_ != nullptr)
        bitmap_->blit(surface, rect_,
                      ViewPoint(sourceOffset_.x, sourceOffset_.y + static_cast<int32_t>(value_)));
    lastDrawnValue_ = value_;
}

void AnimationStrip::mouseDown(DrawSurface* surface, ViewPoint) {
    if (!acceptsMouse())
        return;
    value_ = 0.0f;
    // The first frame must be drawn before stopping, because draw does nothing once running_ is
    // false. The listener hears only of starts.
    if (running_) {
        draw(surface);
        stopAnimation();
        return;
    }
    startAnimation();
    // Offsets are never negative, so -1 cannot match the current value.
    lastDrawnValue_ = -1.0f;
    notify(surface);
}

void AnimationStrip::startAnimation() {
    running_ = true;
}
void AnimationStrip::stopAnimation() {
    running_ = false;
}

// With 4 frames of 20 pixels, 60 steps to 80, which wraps to 0.
void AnimationStrip::nextFrame() {
    const float next = value_ + static_cast<float>(frameHeight_);
    value_ = next >= static_cast<float>(stripHeight_) ? 0.0f : next;
}

// In that strip, 0 steps back to 80 - 20 = 60.
void AnimationStrip::previousFrame() {
    const float previous = value_ - static_cast<float>(frameHeight_);
    value_ = previous < 0.0f ? static_cast<float>(stripHeight_ - frameHeight_) : previous;
}
