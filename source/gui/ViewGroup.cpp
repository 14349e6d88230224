/*
 * Keeps views in a linked list and passes drawing, clicks, edit calls and the offscreen on to them
 * in the order they were added. Drawing uses each view's own rect, while clicks are tested against
 * the rect stored in the entry. A refresh redraws the whole group as soon as one control's value
 * differs from the value last drawn.
 */
#include "gui/ViewGroup.h"

#include <new>

#include "gui/GuiControl.h"
#include "gui/OffscreenSurface.h"

ViewGroup::ViewGroup(const ViewRect& rect, PanelFrame* frame, int32_t unused, bool useOffscreen)
    : GuiView(rect), frame_(frame), unused_(unused), useOffscreen_(useOffscreen) {}

ViewGroup::~ViewGroup() {
    Entry* entry = first_;
    while (entry != nullptr) {
        // Read before the delete, since the entry's memory is gone afterwards.
        Entry* next = entry->next;
        delete entry;
        entry = next;
    }
}

int32_t ViewGroup::entryCount() const {
    int32_t count = 0;
    for (Entry* e = first_; e != nullptr; e = e->next)
        ++count;
    return count;
}

int32_t ViewGroup::addEntry(GuiView* view, const ViewRect& rect, bool noMouse) {
    if (view == nullptr)
        return 0;
    auto* entry = new (std::nothrow) Entry{nullptr, nullptr, view, rect, !noMouse};
    if (entry == nullptr)
        return 0;
    if (first_ == nullptr) {
        first_ = entry;
    } else {
        // Appending at the tail makes the order of adding the order of drawing and of hit testing.
        Entry* last = first_;
        while (last->next != nullptr)
            last = last->next;
        last->next = entry;
        entry->previous = last;
    }
    // Has to be read before setParent replaces it.
    parent_ = view->parent();
    view->setParent(frame_);
    return 1;
}

void ViewGroup::reserved() {}

// Moves only the click area; the view's own rect, which draw uses, stays as it was.
void ViewGroup::setEntryRect(GuiView* view, const ViewRect& rect) {
    for (Entry* e = first_; e != nullptr; e = e->next)
        if (e->view == view)
            e->rect = rect;
}

void ViewGroup::draw(DrawSurface* surface) {
    if (!useOffscreen_) {
        for (Entry* e = first_; e != nullptr; e = e->next)
            e->view->draw(surface);
        return;
    }
    OffscreenSurface offscreen(frame_, rect_.width(), rect_.height(), kColorBlack);
    for (Entry* e = first_; e != nullptr; e = e->next) {
        // Entries draw at their panel rects; shift them into the offscreen.
        const ViewRect saved = e->view->rect();
        // With the group at left 100, a view at left 130 draws at 30. The saved rect must be put
        // back, or the view would drift with each draw.
        e->view->setRect(saved.offset(-rect_.left, -rect_.top));
        e->view->draw(&offscreen);
        e->view->setRect(saved);
    }
    offscreen.blitTo(surface, rect_, ViewPoint(0, 0));
}

void ViewGroup::mouseDown(DrawSurface* surface, ViewPoint where) {
    for (Entry* e = first_; e != nullptr; e = e->next) {
        // Right and bottom edges are exclusive, so of two adjoining entries only one takes a click
        // on the shared edge. The first match ends the search.
        if (e->mouseEnabled && where.x >= e->rect.left && where.x < e->rect.right &&
            where.y >= e->rect.top && where.y < e->rect.bottom) {
            e->view->mouseDown(surface, where);
            return;
        }
    }
}

void ViewGroup::refresh(DrawSurface* surface) {
    for (Entry* e = first_; e != nullptr; e = e->next) {
        // Only controls carry a value; the list may hold views of any kind.
        auto* control = dynamic_cast<GuiControl*>(e->view);
        if (control != nullptr && control->getValue() != control->getLastDrawnValue()) {
            // One draw covers all entries, so the search can stop here.
            draw(surface);
            return;
        }
    }
}

void ViewGroup::endEdit() {
    for (Entry* e = first_; e != nullptr; e = e->next)
        e->view->endEdit();
}

void ViewGroup::beginEdit() {
    for (Entry* e = first_; e != nullptr; e = e->next)
        e->view->beginEdit();
}

void ViewGroup::adoptOffscreen(OffscreenSurface* offscreen) {
    for (Entry* e = first_; e != nullptr; e = e->next)
        e->view->adoptOffscreen(offscreen);
}
