// Placeholder while the X11 backend is written.
#include "gui/PixelBackend.h"

GuiBackend& platformGuiBackend() {
    static PixelBackend backend;
    return backend;
}
