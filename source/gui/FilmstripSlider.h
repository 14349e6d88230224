// A slider drawn as one frame of a strip; the pointer's position along the
// rect (x for orientation 1, else y) gives the value, optionally inverted.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class FilmstripSlider : public GuiControl {
  public:
    FilmstripSlider(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t frameHeight,
                    int32_t frameCount, PanelBitmap* bitmap, ViewPoint sourceOffset,
                    int32_t orientation, bool inverted, bool useOffscreen);
    ~FilmstripSlider() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

    int32_t frameIndex() const;

  private:
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t frameHeight_;
    int32_t frameCount_;
    int32_t orientation_;
    bool inverted_;
    bool useOffscreen_;
};
