// Panel scenes drawn without text, so that every backend must give the same
// pixels: background blits, keyed blits, fills, outlines, solid and dotted
// lines, knobs, faders and a filmstrip. The window tests of each platform
// draw them in real windows and compare the captures with the pixel
// backend's own rendering; the pixel backend's pictures have fixed checksums,
// the same on every platform, so the windows of both platforms show the same
// pixels without one build needing the other's results.
#pragma once

#include <cstdint>
#include <vector>

class PanelBitmap;
class PanelFrame;

// The panel bitmaps the scenes use, loaded through the backend in use when
// the set is made (each backend loads its own). Keep the set alive while a
// frame built from it exists: some views do not retain their bitmap.
class SceneBitmaps {
  public:
    SceneBitmaps();
    ~SceneBitmaps();
    // False when a resource is missing: the test binary must embed the
    // panel's bitmaps.
    bool allLoaded() const;
    PanelBitmap* get(int32_t id) const; // null for an id outside the set

  private:
    static constexpr int kCount = 6;
    PanelBitmap* bitmaps_[kCount] = {};

    SceneBitmaps(const SceneBitmaps&) = delete;
    SceneBitmaps& operator=(const SceneBitmaps&) = delete;
};

struct GuiScene {
    const char* name;
    int32_t width; // the frame (and window) size the scene is made for
    int32_t height;
    uint64_t pictureChecksum; // of the pixel backend's picture, see scenePictureChecksum
};

int32_t guiSceneCount();
const GuiScene* guiScene(int32_t index); // null outside 0..count-1
const GuiScene* findGuiScene(const char* name);

// Adds the scene's views (and its background) to an empty frame of the
// scene's size. False when a bitmap is missing or a view cannot be added.
bool buildGuiScene(const GuiScene& scene, PanelFrame* frame, const SceneBitmaps& bitmaps);

// FNV-1a over the 0x00RRGGBB pixels (four bytes each, low byte first).
uint64_t scenePictureChecksum(const std::vector<uint32_t>& pixels);

// Binary PPM (P6, maxval 255) of 0x00RRGGBB pixels, top row first.
bool writeScenePpm(const char* path, const uint32_t* pixels, int32_t width, int32_t height);
// Reads a file written by writeScenePpm; false for anything else.
bool readScenePpm(const char* path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
