// Text for the pixel backend through fontconfig and FreeType: the font
// presets' faces matched by fontconfig ("Arial" as Liberation Sans, "Small
// Fonts" as DejaVu Sans, falling back to Liberation Sans), rendered hinted
// and monochrome into the one-bit glyph images the backend draws.
//
// Byte codes are read as Windows-1252, the 8-bit texts the panel shows.
// Glyphs are rendered once per font and kept until the font is closed.
#pragma once

#include <cstdint>

#include "Common/Limits.h"
#include "gui/PixelBackend.h"

struct FT_LibraryRec_;

class GuiFreeTypeFonts : public PixelFontEngine {
  public:
    GuiFreeTypeFonts();
    ~GuiFreeTypeFonts() override;

    void* openFont(const FontRequest& request) override;
    void closeFont(void* font) override;
    void fontMetrics(void* font, int32_t* ascent, int32_t* descent) override;
    bool glyph(void* font, uint8_t code, PixelGlyph* out) override;

    // FreeType faces open at this moment.
    int32_t openFaces() const { return openFaces_; }
    // The font file (and face index in it) used for a preset face name and
    // weight; false when fontconfig finds none. Cached: fontconfig is slow.
    bool findFontFile(const char* face, bool bold, char* path, int32_t capacity, int32_t* index);

  private:
    FT_LibraryRec_* library_ = nullptr;
    bool libraryTried_ = false;
    int32_t openFaces_ = 0;

    static constexpr int kMatchCacheSize = 16;
    struct Match {
        char face[kFontFaceLength];
        bool bold;
        char path[kPathSize];
        int32_t index;
    };
    Match matches_[kMatchCacheSize] = {};
    int32_t matchCount_ = 0;
};
