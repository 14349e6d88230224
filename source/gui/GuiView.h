// Base of everything drawn on the panel. Rects are in the panel window's
// client coordinates.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiTypes.h"

class DrawSurface;
class OffscreenSurface;
class PanelFrame;

class GuiView {
  public:
    explicit GuiView(const ViewRect& rect) : rect_(rect) {}

    virtual ~GuiView() = default;                                  // slot 0
    virtual void draw(DrawSurface* surface);                       // 1
    virtual void mouseDown(DrawSurface* surface, ViewPoint where); // 2
    virtual void refresh(DrawSurface* surface);                    // 3: draw what changed
    virtual void endEdit();                                        // 4
    virtual void beginEdit();                                      // 5
    // Kept only when not null and at least as large as the view.
    virtual void adoptOffscreen(OffscreenSurface* offscreen); // 6

    const ViewRect& rect() const { return rect_; }
    void setRect(const ViewRect& rect) { rect_ = rect; }
    PanelFrame* parent() const { return parent_; }
    void setParent(PanelFrame* parent) { parent_ = parent; }
    OffscreenSurface* offscreen() const { return offscreen_; }

  protected:
    ViewRect rect_;
    PanelFrame* parent_ = nullptr;
    OffscreenSurface* offscreen_ = nullptr;

  private:
    GuiView(const GuiView&) = delete;
    GuiView& operator=(const GuiView&) = delete;
};
