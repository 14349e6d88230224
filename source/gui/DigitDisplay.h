// A whole number drawn with digit images (0 to 9 stacked vertically), most
// significant digit first, at up to 7 positions of its own.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

constexpr int32_t kMaxDigits = 7;

class DigitDisplay : public GuiControl {
  public:
    DigitDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t initialValue,
                 int32_t digitCount, const int32_t* xPositions, const int32_t* yPositions,
                 int32_t digitWidth, int32_t digitHeight, PanelBitmap* digits);
    ~DigitDisplay() override;

    void draw(DrawSurface* surface) override;

    virtual float normalizedValue(); // 20: value / max within 0..1

    // The digits the current value shows, most significant first.
    void shownDigits(int32_t* digits) const;
    int32_t digitCount() const { return digitCount_; }

  private:
    PanelBitmap* digits_;
    int32_t digitCount_;
    int32_t x_[kMaxDigits] = {};
    int32_t y_[kMaxDigits] = {};
    int32_t digitWidth_;
    int32_t digitHeight_;
};
