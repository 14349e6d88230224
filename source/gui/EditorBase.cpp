/*
 * Supplies the default editor behaviour, in which requestUpdate only raises a flag and idle later
 * calls applyUpdate.
 */
#include "gui/EditorBase.h"

#include "host/EffectBase.h"

EditorBase::EditorBase(EffectBase* plugin) : plugin_(plugin) {
    if (plugin_ != nullptr)
        plugin_->attachEditor(this);
}

EditorBase::~EditorBase() = default;

int32_t EditorBase::getPanelRect(void** rect) {
    if (rect != nullptr)
        *rect = nullptr;
    return 0;
}

int32_t EditorBase::openPanel(void* parent) {
    parentWindow_ = parent;
    return 0;
}

void EditorBase::closePanel() {}

void EditorBase::idle() {
    // The flag is cleared before the update is applied, so a request arriving meanwhile is kept
    // for the next idle.
    if (updatePending_.exchange(0) != 0)
        applyUpdate();
}

void EditorBase::applyUpdate() {}

void EditorBase::requestUpdate() {
    updatePending_ = 1;
}
