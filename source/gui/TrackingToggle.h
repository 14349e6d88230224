// Tracks like MomentaryButton but keeps the value reached at the release, so
// a release inside toggles it. States from the bitmap's left edge.
#pragma once

#include "gui/MomentaryButton.h"

class TrackingToggle : public MomentaryButton {
  public:
    TrackingToggle(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t stateHeight,
                   PanelBitmap* bitmap, ViewPoint sourceOffset);

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;
};
