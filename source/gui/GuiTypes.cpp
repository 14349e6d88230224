/*
 * Supplies the font preset table and two stateless helpers, one building a font request from a
 * table row, the other narrowing a double to a bounded pixel offset.
 */
#include "gui/GuiTypes.h"

#include <cmath>
#include <cstring>

#include "Common/BoundedText.h"

const FontPreset kFontPresets[kFontPresetCount] = {
    {"Arial", 12, 700, kFontVariablePitch | kFontFamilySwiss},
    {"Arial", 18, 400, kFontVariablePitch | kFontFamilySwiss},
    {"Arial", 14, 400, kFontVariablePitch | kFontFamilySwiss},
    {"Arial", 12, 400, kFontVariablePitch | kFontFamilySwiss},
    {"Arial", 11, 400, kFontVariablePitch | kFontFamilySwiss},
    {"Small Fonts", 9, 400, kFontVariablePitch | kFontFamilySwiss},
    {"Symbol", 13, 400, kFontDefaultPitch | kFontFamilyDecorative},
};

FontRequest makeFontRequest(int index, int size) {
    if (index < 0 || index >= kFontPresetCount)
        index = 0;
    const FontPreset& preset = kFontPresets[index];
    FontRequest request;
    copyBounded(request.face, preset.face, kFontFaceLength);
    // Index 2 gives -14 for size 0 and -20 for size 20.
    request.height = -(size != 0 ? size : preset.size);
    // Tests the index after the fallback, so an out-of-range one also gets 700.
    request.weight = index == 0 ? 700 : 400;
    request.pitchAndFamily = preset.pitchAndFamily;
    return request;
}

int32_t truncatedCoordinate(double value) {
    // Negated so that NaN, which fails any ordering test, is caught here; casting it to an integer
    // would be undefined.
    if (!(value > -kCoordinateLimit))
        return std::isnan(value) ? 0 : -kCoordinateLimit;
    if (!(value < kCoordinateLimit))
        return kCoordinateLimit;
    return static_cast<int32_t>(value);
}
