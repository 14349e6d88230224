// A click shows a large picture over the panel as the frame's modal view; a
// click on the picture hides it again and redraws the whole panel.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class SplashOverlay : public GuiControl {
  public:
    SplashOverlay(const ViewRect& rect, ValueListener* listener, int32_t tag, PanelBitmap* bitmap,
                  const ViewRect& splashRect, ViewPoint sourceOffset);
    ~SplashOverlay() override;

    void draw(DrawSurface* surface) override; // only while shown
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

  private:
    ViewRect splashRect_;
    ViewRect savedRect_;
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
};
