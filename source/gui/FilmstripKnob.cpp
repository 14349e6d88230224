/*
 * Turns the knob's value into a frame number and draws that frame from the strip in handle_.
 */
#include "gui/FilmstripKnob.h"

#include "gui/PanelBitmap.h"

FilmstripKnob::FilmstripKnob(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             int32_t frameCount, int32_t frameHeight, PanelBitmap* bitmap,
                             ViewPoint sourceOffset)
    : RotaryKnob(rect, listener, tag, nullptr, bitmap, sourceOffset), frameCount_(frameCount),
      frameHeight_(frameHeight) {
    inset_ = 0;
}

int32_t FilmstripKnob::frameIndex() const {
    // Also keeps a zero frame height away from the division below.
    if (value_ <= 0.0f || frameHeight_ <= 0)
        return 0;
    // Truncates to the frame reached: 5 frames of height 40 at 0.7 give 112 / 40 = 2, and the last
    // frame appears only at 1.
    const auto scaled = static_cast<int32_t>(value_ * static_cast<float>(frameHeight_) *
                                             static_cast<float>(frameCount_ - 1));
    return scaled / frameHeight_;
}

void FilmstripKnob::draw(DrawSurface* surface) {
    if (handle_ != nullptr)
        handle_->blit(surface, rect_, ViewPoint(0, frameIndex() * frameHeight_));
    lastDrawnValue_ = value_;
}
