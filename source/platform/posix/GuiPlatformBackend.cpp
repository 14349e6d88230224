// The panel backend of this platform: X11 windows over the pixel backend.
#include "platform/posix/GuiX11Backend.h"

GuiBackend& platformGuiBackend() {
    static GuiX11Backend backend;
    return backend;
}
