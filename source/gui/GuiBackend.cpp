/*
 * Chooses the backend anew at each call; an installed one is borrowed, not owned.
 */
#include "gui/GuiBackend.h"

namespace {
GuiBackend* installedBackend = nullptr;
}

GuiBackend& guiBackend() {
    return installedBackend != nullptr ? *installedBackend : platformGuiBackend();
}

void guiSetBackend(GuiBackend* backend) {
    installedBackend = backend;
}
