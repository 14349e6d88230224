/*
 * Draws the strip frame nearest to the value, counted down from the source offset; it handles no
 * mouse input itself.
 */
#include "gui/FilmstripView.h"

#include "gui/PanelBitmap.h"

FilmstripView::FilmstripView(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             int32_t frameCount, int32_t frameHeight, PanelBitmap* bitmap,
                             ViewPoint sourceOffset)
    : GuiControl(rect, listener, tag), bitmap_(retainBitmap(bitmap)), sourceOffset_(sourceOffset),
      frameCount_(frameCount), frameHeight_(frameHeight) {}

FilmstripView::~FilmstripView() {
    releaseBitmap(bitmap_);
}

int32_t FilmstripView::frameIndex() const {
    if (value_ <= 0.0f)
        return 0;
    // Adding 0.5 rounds to the nearest frame: 5 frames at 0.4 give 2.1, so frame 2.
    return static_cast<int32_t>(value_ * static_cast<float>(frameCount_ - 1) + 0.5f);
}

void FilmstripView::draw(DrawSurface* surface) {
    // frameIndex has no upper limit of its own, so the value is capped before it is called.
    if (value_ > 1.0f)
        value_ = 1.0f;
    if (bitmap_ != nullptr)
        bitmap_->blit(surface, rect_,
                      ViewPoint(sourceOffset_.x, sourceOffset_.y + frameIndex() * frameHeight_));
    lastDrawnValue_ = value_;
}
