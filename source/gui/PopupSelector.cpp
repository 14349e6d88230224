/*
 * Keeps a list of text entries with one current choice, shows that choice as the view's text and
 * lets the user change it through the backend's pop-up menu. A left press takes the focus and runs
 * the menu, which returns the chosen index; the view then updates the choice, notifies and
 * redraws. The entry functions edit the same array and shift the current index so that it follows
 * its text.
 */
#include "gui/PopupSelector.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"

namespace {
// Only the exact text "-" counts; "--" or "-a" is an ordinary entry that can be chosen.
bool isSeparator(const char* text) {
    return text[0] == '-' && text[1] == 0;
}
} // namespace

PopupSelector::PopupSelector(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             PanelBitmap* background, PanelBitmap* openBackground, int32_t style)
    : ValueDisplay(rect, listener, tag, background, style),
      openBackground_(retainBitmap(openBackground)) {}

PopupSelector::~PopupSelector() {
    deleteAllEntries();
    releaseBitmap(openBackground_);
}

const char* PopupSelector::currentText() const {
    return current_ >= 0 && current_ < count_ ? entries_[current_] : "";
}

void PopupSelector::draw(DrawSurface* surface) {
    drawDisplayText(surface, currentText(), nullptr);
}

void PopupSelector::mouseDown(DrawSurface* surface, ViewPoint) {
    if (!acceptsMouse() || surface->readMouseState() != kMouseLeft || parent_ == nullptr)
        return;
    // Shows the open look before the menu runs; beginEdit draws the normal look again afterwards.
    if (openBackground_ != nullptr)
        drawDisplayText(surface, currentText(), openBackground_);
    parent_->setFocusView(this);
    beginEdit();
}

void PopupSelector::beginEdit() {
    // menuOpen_ stops a second menu from starting while runPopupMenu has not yet returned.
    if (parent_ == nullptr || parent_->systemWindow() == nullptr || menuOpen_)
        return;
    GuiBackend& backend = guiBackend();
    GuiWindow window = parent_->systemWindow();
    GuiMenuItem items[kPopupMaxEntries];
    for (int32_t i = 0; i < count_; ++i)
        items[i] = GuiMenuItem{entries_[i], (style_ & kPopupCheckCurrent) != 0 && i == current_};
    const ViewPoint at(rect_.left, (style_ & kPopupAtTop) != 0 ? rect_.top : rect_.bottom);
    menuOpen_ = true;
    int32_t chosen = backend.runPopupMenu(window, at, items, count_);
    menuOpen_ = false;
    // An index past the end or a separator is treated like a cancelled menu, so current_ keeps its
    // value.
    if (chosen >= count_ || (chosen >= 0 && isSeparator(entries_[chosen])))
        chosen = -1;
    if (parent_->focusView() == this)
        parent_->setFocusView(nullptr);
    // With nothing chosen, a redraw is needed only to replace the open background.
    if (chosen < 0 && openBackground_ == nullptr)
        return;
    GuiContext context = backend.windowContext(window);
    if (context == nullptr)
        return;
    auto* surface = new (std::nothrow) DrawSurface(parent_, context, window);
    if (surface != nullptr) {
        if (chosen >= 0) {
            // Set before notify, so a listener that asks for the current entry gets the new one.
            current_ = chosen;
            notify(surface);
        }
        draw(surface);
        delete surface;
    }
    backend.releaseWindowContext(window, context);
}

void PopupSelector::endEdit() {
    menuOpen_ = false;
}

// Stores a bounded copy that this object frees. A position outside 0 to count_ - 1 appends; a null
// text becomes an empty entry.
int32_t PopupSelector::insertEntry(const char* text, int32_t position) {
    if (count_ >= kPopupMaxEntries)
        return 0;
    auto* buffer = static_cast<char*>(std::malloc(kDisplayTextCapacity));
    if (buffer == nullptr)
        return 0;
    copyBounded(buffer, text != nullptr ? text : "", kDisplayTextCapacity);
    if (position >= 0 && position < count_) {
        // With four entries and position 1, slots 1 to 3 move to 2 to 4, and a current index of 2
        // becomes 3.
        std::memmove(entries_ + position + 1, entries_ + position,
                     sizeof(char*) * static_cast<size_t>(count_ - position));
        entries_[position] = buffer;
        if (current_ >= position)
            ++current_;
    } else {
        entries_[count_] = buffer;
    }
    ++count_;
    // The first entry added to an empty list becomes the current one.
    if (current_ == -1)
        current_ = 0;
    return 1;
}

// A non-null buffer must hold kDisplayTextCapacity bytes.
int32_t PopupSelector::currentEntry(char* buffer) {
    if (current_ < 0 || current_ >= count_)
        return -1;
    if (buffer != nullptr)
        copyBounded(buffer, entries_[current_], kDisplayTextCapacity);
    return current_;
}

// Refuses separators, as the menu path does, but only marks the view for redraw and does not
// notify.
int32_t PopupSelector::selectEntry(int32_t index) {
    if (index < 0 || index >= count_ || isSeparator(entries_[index]))
        return 0;
    current_ = index;
    markForRedraw();
    return 1;
}

int32_t PopupSelector::entryText(int32_t index, char* buffer) {
    if (index < 0 || index >= count_)
        return 0;
    if (buffer != nullptr)
        copyBounded(buffer, entries_[index], kDisplayTextCapacity);
    return 1;
}

int32_t PopupSelector::deleteEntry(int32_t index) {
    if (index < 0 || index >= count_)
        return 0;
    std::free(entries_[index]);
    std::memmove(entries_ + index, entries_ + index + 1,
                 sizeof(char*) * static_cast<size_t>(count_ - index - 1));
    entries_[--count_] = nullptr;
    // With current index 2, deleting entry 1 gives 1, which is the same text in its new slot.
    if (current_ >= index)
        --current_;
    if (count_ == 0)
        current_ = -1;
    return 1;
}

int32_t PopupSelector::deleteAllEntries() {
    for (int32_t i = 0; i < count_; ++i) {
        std::free(entries_[i]);
        entries_[i] = nullptr;
    }
    count_ = 0;
    current_ = -1;
    return 1;
}

int32_t PopupSelector::entryCount() {
    return count_;
}
