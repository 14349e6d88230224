/*
 * Builds small fixed GUI scenes from panel bitmaps, and reduces finished pictures to checksums or
 * stores them as PPM files. A caller takes a scene from the table by index or name, creates a
 * SceneBitmaps and a frame, and hands all three to buildGuiScene, which picks a builder by the
 * scene's name. The builders fill the frame with views that draw from those bitmaps, so the
 * SceneBitmaps must stay alive while the frame can still draw. The picture functions know nothing
 * of scenes: they work on plain 0x00RRGGBB pixels, top row first.
 */
#include "window_scenes/Scenes.h"

#include <cstdio>
#include <cstring>

#include "gui/DrawSurface.h"
#include "gui/FilmstripKnob.h"
#include "gui/HorizontalFader.h"
#include "gui/OverlayStepSwitch.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"
#include "gui/RotaryKnob.h"
#include "gui/StaticImage.h"
#include "gui/VerticalFader.h"

namespace {
// Panel art: background, volume-fader handle, knob handle (keyed), pad light
// strip (4 states of 11 rows, keyed), pad button (2 states of 36 rows), logo.
constexpr int32_t kBackground = 128;
constexpr int32_t kFaderHandle = 129;
constexpr int32_t kKnobHandle = 130;
constexpr int32_t kPadLight = 131;
constexpr int32_t kPadButton = 136;
constexpr int32_t kLogo = 139;
// The position of an id here is also its slot in SceneBitmaps::bitmaps_, so this table needs an
// entry for every index below kCount.
constexpr int32_t kSceneBitmapIds[] = {kBackground, kFaderHandle, kKnobHandle,
                                       kPadLight,   kPadButton,   kLogo};

// The checksums are those of the pixel backend's pictures; a change to a
// scene or to the panel art changes them on purpose only.
constexpr GuiScene kScenes[] = {
    {"background", 575, 380, 0x281eac30072e80c6},
    {"keyed", 96, 64, 0xcfb4613b5eb4594d},
    {"shapes", 120, 90, 0xab82fd6577660bb3},
    {"controls", 200, 120, 0x51c0918523ee4e22},
};

// A bitmap part drawn with the key colour left out.
class KeyedImage : public GuiView {
  public:
    KeyedImage(const ViewRect& rect, PanelBitmap* bitmap, ViewPoint sourceOffset)
        : GuiView(rect), bitmap_(bitmap), sourceOffset_(sourceOffset) {}
    void draw(DrawSurface* surface) override { bitmap_->blitKeyed(surface, rect_, sourceOffset_); }

