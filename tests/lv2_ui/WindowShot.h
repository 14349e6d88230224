// Pictures of windows as the X server shows them, for the panel tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

// 0x00RRGGBB values, top row first.
struct PanelShot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t pixel(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * width + x] : 0xFFFFFFFFu;
    }
    // True when the w x h areas at (x, y) here and at (ox, oy) of `other` match.
    bool sameArea(int32_t x, int32_t y, const PanelShot& other, int32_t ox, int32_t oy, int32_t w,
                  int32_t h) const;
};

// The whole window; empty when it cannot be read.
PanelShot captureWindow(_XDisplay* display, unsigned long window);

// Writes the picture as a PNG file into the build's artifact folder;
// false with a message on failure.
bool keepArtifact(const PanelShot& shot, const std::string& name, std::string* error);
