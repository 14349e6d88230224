/*
 * Keeps a control's value beside the value last drawn and lets the difference drive both redrawing
 * and reporting. The setters only store, so a change from outside shows at the next refresh. In a
 * drag, trackStep supplies the pointer and button state for each pass, with idle time run in
 * between.
 */
#include "gui/GuiControl.h"

#include "gui/DrawSurface.h"
#include "gui/PanelEditor.h"
#include "gui/PanelFrame.h"

GuiControl::GuiControl(const ViewRect& rect, ValueListener* listener, int32_t tag)
    : GuiView(rect), listener_(listener), tag_(tag) {}

void GuiControl::refresh(DrawSurface* surface) {
    if (value_ != lastDrawnValue_) {
        draw(surface);
        // Stored after the draw, because a draw may still need the old mark and may clamp value_,
        // as LevelMeter does.
        lastDrawnValue_ = value_;
    }
}

void GuiControl::trackingIdle() {
    if (parent_ != nullptr && parent_->editor() != nullptr)
        parent_->editor()->throttledIdle();
}

void GuiControl::setValue(float value) {
    value_ = value;
}
float GuiControl::getValue() {
    return value_;
}
void GuiControl::setMin(float value) {
    min_ = value;
}
float GuiControl::getMin() {
    return min_;
}
void GuiControl::setMax(float value) {
    max_ = value;
}
float GuiControl::getMax() {
    return max_;
}
void GuiControl::setLastDrawnValue(float value) {
    lastDrawnValue_ = value;
}
float GuiControl::getLastDrawnValue() {
    return lastDrawnValue_;
}
void GuiControl::setDefaultValue(float value) {
    defaultValue_ = value;
}
float GuiControl::getDefaultValue() {
    return defaultValue_;
}
void GuiControl::setAcceptsMouse(bool state) {
    acceptsMouse_ = state;
}
bool GuiControl::acceptsMouse() {
    return acceptsMouse_;
}

void GuiControl::notify(DrawSurface* surface) {
    if (listener_ != nullptr)
        listener_->valueChanged(surface, this);
}

void GuiControl::notifyIfChanged(DrawSurface* surface) {
    if (value_ != lastDrawnValue_)
        notify(surface);
}

bool GuiControl::resetOnAltClick(DrawSurface* surface) {
    // The whole word must equal 33: Alt with Shift also held gives 41 and does not reset.
    if (surface->readMouseState() != kMouseLeftAlt)
        return false;
    value_ = getDefaultValue();
    notifyIfChanged(surface);
    // True even when the default was already drawn and nobody was notified, so callers end the
    // click here.
    return true;
}

int32_t GuiControl::trackStep(DrawSurface* surface, ViewPoint* where) {
    surface->readMousePosition(where);
    trackingIdle();
    // The host closed the panel from that idle: end as a release would.
    if (parent_ != nullptr && parent_->abandoned())
        return 0;
    return surface->readMouseState();
}
