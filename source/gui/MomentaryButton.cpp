/*
 * Runs a press from mouse down to release, flipping the value while the pointer is inside and
 * restoring it outside. The tracking loop reports changes through the listener, and mouseDown then
 * forces the value to 0.
 */
#include "gui/MomentaryButton.h"

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"

MomentaryButton::MomentaryButton(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                 int32_t stateHeight, PanelBitmap* bitmap, ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      stateHeight_(stateHeight) {}

MomentaryButton::~MomentaryButton() {
    releaseBitmap(bitmap_);
}

void MomentaryButton::draw(DrawSurface* surface) {
    if (value_ < 0.0f)
        value_ = 0.0f;
    if (value_ > 1.0f)
        value_ = 1.0f;
    if (bitmap_ != nullptr) {
        ViewPoint source = sourceOffset_;
        // Any value other than 0 shows the second state, even 0.1.
        if (value_ != 0.0f)
            source.y += stateHeight_;
        bitmap_->blit(surface, rect_, source);
    }
    lastDrawnValue_ = value_;
}

void MomentaryButton::trackPress(DrawSurface* surface, ViewPoint where) {
    const float saved = value_;
    int32_t state = surface->readMouseState();
    // The button is already up, so the loop would have no press to follow: flip once, notify and
    // leave.
    if (state == 0) {
        value_ = value_ == 0.0f ? 1.0f : 0.0f;
        notify(surface);
        return;
    }
    do {
        // Worked out from the saved value on each pass, so moving in and out cannot flip it twice.
        value_ = rect_.containsInclusive(where.x, where.y) ? (saved == 0.0f ? 1.0f : 0.0f) : saved;
        notifyIfChanged(surface);
        state = trackStep(surface, &where);
    } while (state != 0);
}

void MomentaryButton::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse())
        return;
    trackPress(surface, where);
    value_ = 0.0f;
    // Notifies unconditionally, so the listener hears the release even if 0 was the last value
    // drawn.
    notify(surface);
}
