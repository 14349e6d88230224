/*
 * Flips value_ between 0 and 1 on a press and shows the matching half of the bitmap.
 */
#include "gui/ToggleButton.h"

#include "gui/PanelBitmap.h"

ToggleButton::ToggleButton(const ViewRect& rect, ValueListener* listener, int32_t tag,
                           PanelBitmap* bitmap)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)) {}

ToggleButton::~ToggleButton() {
    releaseBitmap(bitmap_);
}

void ToggleButton::draw(DrawSurface* surface) {
    if (bitmap_ != nullptr) {
        // A bitmap 40 high is shown from row 0 at value 0 and from row 20 at any other value.
        const ViewPoint source(0, value_ == 0.0f ? 0 : bitmap_->height() / 2);
        bitmap_->blit(surface, rect_, source);
    }
    lastDrawnValue_ = value_;
}

void ToggleButton::mouseDown(DrawSurface* surface, ViewPoint) {
    if (!acceptsMouse())
        return;
    value_ = static_cast<int>(value_) != 0 ? 0.0f : 1.0f;
    draw(surface);
    notify(surface);
}
