// The panel's root view: owns the child window inside the host's editor
// window, the views in insertion order and one reference to the background,
// and routes paint, clicks and idle refreshes to the views.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/GuiBackend.h"
#include "gui/GuiView.h"

class PanelBitmap;
class PanelEditor;

constexpr int32_t kWindowDescriptionSize = 256;
constexpr int32_t kViewCapacityStep = 10;

class PanelFrame : public GuiView {
  public:
    // With a null parent window the frame has no window: nothing is painted
    // and no click arrives, the rest works.
    PanelFrame(const ViewRect& rect, void* parentWindow, PanelEditor* editor);
    // Host-window mode: no child window; a 256-byte description of the
    // window is kept for the host (title, position, size, style).
    PanelFrame(const ViewRect& rect, const char* title, PanelEditor* editor, int32_t style);
    ~PanelFrame() override; // 0

    void draw(DrawSurface* surface) override;                       // 1
    void mouseDown(DrawSurface* surface, ViewPoint where) override; // 2
    void refresh(DrawSurface* surface) override;                    // 3
    // 4 to 6 as GuiView

    // Takes ownership; 1, or 0 when the array cannot grow (nothing changes).
    virtual int32_t addView(GuiView* view); // 7
    // Removes the first occurrence, neither destroying nor telling the view;
    // 1 whether or not it was there.
    virtual int32_t removeView(GuiView* view); // 8

    PanelBitmap* setBackground(PanelBitmap* bitmap);
    // 0 when another modal view is set and `view` is not null.
    int32_t setModalView(GuiView* view);
    void setFocusView(GuiView* view) { focusView_ = view; }
    GuiWindow systemWindow() const { return systemWindow_; }
    // One view (or everything, for null or a view not in the frame) now.
    void drawView(GuiView* view);
    // Draws the views whose values changed, once the first paint is done.
    void idleRefresh();
    // Handles pending window messages where the host does not (Linux).
    void processEvents();
    // A press is being handled: a control may be tracking the mouse inside it.
    bool handlingPress() const { return pressDepth_ > 0; }
    // The editor let go of the frame while a press was handled: tracking
    // loops end at their next step and no further click is taken.
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }

    PanelEditor* editor() const { return editor_; }
    void* parentWindow() const { return parentWindow_; }
    PanelBitmap* background() const { return background_; }
    GuiView* modalView() const { return modalView_; }
    GuiView* focusView() const { return focusView_; }
    int32_t viewCount() const { return viewCount_; }
    int32_t viewCapacity() const { return viewCapacity_; }
    GuiView* viewAt(int32_t index) const {
        return index >= 0 && index < viewCount_ ? views_[index] : nullptr;
    }
    bool firstPaintPending() const { return firstPaintPending_; }
    bool isOpen() const { return open_; }
    bool hostWindowMode() const { return hostWindowMode_; }
    const uint8_t* windowDescription() const { return windowDescription_; }

    // Frames of this module holding the window class registration.
    static int32_t windowClassUsers();

  private:
    // The window procedure's roles, forwarded to the frame.
    class WindowClient : public GuiWindowClient {
      public:
        explicit WindowClient(PanelFrame* frame) : frame_(frame) {}
        void windowPaint(GuiContext context) override;
        void windowMouseDown(GuiContext context, ViewPoint where) override;
        void windowDestroyed() override;

      private:
        PanelFrame* frame_;
    };

    PanelEditor* editor_;
    void* parentWindow_;
    PanelBitmap* background_ = nullptr;
    int32_t viewCount_ = 0;
    int32_t viewCapacity_ = 0;
    GuiView** views_ = nullptr;
    GuiView* modalView_ = nullptr;
    GuiView* focusView_ = nullptr;
    bool firstPaintPending_ = true;
    bool open_ = true;
    GuiWindow systemWindow_ = nullptr;
    bool hostWindowMode_ = false;
    uint8_t* windowDescription_ = nullptr;
    int32_t pressDepth_ = 0;
    bool abandoned_ = false;
    WindowClient client_{this};
};
