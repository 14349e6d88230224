// VerticalFader with the axes exchanged: the handle's left edge travels
// between two panel x positions.
#pragma once

#include "gui/VerticalFader.h"

class HorizontalFader : public VerticalFader {
  public:
    HorizontalFader(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t minPosition,
                    int32_t maxPosition, PanelBitmap* handle, PanelBitmap* background,
                    ViewPoint backgroundOffset, int32_t style);

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

  protected:
    float drawnFraction() const {
        return (style_ & kFaderDrawLeftZero) != 0 ? value_ : 1.0f - value_;
    }
};
