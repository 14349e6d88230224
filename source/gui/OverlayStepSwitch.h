// A step switch whose states are drawn keyed over a picture of the whole
// panel, so their transparent parts show the panel behind them.
#pragma once

#include "gui/VerticalStepSwitch.h"

class OverlayStepSwitch : public VerticalStepSwitch {
  public:
    OverlayStepSwitch(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t extra,
                      int32_t stateHeight, int32_t stepCount, PanelBitmap* bitmap,
                      ViewPoint sourceOffset, PanelBitmap* background);
    ~OverlayStepSwitch() override;

    void draw(DrawSurface* surface) override;

  private:
    PanelBitmap* background_;
};