  private:
    // Borrowed: the view never releases it, so the bitmap has to outlive the last draw.
    PanelBitmap* bitmap_;
    ViewPoint sourceOffset_;
};

// Fills, outlines and lines in every direction, some crossing the window's
// edges, in solid and dotted pens.
class ShapesView : public GuiView {
  public:
    explicit ShapesView(const ViewRect& rect) : GuiView(rect) {}
    void draw(DrawSurface* surface) override {
        surface->setBrushColor(RgbColor(20, 30, 40));
        // Grown by one pixel past every edge so that the fill reaches the outermost rows and
        // columns.
        surface->paintRect(ViewRect(-1, -1, rect_.right + 1, rect_.bottom + 1));
        const RgbColor fills[] = {kColorRed, kColorGreen, kColorBlue, kColorYellow,
                                  RgbColor(254, 255, 255)};
        for (int32_t i = 0; i < 5; ++i) {
            // Boxes are 11 wide with gaps of 3, and each is one row taller than the last: i = 0
            // gives (4, 4, 15, 15), i = 4 gives (60, 4, 71, 19).
            const ViewRect box(4 + i * 14, 4, 15 + i * 14, 15 + i);
            surface->setBrushColor(fills[i]);
            surface->paintRect(box);
            surface->setPenColor(i % 2 == 0 ? kColorWhite : kColorMagenta);
            surface->outlineRect(box);
        }
        // A fill that covers exactly the inside of its outline.
        surface->setBrushColor(kColorCyan);
        surface->paintRect(ViewRect(80, 30, 110, 50));
        surface->setPenColor(kColorGrey);
        surface->outlineRect(ViewRect(80, 30, 110, 50));
        // A star of lines from one centre, solid then dotted.
        const ViewPoint ends[] = {{60, 30}, {60, 50}, {40, 70}, {20, 70},
                                  {0, 50},  {0, 30},  {20, 20}, {40, 20}};
        for (int32_t pass = 0; pass < 2; ++pass) {
            // The pass number doubles as the pen style and as the first index below: pass 0 draws
            // ends 0, 2, 4, 6 solid in yellow, pass 1 draws ends 1, 3, 5, 7 dotted in white.
            surface->setPenStyle(pass);
            surface->setPenColor(pass == 0 ? kColorYellow : kColorWhite);
            for (int32_t i = pass; i < 8; i += 2) {
                // Every ray must start at the centre again, not where the previous one ended.
                surface->movePen(ViewPoint(30, 45));
                surface->drawLineTo(ends[i]);
            }
        }
        // Lines that leave the window on every side.
        surface->setPenStyle(0);
        surface->setPenColor(kColorGreen);
        // Enters through the left edge at about y = 86 and leaves through the right at about y =
        // 62; the next line crosses top and bottom in the same way.
        surface->movePen(ViewPoint(-10, 88));
        surface->drawLineTo(ViewPoint(130, 60));
        surface->movePen(ViewPoint(115, -5));
        surface->drawLineTo(ViewPoint(100, 95));
        surface->setPenStyle(1);
        surface->setPenColor(kColorRed);
        surface->movePen(ViewPoint(70, 85));
        surface->drawLineTo(ViewPoint(118, 56));
        // Leaves the surface with a solid pen, as the dotted style would otherwise still be set
        // after this view.
        surface->setPenStyle(0);
    }
};

// Hands a new view to the frame. A refused view is deleted here, so the caller must not use the
// pointer after false; an accepted one is left to the frame.
bool add(PanelFrame* frame, GuiView* view) {
    if (frame->addView(view) == 1)
        return true;
    delete view;
    return false;
}

bool buildBackground(PanelFrame* frame, const SceneBitmaps& bitmaps) {
    frame->setBackground(bitmaps.get(kBackground));
    return true;
}

bool buildKeyed(PanelFrame* frame, const SceneBitmaps& bitmaps) {
    PanelBitmap* background = bitmaps.get(kBackground);
    PanelBitmap* knob = bitmaps.get(kKnobHandle);
    PanelBitmap* light = bitmaps.get(kPadLight);
    // From here on each new view is created inside the && chain, so after a refusal no further
    // views are allocated.
    bool ok = add(frame, new StaticImage(ViewRect(0, 0, 96, 64), background, ViewPoint(250, 150)));
    // Whole handles, one drawn twice over itself, and handles cut by the
    // window edges (negative positions and past the right and bottom).
    const ViewPoint knobs[] = {{5, 5}, {20, 7}, {20, 7}, {91, 59}, {-3, -2}, {60, -4}};
    for (const ViewPoint& at : knobs)
        ok = ok && add(frame, new KeyedImage(ViewRect(at.x, at.y, at.x + 7, at.y + 7), knob,
                                             ViewPoint(0, 0)));
    // Parts of a strip: one state each, and a part starting inside the image.
    for (int32_t state = 0; state < 4; ++state)
        ok = ok && add(frame, new KeyedImage(ViewRect(40 + state * 14, 20, 53 + state * 14, 31),
                                             light, ViewPoint(0, state * 11)));
    // Source rows 9 to 23 take in the last two rows of state 0, all of state 1 and the first two
    // rows of state 2.
    ok = ok && add(frame, new KeyedImage(ViewRect(40, 40, 49, 55), light, ViewPoint(4, 9)));
    // All 44 rows of the strip at once; in a 96 by 64 window the last 2 columns and 16 rows are
    // cut off.
    ok = ok && add(frame, new KeyedImage(ViewRect(85, 36, 98, 80), light, ViewPoint(0, 0)));
    return ok;
}

bool buildShapes(PanelFrame* frame, const SceneBitmaps&) {
    return add(frame, new ShapesView(ViewRect(0, 0, 120, 90)));
}

bool buildControls(PanelFrame* frame, const SceneBitmaps& bitmaps) {
    PanelBitmap* background = bitmaps.get(kBackground);
    PanelBitmap* handle = bitmaps.get(kFaderHandle);
    PanelBitmap* knob = bitmaps.get(kKnobHandle);
    PanelBitmap* light = bitmaps.get(kPadLight);
    PanelBitmap* pad = bitmaps.get(kPadButton);
    PanelBitmap* logo = bitmaps.get(kLogo);
    // The controls' own backgrounds come from this part of the panel.
    const ViewPoint panel(300, 200);
    // Added first so that it lies beneath the controls.
    bool ok = add(frame, new StaticImage(ViewRect(0, 0, 200, 120), background, panel));

    const float knobValues[] = {0.0f, 0.25f, 0.5f, 0.8f, 1.0f};
    for (int32_t i = 0; i < 5; ++i) {
        const ViewRect r(4 + i * 26, 4, 26 + i * 26, 26);
        // The source offset is the panel origin plus the control's own position, so its background
        // continues the image behind it without a seam: the third knob, at (56, 4), takes its art
        // from (356, 204).
        auto* control = new RotaryKnob(r, nullptr, i, background, knob,
                                       ViewPoint(panel.x + r.left, panel.y + r.top));
        control->setValue(knobValues[i]);
        ok = ok && add(frame, control);
    }
    const float faderValues[] = {0.0f, 0.3f, 1.0f};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t x = 8 + i * 14;
        const int32_t y = 34;
        // The handle's travel runs from y = 34 to 79, which is 16 short of the bottom edge at 95
        // and leaves room for the handle at the end. The horizontal fader below does the same with
        // 8 columns, from x = 60 to 113.
        auto* fader = new VerticalFader(ViewRect(x, y, x + 8, y + 61), nullptr, 10 + i, y,
                                        y + 61 - 16, handle, background,
                                        ViewPoint(panel.x + x, panel.y + y), kFaderMouseBottomZero);
        fader->setTransparentHandle(i == 2); // the last one keyed: its white parts show
        fader->setValue(faderValues[i]);
        ok = ok && add(frame, fader);
    }
    auto* horizontal =
        new HorizontalFader(ViewRect(60, 40, 121, 56), nullptr, 20, 60, 121 - 8, handle, background,
                            ViewPoint(panel.x + 60, panel.y + 40), kFaderDrawLeftZero);
    horizontal->setTransparentHandle(false);
    horizontal->setValue(0.6f);
    ok = ok && add(frame, horizontal);
    // 0.4 is not a multiple of a third, so the scene's checksum also pins down which of the four
    // states is shown for a value between steps.
    const float stripValues[] = {0.0f, 0.4f, 1.0f};
    for (int32_t i = 0; i < 3; ++i) {
        const ViewRect r(60 + i * 16, 64, 73 + i * 16, 75);
        auto* strip = new FilmstripKnob(r, nullptr, 30 + i, 4, 11, light, ViewPoint(0, 0));
        strip->setValue(stripValues[i]);
        ok = ok && add(frame, strip);
    }
    auto* overlay = new OverlayStepSwitch(ViewRect(110, 64, 123, 75), nullptr, 40, 0, 11, 4, light,
                                          ViewPoint(0, 0), background);
    // The third of four evenly spaced values: 0, 1/3, 2/3, 1.
    overlay->setValue(2.0f / 3.0f);
    ok = ok && add(frame, overlay);
    auto* button =
        new FilmstripKnob(ViewRect(140, 30, 176, 66), nullptr, 50, 2, 36, pad, ViewPoint(0, 0));
    button->setValue(1.0f);
    ok = ok && add(frame, button);
    ok = ok && add(frame, new StaticImage(ViewRect(60, 80, 200, 115), logo, ViewPoint(30, 35)));
    return ok;
}
} // namespace

