// A switch of n states stacked in one bitmap, values 0, 1/(n-1), ..., 1. The
// pointer's height within the first state's band picks the state.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class VerticalStepSwitch : public GuiControl {
  public:
    VerticalStepSwitch(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t extra,
                       int32_t stateHeight, int32_t stepCount, PanelBitmap* bitmap,
                       ViewPoint sourceOffset);
    ~VerticalStepSwitch() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

    // The state shown for the current value.
    int32_t stateIndex() const;

  protected:
    // The value for a position along the switch (y for vertical, x else).
    virtual float valueAt(ViewPoint where) const;

    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t extra_;
    int32_t stateHeight_;
    int32_t stepCount_;
};
