// Told by a control when the user changed its value (and by some controls at
// the release of the button). The surface is the press's, valid for the call.
#pragma once

class DrawSurface;
class GuiControl;

class ValueListener {
  public:
    virtual void valueChanged(DrawSurface* surface, GuiControl* control) = 0; // slot 0

  protected:
    ~ValueListener() = default;
};
