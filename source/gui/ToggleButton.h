// A two-state button that flips on every press: off above, on below in one
// bitmap of two equal halves.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class ToggleButton : public GuiControl {
  public:
    ToggleButton(const ViewRect& rect, ValueListener* listener, int32_t tag, PanelBitmap* bitmap);
    ~ToggleButton() override;

    void draw(DrawSurface* surface) override;
    // Any button: flips, draws at once, then tells the listener.
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

  private:
    PanelBitmap* bitmap_;
};
