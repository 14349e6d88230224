/*
 * Turns the value into text and paints it in layers: bitmap or filled box, frame, shadow, text.
 * draw only prepares the string; drawDisplayText does the painting and records lastDrawnValue_, so
 * derived classes can pass a text of their own. The font, colour and alignment setters call
 * markForRedraw only when the setting really changes.
 */
#include "gui/ValueDisplay.h"

#include <cstdio>
#include <cstring>

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"

// For display only: no listener, and tag 0.
ValueDisplay::ValueDisplay(const ViewRect& rect, PanelBitmap* background, int32_t style)
    : ValueDisplay(rect, nullptr, 0, background, style) {}

ValueDisplay::ValueDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag,
                           PanelBitmap* background, int32_t style)
    : GuiControl(rect, listener, tag), style_(style), background_(retainBitmap(background)) {}

ValueDisplay::~ValueDisplay() {
    releaseBitmap(background_);
}

void ValueDisplay::setDisplayFont(int32_t index) {
    if (index != font_)
        markForRedraw();
    font_ = index;
}

// Shared by the four colour setters; field is the member to change, compared before it is
// overwritten.
void ValueDisplay::setLookColor(RgbColor& field, RgbColor color) {
    if (!field.sameColor(color))
        markForRedraw();
    field = color;
}

void ValueDisplay::setDisplayTextColor(RgbColor color) {
    setLookColor(textColor_, color);
}
void ValueDisplay::setDisplayBackColor(RgbColor color) {
    setLookColor(backColor_, color);
}
void ValueDisplay::setDisplayFrameColor(RgbColor color) {
    setLookColor(frameColor_, color);
}
void ValueDisplay::setDisplayShadowColor(RgbColor color) {
    setLookColor(shadowColor_, color);
}

void ValueDisplay::setDisplayAlignment(int32_t alignment) {
    if (alignment != alignment_)
        markForRedraw();
    alignment_ = alignment;
}

void ValueDisplay::setDisplayBackgroundOffset(const ViewPoint* at) {
    // Marks nothing: the new offset shows at the next draw.
    if (at != nullptr)
        backgroundOffset_ = *at;
}

void ValueDisplay::setValueFormatter(ValueFormatter formatter) {
    valueFormatter_ = formatter;
}

void ValueDisplay::drawDisplayText(DrawSurface* surface, const char* text,
                                   PanelBitmap* replacement) {
    const bool twoColourFrame = (style_ & (kDisplayFrameRaised | kDisplayFrameSunken)) != 0;
    if (replacement != nullptr) {
        replacement->blit(surface, rect_, backgroundOffset_);
    } else if (background_ != nullptr) {
        background_->blit(surface, rect_, backgroundOffset_);
    } else {
        surface->setBrushColor(backColor_);
        surface->paintRect(rect_);
        // The plain outline belongs to the filled box only; a two-colour frame is drawn further
        // down, over a bitmap too.
        if (!twoColourFrame) {
            surface->setPenColor(frameColor_);
            surface->outlineRect(rect_);
        }
    }
    if (twoColourFrame) {
        const bool raised = (style_ & kDisplayFrameRaised) != 0;
        surface->setPenColor(raised ? backColor_ : frameColor_);
        surface->movePen(ViewPoint(rect_.left, rect_.bottom));
        surface->drawLineTo(ViewPoint(rect_.left, rect_.top));
        // One past the right edge, so the first colour covers the top right corner; the second
        // stroke starts one row lower.
        surface->drawLineTo(ViewPoint(rect_.right + 1, rect_.top));
        surface->setPenColor(raised ? frameColor_ : backColor_);
        surface->movePen(ViewPoint(rect_.right, rect_.top + 1));
        surface->drawLineTo(ViewPoint(rect_.right, rect_.bottom));
        surface->drawLineTo(ViewPoint(rect_.left, rect_.bottom));
    }
    surface->selectFont(font_, 0);
    if ((style_ & kDisplayShadow) != 0) {
        surface->setTextColor(shadowColor_);
        // Drawn first, one pixel right and down, so the text lies over it.
        surface->drawText(text, rect_.offset(1, 1), false, alignment_);
    }
    surface->setTextColor(textColor_);
    surface->drawText(text, rect_, false, alignment_);
    lastDrawnValue_ = value_;
}

void ValueDisplay::draw(DrawSurface* surface) {
    char text[kDisplayTextCapacity];
    if (valueFormatter_ != nullptr) {
        // The zeroed buffer and the forced last byte keep the text terminated even if the
        // formatter fills the whole capacity.
        std::memset(text, 0, sizeof text);
        valueFormatter_(value_, text);
        text[kDisplayTextCapacity - 1] = 0;
    } else {
        // 0.5 shows as 0.50 and 12.346 as 12.35.
        std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value_));
    }
    drawDisplayText(surface, text, nullptr);
}
