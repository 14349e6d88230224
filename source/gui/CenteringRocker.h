// A three-state rocker: -1 while held on its left half, +1 on its right half,
// back to 0 at the release. States from the source offset: -1, 0, +1.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class CenteringRocker : public GuiControl {
  public:
    CenteringRocker(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t stateHeight,
                    PanelBitmap* bitmap, ViewPoint sourceOffset);
    ~CenteringRocker() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

  private:
    float valueAt(ViewPoint where, float saved) const;

    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t stateHeight_;
};
