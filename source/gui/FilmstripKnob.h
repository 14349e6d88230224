// A knob drawn as one frame of a vertical strip chosen by value; the mouse
// works as RotaryKnob's with no inset.
#pragma once

#include "gui/RotaryKnob.h"

class FilmstripKnob : public RotaryKnob {
  public:
    FilmstripKnob(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t frameCount,
                  int32_t frameHeight, PanelBitmap* bitmap, ViewPoint sourceOffset);

    void draw(DrawSurface* surface) override;

    int32_t frameIndex() const;

  private:
    int32_t frameCount_;
    int32_t frameHeight_;
};
