// A bar built from an "on" and an "off" picture of the same size, in steps,
// growing rightwards (style bit 1) or upwards. Each draw lets the bar fall by
// at most the fall-back amount below the value it drew last.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

constexpr int32_t kMeterHorizontal = 1;

class LevelMeter : public GuiControl {
  public:
    LevelMeter(const ViewRect& rect, PanelBitmap* onBitmap, PanelBitmap* offBitmap, int32_t steps,
               int32_t style);
    ~LevelMeter() override;

    void draw(DrawSurface* surface) override;

    virtual void setFallback(float amount); // 20

    const ViewRect& onRect() const { return onRect_; }
    const ViewRect& offRect() const { return offRect_; }

  private:
    PanelBitmap* onBitmap_;
    PanelBitmap* offBitmap_;
    int32_t steps_;
    int32_t style_;
    float fallback_ = 1.0f;
    ViewRect onRect_;
    ViewRect offRect_;
};
