// VerticalStepSwitch picking its state by the pointer's x within bands of the
// bitmap's width; a pointer exactly on a band's edge takes the lower state.
#pragma once

#include "gui/VerticalStepSwitch.h"

class HorizontalStepSwitch : public VerticalStepSwitch {
  public:
    HorizontalStepSwitch(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t extra,
                         int32_t stateHeight, int32_t stepCount, PanelBitmap* bitmap,
                         ViewPoint sourceOffset);

  protected:
    float valueAt(ViewPoint where) const override;
};
