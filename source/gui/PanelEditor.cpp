#include "gui/PanelEditor.h"

#include "gui/PanelFrame.h"
#include "host/EffectBase.h"
#include "platform/Platform.h"

PanelEditor::PanelEditor(EffectBase* plugin)
    : EditorBase(plugin), lastIdleTime_(platformTickCount()) {}

PanelEditor::~PanelEditor() {
    delete frame_;
    frame_ = nullptr;
}

int32_t PanelEditor::getPanelRect(void** rect) {
    if (rect != nullptr)
        *rect = &panelRect_;
    return 1;
}

int32_t PanelEditor::openPanel(void* parent) {
    requestUpdate();
    parentWindow_ = parent;
    return 0;
}

void PanelEditor::idle() {
    if (frame_ != nullptr)
        frame_->processEvents();
    EditorBase::idle();
    if (frame_ != nullptr)
        frame_->idleRefresh();
}

void PanelEditor::parameterChanged(int32_t, float) {
    requestUpdate();
}

void PanelEditor::redrawAll() {
    if (frame_ != nullptr)
        frame_->drawView(nullptr);
}

void PanelEditor::throttledIdle() {
    const uint32_t now = platformTickCount();
    // The difference stays right across the wrap of the 32-bit tick count.
    if (now - lastIdleTime_ < kThrottledIdleMs)
        return;
    lastIdleTime_ = now;
    idle();
    if (plugin_ != nullptr)
        plugin_->hostIdle();
}
