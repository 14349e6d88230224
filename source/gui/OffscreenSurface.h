// A drawing surface on a memory bitmap, for drawing a control in one piece
// and copying it to the window with blitTo. Made and destroyed within one draw.
#pragma once

#include "gui/DrawSurface.h"

class PanelBitmap;

class OffscreenSurface : public DrawSurface {
  public:
    // A width x height bitmap compatible with the frame's window, cleared to
    // the background colour.
    OffscreenSurface(PanelFrame* frame, int32_t width, int32_t height, RgbColor background);
    // Sized to the bitmap and holding a copy of it; without a bitmap a
    // width x height area filled with the colour.
    OffscreenSurface(PanelFrame* frame, PanelBitmap* bitmap, int32_t width, int32_t height,
                     RgbColor fill);
    ~OffscreenSurface() override;

    // Plain copy of destRect's size from sourceOffset here to destRect's
    // top-left corner of the destination.
    void blitTo(DrawSurface* destination, const ViewRect& destRect, ViewPoint sourceOffset);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    RgbColor background() const { return background_; }

  private:
    void createMemory(PanelFrame* frame);

    bool ownsBitmap_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    RgbColor background_;
    GuiObject memoryBitmap_ = nullptr;
    GuiObject previousBitmap_ = nullptr;
};
