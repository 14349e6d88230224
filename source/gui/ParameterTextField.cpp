/*
 * Refreshes the field's text from the plug-in at each draw and, when an edit ends, offers changed
 * text back for conversion.
 */
#include "gui/ParameterTextField.h"

#include <cstring>

#include "host/ExtendedEffect.h"

ParameterTextField::ParameterTextField(const ViewRect& rect, ValueListener* listener, int32_t tag,
                                       PanelBitmap* background, const ViewPoint* backgroundOffset,
                                       ExtendedEffect* plugin, int32_t maxLength)
    : TextField(rect, listener, tag, nullptr, background, 0), plugin_(plugin),
      maxLength_(maxLength) {
    setDisplayBackgroundOffset(backgroundOffset);
}

void ParameterTextField::draw(DrawSurface* surface) {
    if (plugin_ != nullptr) {
        char text[kDisplayTextCapacity];
        std::memset(text, 0, sizeof text);
        plugin_->getParameterText(tag_, text);
        text[kDisplayTextCapacity - 1] = 0;
        // A limit of 8 keeps characters 0 to 7. A negative or too large limit leaves the text
        // uncut.
        if (maxLength_ >= 0 && maxLength_ < kDisplayTextCapacity)
            text[maxLength_] = 0;
        storeText(text);
    }
    TextField::draw(surface);
}

void ParameterTextField::endEdit() {
    if (editWindow_ != nullptr && plugin_ != nullptr) {
        char edited[kDisplayTextCapacity];
        guiBackend().readTextEntry(editWindow_, edited, kDisplayTextCapacity);
        edited[kDisplayTextCapacity - 1] = 0;
        // Unchanged text is not converted, so opening and closing the field cannot alter the
        // parameter. The value is read back because the plug-in decides what it stored.
        if (std::strcmp(edited, text_) != 0 && plugin_->parameterFromText(tag_, edited))
            value_ = plugin_->getParameter(tag_);
    }
    TextField::endEdit();
}
