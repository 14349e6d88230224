// Shows the output a pad plays on: the stereo image for value 0.0 (outputs
// 1 and 2), otherwise the output number drawn with digit images, leading
// zeros included. Display only: it takes no mouse.
//
// The digits are drawn from the display's top-left corner at `digitPitch`
// apart and may reach past the control's own rect, as the panel art expects.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"

class PanelBitmap;

// More digits than this would overflow the divisor; the count is limited.
constexpr int32_t kOutputDisplayMaxDigits = 9;

class OutputDisplay : public GuiControl {
  public:
    // `digits` holds the images of 0..9 side by side, each digitWidth wide;
    // `stereo` shows its part from (6, 2) for value 0.0. Both are retained.
    OutputDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t highestIndex,
                  int32_t digitCount, int32_t digitPitch, int32_t digitWidth, int32_t digitHeight,
                  PanelBitmap* digits, PanelBitmap* stereo);
    ~OutputDisplay() override;

    void draw(DrawSurface* surface) override; // 1

    // The number shown for a value other than 0.0: output index plus 1.
    int32_t shownNumber() const;

  private:
    PanelBitmap* digitBitmap_;
    PanelBitmap* stereoBitmap_;
    int32_t highestIndex_;
    int32_t digitCount_;
    int32_t digitPitch_;
    int32_t digitWidth_;
    int32_t digitHeight_;
};
