/*
 * Copies an X window's contents into an array of colour values, compares areas of two such
 * pictures and saves one as a PNG. captureWindow makes the PanelShot that the other two functions
 * work on. A failed capture gives a 0 x 0 picture and no message, so a caller has to check the
 * size.
 */
#include "WindowShot.h"

#include <filesystem>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "PngWriter.h"

bool PanelShot::sameArea(int32_t x, int32_t y, const PanelShot& other, int32_t ox, int32_t oy,
                         int32_t w, int32_t h) const {
    // A point outside a picture reads as 0xFFFFFFFF, which no captured 24-bit value equals, so a
    // point outside just one picture is a mismatch.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            if (pixel(x + i, y + j) != other.pixel(ox + i, oy + j))
                return false;
    return true;
}

PanelShot captureWindow(_XDisplay* display, unsigned long window) {
    PanelShot shot;
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 ||
        XGetWindowAttributes(display, window, &attributes) == 0)
        return shot;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // The mask drops whatever a deeper visual keeps above the 24 colour bits.
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x)
            shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
}

bool keepArtifact(const PanelShot& shot, const std::string& name, std::string* error) {
    tamohost::RgbImage picture;
    picture.width = shot.width;
    picture.height = shot.height;
    // 0x102030 becomes the bytes 0x10, 0x20, 0x30.
    for (uint32_t p : shot.pixels)
        picture.rgb.insert(
            picture.rgb.end(),
            {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    std::filesystem::create_directories(TAMO_ARTIFACTS);
    return tamohost::writePng(std::string(TAMO_ARTIFACTS) + "/" + name, picture, error);
}
