// Plain value types shared by the whole panel library: colours, rectangles,
// points, the font presets and the mouse state word.
#pragma once

#include <cstdint>

struct RgbColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t unused = 0; // carried along, never drawn

    constexpr RgbColor() = default;
    constexpr RgbColor(uint8_t r, uint8_t g, uint8_t b, uint8_t u = 0)
        : red(r), green(g), blue(b), unused(u) {}

    // The system colour value: red | green << 8 | blue << 16.
    constexpr uint32_t systemValue() const {
        return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(blue) << 16;
    }
    static constexpr RgbColor fromSystemValue(uint32_t value) {
        return RgbColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16));
    }
    // Equality as drawing sees it: the fourth byte does not count.
    constexpr bool sameColor(RgbColor other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

constexpr RgbColor kColorBlack(0, 0, 0);
constexpr RgbColor kColorWhite(255, 255, 255);
constexpr RgbColor kColorGrey(127, 127, 127);
constexpr RgbColor kColorRed(255, 0, 0);
constexpr RgbColor kColorGreen(0, 255, 0);
constexpr RgbColor kColorBlue(0, 0, 255);
constexpr RgbColor kColorYellow(255, 255, 0);
constexpr RgbColor kColorMagenta(255, 0, 255);
constexpr RgbColor kColorCyan(0, 255, 255);
// Bitmap pixels of exactly this colour are transparent in keyed draws.
constexpr RgbColor kTransparentKey(255, 255, 255);

struct ViewRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr ViewRect() = default;
    constexpr ViewRect(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    // From two corners in any order.
    static constexpr ViewRect fromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return ViewRect(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
    }
    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    // Edges included on all four sides, as the frame's hit test wants.
    constexpr bool containsInclusive(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    constexpr ViewRect offset(int32_t dx, int32_t dy) const {
        return ViewRect(left + dx, top + dy, right + dx, bottom + dy);
    }
    constexpr bool operator==(const ViewRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const ViewRect& o) const { return !(*this == o); }
};

struct ViewPoint {
    int32_t x = 0;
    int32_t y = 0;
    constexpr ViewPoint() = default;
    constexpr ViewPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const ViewPoint& o) const { return x == o.x && y == o.y; }
};

// --- fonts --------------------------------------------------------------------

constexpr int kFontFaceLength = 32;

// Pitch and family values as the system font request takes them.
constexpr int32_t kFontVariablePitch = 2;
constexpr int32_t kFontDefaultPitch = 0;
constexpr int32_t kFontFamilySwiss = 0x20;
constexpr int32_t kFontFamilyDecorative = 0x50;

// A complete font request; height is negative to ask by character height.
struct FontRequest {
    char face[kFontFaceLength] = {};
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = 0;       // ANSI
    uint8_t outPrecision = 1;  // string precision
    uint8_t clipPrecision = 2; // stroke precision
    uint8_t quality = 0;       // default
    uint8_t pitchAndFamily = 0;
};

struct FontPreset {
    const char* face;
    int32_t size;
    int32_t weight;
    uint8_t pitchAndFamily;
};

constexpr int kFontPresetCount = 7;
extern const FontPreset kFontPresets[kFontPresetCount];

// The request for preset `index` (outside 0..6 means 0) at `size` pixels of
// character height (0: the preset's own size).
FontRequest makeFontRequest(int index, int size);

// trunc(value) as a pixel offset, held to +-kCoordinateLimit (NaN gives 0):
// a control handed a value far outside its range draws at an edge instead of
// converting a number no int holds, and sums of such offsets cannot overflow.
constexpr int32_t kCoordinateLimit = 1 << 24;
int32_t truncatedCoordinate(double value);

// --- mouse --------------------------------------------------------------------

// Bits of the mouse state word: which buttons and modifier keys are down now.
constexpr int32_t kMouseLeft = 1;
constexpr int32_t kMouseMiddle = 2;
constexpr int32_t kMouseRight = 4;
constexpr int32_t kMouseShift = 8;
constexpr int32_t kMouseControl = 16;
constexpr int32_t kMouseAlt = 32;
// Whole-word values the controls compare with.
constexpr int32_t kMouseLeftShift = kMouseLeft | kMouseShift; // 9
constexpr int32_t kMouseLeftAlt = kMouseLeft | kMouseAlt;     // 33
