// A button that is on only while it is held with the pointer inside: the
// listener sees 1.0 while held inside and always a final 0.0 at the release.
// States stack vertically from the source offset, released above.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class MomentaryButton : public GuiControl {
  public:
    MomentaryButton(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t stateHeight,
                    PanelBitmap* bitmap, ViewPoint sourceOffset);
    ~MomentaryButton() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

  protected:
    // The tracking shared with TrackingToggle: answers after the release.
    void trackPress(DrawSurface* surface, ViewPoint where);

    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t stateHeight_;
};
