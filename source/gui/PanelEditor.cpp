#include "gui/PanelEditor.h"

#include "gui/PanelFrame.h"
#include "host/EffectBase.h"
#include "platform/Platform.h"

PanelEditor::PanelEditor(EffectBase* plugin)
    : EditorBase(plugin), lastIdleTime_(platformTickCount()) {}

PanelEditor::~PanelEditor() {
    delete frame_;
    frame_ = nullptr;
    delete abandonedFrame_;
    abandonedFrame_ = nullptr;
}

void PanelEditor::destroyFrame() {
    destroyAbandonedFrame();
    if (frame_ == nullptr)
        return;
    if (!frame_->handlingPress()) {
        delete frame_;
    } else {
        frame_->abandon();
        // A second abandoned frame would need a press nested in the first
        // one's; it is left alone rather than destroyed under its press.
        if (abandonedFrame_ == nullptr)
            abandonedFrame_ = frame_;
    }
    frame_ = nullptr;
}

void PanelEditor::destroyAbandonedFrame() {
    if (abandonedFrame_ != nullptr && !abandonedFrame_->handlingPress()) {
        delete abandonedFrame_;
        abandonedFrame_ = nullptr;
    }
}

int32_t PanelEditor::getPanelRect(void** rect) {
    if (rect != nullptr)
        *rect = &panelRect_;
    return 1;
}

int32_t PanelEditor::openPanel(void* parent) {
    destroyAbandonedFrame();
    requestUpdate();
    parentWindow_ = parent;
    return 0;
}

void PanelEditor::idle() {
    destroyAbandonedFrame();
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
