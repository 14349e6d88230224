// The bitmap table of a binary that embeds no bitmaps: every resource is
// missing. It sits alone in its object file, so a binary that links a
// generated table of its own never pulls this one in.
#include "gui/PixelBackend.h"

extern "C" const uint8_t* tamoEmbeddedBitmap(int32_t, size_t* size) {
    if (size != nullptr)
        *size = 0;
    return nullptr;
}
