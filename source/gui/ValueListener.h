// Told by a control when the user changed its value (and by some controls at
// the release of the button). The surface is the press's, valid for the call.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

class DrawSurface;
class GuiControl;

class ValueListener {
  public:
    virtual void valueChanged(DrawSurface* surface, GuiControl* control) = 0; // slot 0

  protected:
    ~ValueListener() = default;
};
