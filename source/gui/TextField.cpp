/*
 * Keeps a text, draws it through the inherited drawDisplayText and lends it to a text entry window
 * for editing. mouseDown takes the frame's focus and calls beginEdit, which opens the entry;
 * textEntryFinished leads to endEdit, which reads the text back, closes the entry, gives up the
 * focus and then notifies and redraws. A non-null editWindow_ marks an edit in progress and keeps
 * beginEdit from opening a second entry.
 */
#include "gui/TextField.h"

#include <cstring>
#include <new>

#include "Common/BoundedText.h"
#include "gui/DrawSurface.h"
#include "gui/PanelFrame.h"

namespace {} // namespace

TextField::TextField(const ViewRect& rect, ValueListener* listener, int32_t tag, const char* text,
                     PanelBitmap* background, int32_t style)
    : ValueDisplay(rect, listener, tag, background, style) {
    if (text != nullptr)
        copyBounded(text_, text, kDisplayTextCapacity);
}

TextField::~TextField() {
    if (editWindow_ != nullptr) {
        guiBackend().destroyTextEntry(editWindow_);
        editWindow_ = nullptr;
    }
}

void TextField::storeText(const char* text) {
    if (text == nullptr)
        return;
    // A text stored during an edit is replaced when endEdit reads the entry.
    copyBounded(text_, text, kDisplayTextCapacity);
    markForRedraw();
}

void TextField::copyText(char* buffer) {
    if (buffer != nullptr)
        copyBounded(buffer, text_, kDisplayTextCapacity);
}

void TextField::setTextFormatter(TextFormatter formatter) {
    textFormatter_ = formatter;
}

void TextField::draw(DrawSurface* surface) {
    char shown[kDisplayTextCapacity];
    if (textFormatter_ != nullptr) {
        // Zeroed first and terminated after, so a formatter that writes nothing or fills the whole
        // buffer still leaves a valid string.
        std::memset(shown, 0, sizeof shown);
        textFormatter_(text_, shown);
        shown[kDisplayTextCapacity - 1] = 0;
    } else {
        copyBounded(shown, text_, kDisplayTextCapacity);
    }
    drawDisplayText(surface, shown, nullptr);
}

void TextField::mouseDown(DrawSurface* surface, ViewPoint) {
    if (!acceptsMouse() || surface->readMouseState() != kMouseLeft || parent_ == nullptr)
        return;
    if (parent_->focusView() != this) {
        parent_->setFocusView(this);
        beginEdit();
    }
}

void TextField::beginEdit() {
    if (editWindow_ != nullptr || parent_ == nullptr || parent_->systemWindow() == nullptr)
        return;
    // The entry's font: the preset's face and size, always regular weight.
    FontRequest font = makeFontRequest(font_, 0);
    font.weight = 400;
    font.pitchAndFamily = kFontVariablePitch | kFontFamilySwiss;
    const ViewRect area(rect_.left, rect_.top, rect_.right + 1, rect_.bottom + 1);
    editWindow_ =
        guiBackend().createTextEntry(parent_->systemWindow(), area, text_, font, &entryClient_);
    // Without an entry the focus is handed back, or mouseDown would find this field focused and
    // not try again.
    if (editWindow_ == nullptr && parent_->focusView() == this)
        parent_->setFocusView(nullptr);
}

void TextField::endEdit() {
    if (editWindow_ == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    char previous[kDisplayTextCapacity];
    copyBounded(previous, text_, kDisplayTextCapacity);
    backend.readTextEntry(editWindow_, text_, kDisplayTextCapacity);
    text_[kDisplayTextCapacity - 1] = 0;
    GuiWindow entry = editWindow_;
    // Cleared before the entry is destroyed, so a textEntryFinished raised by the destruction
    // would return from endEdit at once.
    editWindow_ = nullptr;
    backend.destroyTextEntry(entry);
    if (parent_ == nullptr)
        return;
    parent_->setFocusView(nullptr);
    GuiWindow window = parent_->systemWindow();
    GuiContext context = window != nullptr ? backend.windowContext(window) : nullptr;
    if (context == nullptr)
        return;
    // No press supplies a surface here, so one is made on the window's context and deleted before
    // that context is released.
    auto* surface = new (std::nothrow) DrawSurface(parent_, context, window);
    if (surface != nullptr) {
        if (std::strcmp(previous, text_) != 0)
            notify(surface);
        draw(surface);
        delete surface;
    }
    backend.releaseWindowContext(window, context);
}

void TextField::EntryClient::textEntryFinished() {
    field_->endEdit();
    // Still needed when endEdit returned early because no entry was open.
    if (field_->parent_ != nullptr && field_->parent_->focusView() == field_)
        field_->parent_->setFocusView(nullptr);
}
