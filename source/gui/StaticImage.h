// A fixed part of a bitmap. The bitmap is not retained: its creator keeps it
// alive for as long as the image exists.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class StaticImage : public GuiControl {
  public:
    StaticImage(const ViewRect& rect, PanelBitmap* bitmap, ViewPoint sourceOffset);

    void draw(DrawSurface* surface) override;

  private:
    class IgnoreChanges : public ValueListener {
      public:
        void valueChanged(DrawSurface*, GuiControl*) override {}
    };

    IgnoreChanges ignore_;
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
};
