// A control showing text on its rect: a background bitmap or a filled and
// framed box, optional shadow, one line in a preset font. ValueDisplay itself
// shows its value ("%2.2f" or a formatter's text). Look setters only mark the
// control; the next refresh draws it.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/GuiControl.h"

class PanelBitmap;

constexpr int32_t kDisplayTextCapacity = 256;

// Style bits.
constexpr int32_t kDisplayShadow = 4;
constexpr int32_t kDisplayFrameRaised = 128; // two-colour frame, back colour top-left
constexpr int32_t kDisplayFrameSunken = 256; // two-colour frame, frame colour top-left
constexpr int32_t kPopupAtTop = 512;
constexpr int32_t kPopupCheckCurrent = 1024;

// Writes the text for a value into a buffer of kDisplayTextCapacity bytes.
using ValueFormatter = void (*)(float value, char* text);

class ValueDisplay : public GuiControl {
  public:
    ValueDisplay(const ViewRect& rect, PanelBitmap* background, int32_t style);
    ~ValueDisplay() override;

    void draw(DrawSurface* surface) override;

    virtual void setDisplayFont(int32_t index);                   // 20
    virtual void setDisplayTextColor(RgbColor color);             // 21
    virtual void setDisplayBackColor(RgbColor color);             // 22
    virtual void setDisplayFrameColor(RgbColor color);            // 23
    virtual void setDisplayShadowColor(RgbColor color);           // 24
    virtual void setDisplayAlignment(int32_t alignment);          // 25
    virtual void setDisplayBackgroundOffset(const ViewPoint* at); // 26
    virtual void setValueFormatter(ValueFormatter formatter);     // 27

    int32_t alignment() const { return alignment_; }
    int32_t style() const { return style_; }
    int32_t font() const { return font_; }
    RgbColor textColor() const { return textColor_; }

  protected:
    ValueDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag,
                 PanelBitmap* background, int32_t style);
    // Background (the replacement when given), frame, shadow and text.
    void drawDisplayText(DrawSurface* surface, const char* text, PanelBitmap* replacement);
    void setLookColor(RgbColor& field, RgbColor color);

    int32_t alignment_ = 1;
    int32_t style_;
    int32_t font_ = 3;
    RgbColor textColor_ = kColorWhite;
    RgbColor backColor_ = kColorBlack;
    RgbColor frameColor_ = kColorBlack;
    RgbColor shadowColor_ = kColorRed;
    ViewPoint backgroundOffset_{0, 0};
    PanelBitmap* background_;
    ValueFormatter valueFormatter_ = nullptr;
};
