// The surface every view draws through: a drawing context with the pen,
// brush and font this surface made, plus the two mouse queries. A surface
// lives for one piece of work (a paint, a press with its tracking loop, an
// idle refresh) and leaves the context as it found it.
#pragma once

#include <cstdint>

#include "gui/GuiBackend.h"
#include "gui/GuiTypes.h"

class PanelFrame;

class DrawSurface {
  public:
    // With a null context nothing is saved, created or restored.
    DrawSurface(PanelFrame* frame, GuiContext context, GuiWindow window);
    virtual ~DrawSurface();

    void setPenColor(RgbColor color);
    void setPenStyle(int32_t style); // 0 solid, 1 dotted
    // 0 on success; the system error code when no brush could be made (the
    // previous brush stays selected then).
    int32_t setBrushColor(RgbColor color);
    void setTextColor(RgbColor color);
    // Preset index (outside 0..6: 0) at `size` pixels, 0 for the preset's size.
    void selectFont(int32_t index, int32_t size);

    void movePen(ViewPoint point);
    void drawLineTo(ViewPoint point); // the end point is not painted
    void outlineRect(const ViewRect& rect);
    // The inside of the frame outlineRect draws: left+1..right-1, top+1..bottom-1.
    void paintRect(const ViewRect& rect);
    void drawText(const char* text, const ViewRect& rect, bool opaque, int32_t alignment);

    int32_t readMouseState();
    void readMousePosition(ViewPoint* where);

    GuiContext context() const { return context_; }
    GuiWindow window() const { return window_; }
    PanelFrame* frame() const { return frame_; }
    int32_t fontSize() const { return fontSize_; }
    RgbColor textColor() const { return textColor_; }
    RgbColor penColor() const { return penColor_; }
    RgbColor brushColor() const { return brushColor_; }
    int32_t penStyle() const { return penStyle_; }

  protected:
    void replacePen(GuiObject pen);

    GuiContext context_;
    GuiWindow window_;
    PanelFrame* frame_;
    int32_t fontSize_ = 0;
    RgbColor textColor_ = kColorWhite;
    int32_t penWidth_ = 1;
    RgbColor penColor_ = kColorWhite;
    RgbColor brushColor_ = kColorBlack;
    int32_t penStyle_ = 0;
    GuiObject brush_ = nullptr;
    GuiObject pen_ = nullptr;
    GuiObject font_ = nullptr;
    GuiObject savedBrush_ = nullptr;
    GuiObject savedPen_ = nullptr;
    GuiObject savedFont_ = nullptr;
    int32_t systemPenStyle_ = kPenSolid;

  private:
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;
};
