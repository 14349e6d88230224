// A strip stepped frame by frame by its owner while running; a click starts
// or stops it. The value is a pixel offset into the strip.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiControl.h"

class PanelBitmap;

class AnimationStrip : public GuiControl {
  public:
    AnimationStrip(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t frameCount,
                   int32_t frameHeight, PanelBitmap* bitmap, ViewPoint sourceOffset);
    ~AnimationStrip() override;

    void draw(DrawSurface* surface) override; // only while running
    void mouseDown(DrawSurface* surface, ViewPoint where) override;

    virtual void startAnimation(); // 20
    virtual void stopAnimation();  // 21
    // Both wrap round and visit every frame of the strip.
    virtual void nextFrame();     // 22
    virtual void previousFrame(); // 23

    bool isRunning() const { return running_; }

  private:
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
    int32_t frameCount_;
    int32_t frameHeight_;
    bool running_ = false;
    int32_t stripHeight_;
};
