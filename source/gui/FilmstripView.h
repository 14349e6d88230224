// Shows the frame of a vertical strip nearest to the value (0..1).
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class FilmstripView : public GuiControl {
  public:
    FilmstripView(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t frameCount,
                  int32_t frameHeight, PanelBitmap* bitmap, ViewPoint sourceOffset);
    ~FilmstripView() override;

    void draw(DrawSurface* surface) override;

    int32_t frameIndex() const;

  private:
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t frameCount_;
    int32_t frameHeight_;
};
