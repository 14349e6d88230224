// A fader whose handle moves up and down between two panel y positions (the
// handle's top edge). The press must hit the handle; the handle then follows
// the pointer keeping the grab point. Shift gives a tenth of the movement,
// measured from the value at which Shift came into play; Alt-click resets.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

// Style bits: each pair says where value 0 lies, one bit for drawing and one
// for the mouse. A consistent fader sets one bit of its pair.
constexpr int32_t kFaderDrawLeftZero = 8;
constexpr int32_t kFaderMouseRightZero = 16;
constexpr int32_t kFaderDrawTopZero = 32;
constexpr int32_t kFaderMouseBottomZero = 64;

class VerticalFader : public GuiControl {
  public:
    VerticalFader(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t minPosition,
                  int32_t maxPosition, PanelBitmap* handle, PanelBitmap* background,
                  ViewPoint backgroundOffset, int32_t style);
    ~VerticalFader() override;

    // Through a fresh offscreen, background and handle in one copy.
    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

    virtual void setTransparentHandle(bool state); // 20
    virtual void setHandleOffset(ViewPoint point); // 21

    int32_t handlePosition() const { return handlePosition_; }

  protected:
    // The drag loop shared by both orientations: `coordinate` picks x or y.
    void trackHandle(DrawSurface* surface, ViewPoint where, int32_t state, bool horizontal);
    // Draws background and handle (at `handleRect`) offscreen, then shows them.
    void showWithHandle(DrawSurface* surface, const ViewRect& handleRect);

    PanelBitmap* handle_;
    PanelBitmap* background_;
    int32_t handleWidth_ = 0;
    int32_t handleHeight_ = 0;
    ViewPoint backgroundOffset_;
    ViewPoint handleOffset_{0, 0};
    int32_t minPosition_;
    int32_t maxPosition_;
    int32_t style_;
    int32_t handlePosition_ = 0;
    bool transparentHandle_ = true;
    int32_t travelStart_ = 0;
    int32_t travelEnd_ = 0;
    int32_t controlWidth_;
    int32_t controlHeight_;
};
