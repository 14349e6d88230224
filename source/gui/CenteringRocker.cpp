/*
 * Holds a value of -1 or +1 while the mouse button is down and returns it to 0 at the release.
 * mouseDown runs the whole press, valueAt turns the pointer into a value, and draw picks the image
 * from that value.
 */
#include "gui/CenteringRocker.h"

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"

CenteringRocker::CenteringRocker(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                 int32_t stateHeight, PanelBitmap* bitmap, ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      stateHeight_(stateHeight) {}

CenteringRocker::~CenteringRocker() {
    releaseBitmap(bitmap_);
}

void CenteringRocker::draw(DrawSurface* surface) {
    if (bitmap_ != nullptr) {
        ViewPoint source = sourceOffset_;
        // Exact comparison works because mouseDown stores only the literals -1, 0 and 1.
        if (value_ == 1.0f)
            source.y += 2 * stateHeight_;
        else if (value_ == 0.0f)
            source.y += stateHeight_;
        bitmap_->blit(surface, rect_, source);
    }
    lastDrawnValue_ = value_;
}

float CenteringRocker::valueAt(ViewPoint where, float saved) const {
    const int32_t half = rect_.width() / 2;
    if (where.y < rect_.top || where.y > rect_.bottom)
        return saved;
    // The middle column belongs to the left half, since this test comes first: with left 10 and
    // width 40, x = 30 gives -1.
    if (where.x >= rect_.left && where.x <= rect_.left + half)
        return -1.0f;
    if (where.x >= rect_.left + half && where.x <= rect_.right)
        return 1.0f;
    return saved;
}

void CenteringRocker::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (!acceptsMouse())
        return;
    const float saved = value_;
    int32_t state = surface->readMouseState();
    // If the button is already up, the click is still reported once before the return to 0.
    if (state == 0) {
        value_ = valueAt(where, saved);
        notify(surface);
    } else {
        do {
            value_ = valueAt(where, saved);
            notifyIfChanged(surface);
            state = trackStep(surface, &where);
        } while (state != 0);
    }
    value_ = 0.0f;
    notify(surface);
}
