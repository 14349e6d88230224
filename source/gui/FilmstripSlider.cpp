/*
 * Maps the pointer's position along the control to a value in 0..1 and shows the strip frame for
 * that value. mouseDown stores the value and notifies while a button is held; draw turns it into a
 * frame through frameIndex, directly or by way of an offscreen copy.
 */
#include "gui/FilmstripSlider.h"

#include "gui/DrawSurface.h"
#include "gui/OffscreenSurface.h"
#include "gui/PanelBitmap.h"

FilmstripSlider::FilmstripSlider(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                 int32_t frameHeight, int32_t frameCount, PanelBitmap* bitmap,
                                 ViewPoint sourceOffset, int32_t orientation, bool inverted,
                                 bool useOffscreen)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      frameHeight_(frameHeight), frameCount_(frameCount), orientation_(orientation),
      inverted_(inverted), useOffscreen_(useOffscreen) {}

FilmstripSlider::~FilmstripSlider() {
    releaseBitmap(bitmap_);
}

// Divides 0..1 into equal parts, one per frame: with 10 frames, 0.95 gives 9. A value of 1 would
// give 10 and is brought back to 9, and an empty strip gives 0.
int32_t FilmstripSlider::frameIndex() const {
    auto index = static_cast<int32_t>(static_cast<float>(frameCount_) * value_);
    if (index > frameCount_ - 1)
        index = frameCount_ - 1;
    return index < 0 ? 0 : index;
}

void FilmstripSlider::draw(DrawSurface* surface) {
    // The stored value itself is corrected, so lastDrawnValue_ also records the clamped one.
    if (value_ < 0.0f)
        value_ = 0.0f;
    if (value_ > 1.0f)
        value_ = 1.0f;
    if (bitmap_ != nullptr) {
        const ViewPoint source(0, frameIndex() * frameHeight_);
        if (useOffscreen_) {
            // The frame goes to the offscreen's origin and is copied from
            // there, wherever the control sits on the panel.
            OffscreenSurface offscreen(parent_, rect_.width(), rect_.height(), kColorBlack);
            bitmap_->blit(&offscreen, ViewRect(0, 0, rect_.width(), rect_.height()), source);
            offscreen.blitTo(surface, rect_, ViewPoint(0, 0));
        } else {
            bitmap_->blit(surface, rect_, source);
        }
    }
    lastDrawnValue_ = value_;
}

void FilmstripSlider::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse())
        return;
    int32_t state = surface->readMouseState();
    while (state != 0) {
        float v;
        // With left 50 and width 200, x = 100 gives 0.25, or 0.75 when inverted. A control without
        // extent gives 0 instead of dividing by zero.
        if (orientation_ == 1)
            v = rect_.width() != 0 ? static_cast<float>(where.x - rect_.left) / rect_.width() : 0;
        else
            v = rect_.height() != 0 ? static_cast<float>(where.y - rect_.top) / rect_.height() : 0;
        // The pointer may leave the control during a drag; the value then stays at the nearer end.
        if (v < 0.0f)
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        if (inverted_)
            v = 1.0f - v;
        value_ = v;
        notifyIfChanged(surface);
        // trackStep receives the address of the point, so the next round works from the position
        // it leaves there.
        state = trackStep(surface, &where);
    }
}
