// A container of views with rects of their own, drawn together (directly or
// through an offscreen). Entry rects are in the same panel coordinates as the
// group's own rect; through the offscreen they are shifted by the group's
// top-left corner. The group does not own its entries.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/GuiView.h"

class ViewGroup : public GuiView {
  public:
    ViewGroup(const ViewRect& rect, PanelFrame* frame, int32_t unused, bool useOffscreen);
    ~ViewGroup() override; // 0: frees the entry records, not the views

    void draw(DrawSurface* surface) override;                       // 1
    void mouseDown(DrawSurface* surface, ViewPoint where) override; // 2
    void refresh(DrawSurface* surface) override;                    // 3
    void endEdit() override;                                        // 4
    void beginEdit() override;                                      // 5
    void adoptOffscreen(OffscreenSurface* offscreen) override;      // 6
    // `noMouse` true keeps the view out of clicks. 0 when out of memory.
    virtual int32_t addEntry(GuiView* view, const ViewRect& rect, bool noMouse); // 7
    virtual void reserved();                                                     // 8
    virtual void setEntryRect(GuiView* view, const ViewRect& rect);              // 9

    int32_t entryCount() const;

  private:
    struct Entry {
        Entry* next;
        Entry* previous;
        GuiView* view;
        ViewRect rect;
        bool mouseEnabled;
    };

    Entry* first_ = nullptr;
    PanelFrame* frame_;
    int32_t unused_;
    bool useOffscreen_;
};
