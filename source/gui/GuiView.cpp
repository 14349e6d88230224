/*
 * Gives views empty default operations to override.
 */
#include "gui/GuiView.h"

#include "gui/OffscreenSurface.h"

void GuiView::draw(DrawSurface*) {}
void GuiView::mouseDown(DrawSurface*, ViewPoint) {}
void GuiView::refresh(DrawSurface*) {}
void GuiView::endEdit() {}
void GuiView::beginEdit() {}

// A rejected surface leaves the earlier one in place; the view never deletes either.
void GuiView::adoptOffscreen(OffscreenSurface* offscreen) {
    if (offscreen != nullptr && offscreen->width() >= rect_.width() &&
        offscreen->height() >= rect_.height())
        offscreen_ = offscreen;
}
