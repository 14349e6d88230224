// A knob whose handle runs on three quarters of a circle: min at the lower
// left, the middle straight up, max at the lower right, growing clockwise.
// The mouse is absolute: the value jumps to the angle of the pointer, and the
// quarter below the knob snaps to min (left half) or max (right half).
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class RotaryKnob : public GuiControl {
  public:
    // The rect is taken as square. The inset is half the handle's width.
    RotaryKnob(const ViewRect& rect, ValueListener* listener, int32_t tag, PanelBitmap* background,
               PanelBitmap* handle, ViewPoint backgroundOffset);
    ~RotaryKnob() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

    // Handle position for the current value, relative to the rect's top-left
    // (plus the inset: the handle's top-left is that point minus the inset).
    virtual void valueToPoint(ViewPoint* out); // 20
    // The value for a point given relative to the rect plus the inset.
    virtual float valueFromPoint(ViewPoint point);       // 21
    virtual void setKnobBackground(PanelBitmap* bitmap); // 22
    virtual PanelBitmap* knobBackground();               // 23

    int32_t inset() const { return inset_; }

  protected:
    int32_t inset_ = 5;
    PanelBitmap* background_;
    PanelBitmap* handle_;
    ViewPoint backgroundOffset_;
};