// Creates every bitmap without checking whether it loaded; allLoaded reports that afterwards.
SceneBitmaps::SceneBitmaps() {
    for (int i = 0; i < kCount; ++i)
        bitmaps_[i] = new PanelBitmap(kSceneBitmapIds[i]);
}

SceneBitmaps::~SceneBitmaps() {
    for (PanelBitmap*& bitmap : bitmaps_)
        releaseBitmap(bitmap);
}

bool SceneBitmaps::allLoaded() const {
    for (PanelBitmap* bitmap : bitmaps_)
        if (bitmap == nullptr || !bitmap->isLoaded())
            return false;
    return true;
}

// Returns nullptr for an id outside the table. The builders don't test for it, because
// buildGuiScene has already checked allLoaded and they ask only for listed ids. The bitmap stays
// owned by this object.
PanelBitmap* SceneBitmaps::get(int32_t id) const {
    for (int i = 0; i < kCount; ++i)
        if (kSceneBitmapIds[i] == id)
            return bitmaps_[i];
    return nullptr;
}

int32_t guiSceneCount() {
    return static_cast<int32_t>(sizeof(kScenes) / sizeof(kScenes[0]));
}

// The pointer leads into the static table, so it stays valid for the whole run, and findGuiScene
// gives the same address for the same scene.
const GuiScene* guiScene(int32_t index) {
    return index >= 0 && index < guiSceneCount() ? &kScenes[index] : nullptr;
}

const GuiScene* findGuiScene(const char* name) {
    for (const GuiScene& scene : kScenes)
        if (name != nullptr && std::strcmp(scene.name, name) == 0)
            return &scene;
    return nullptr;
}

// Mixes in each pixel as four bytes, lowest first, by shifting rather than reading memory, so the
// machine's byte order doesn't matter. The order of pixels does, but width and height are not
// included. Both constants are part of every checksum stored in kScenes; changing either
// invalidates them all.
uint64_t scenePictureChecksum(const std::vector<uint32_t>& pixels) {
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t pixel : pixels)
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (pixel >> shift) & 0xFFu;
            hash *= 1099511628211ull;
        }
    return hash;
}

// Each name in kScenes needs a branch here, or its scene fails to build. When a builder fails
// midway, the views already added stay in the frame.
bool buildGuiScene(const GuiScene& scene, PanelFrame* frame, const SceneBitmaps& bitmaps) {
    if (frame == nullptr || !bitmaps.allLoaded())
        return false;
    if (std::strcmp(scene.name, "background") == 0)
        return buildBackground(frame, bitmaps);
    if (std::strcmp(scene.name, "keyed") == 0)
        return buildKeyed(frame, bitmaps);
    if (std::strcmp(scene.name, "shapes") == 0)
        return buildShapes(frame, bitmaps);
    if (std::strcmp(scene.name, "controls") == 0)
        return buildControls(frame, bitmaps);
    return false;
}

bool writeScenePpm(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
    if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // Binary mode keeps newline bytes from being translated, in the header and in the pixels
    // alike.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; ok && y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(x)];
            // Stored as red, green, blue with the top byte dropped: 0x123456 becomes 12 34 56.
            row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(p);
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // The close comes first so that it happens even after a failed write, and its result counts
    // because buffered data may only reach the disk then. A failed write leaves the partial file
    // in place.
    return std::fclose(file) == 0 && ok;
}

// Reads a picture back into 0x00RRGGBB pixels. The three outputs are set only once all pixel bytes
// have been read, so on failure they keep their old values. Bytes after the picture are ignored.
bool readScenePpm(const char* path, std::vector<uint32_t>* pixels, int32_t* width,
                  int32_t* height) {
    if (path == nullptr || pixels == nullptr || width == nullptr || height == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    int w = 0;
    int h = 0;
    int maxValue = 0;
    // The header as writeScenePpm writes it: one whitespace byte after 255.
    bool ok = std::fscanf(file, "P6 %d %d %d", &w, &h, &maxValue) == 3 && maxValue == 255 &&
              w > 0 && h > 0 && w <= 16384 && h <= 16384 && std::fgetc(file) != EOF;
    if (ok) {
        // The limit of 16384 per side keeps this product at 805306368 bytes or less, which fits
        // even a 32-bit size_t.
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        // A short file fails here: a 3 by 2 picture needs 18 bytes.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (ok) {
            pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
            for (size_t i = 0; i < pixels->size(); ++i)
                (*pixels)[i] = static_cast<uint32_t>(bytes[i * 3]) << 16 |
                               static_cast<uint32_t>(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
            *width = w;
            *height = h;
        }
    }
    std::fclose(file);
    return ok;
}
