/*
 * Turns font requests into monochrome glyphs of one byte per pixel: fontconfig picks a file for
 * the face and weight, and FreeType opens it and renders each character when it is first asked
 * for. openFont gives out an opaque handle that fontMetrics and glyph read until closeFont frees
 * it. File matches are cached in the object, rendered glyphs in each font. A glyph's bits belong
 * to its font and end with it, and fonts must be closed before the object is destroyed, since the
 * destructor shuts down the library they use.
 */
#include "platform/posix/GuiFreeTypeFonts.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Common/BoundedText.h"

namespace {
// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F the code is its own Unicode value: 0x41 stays 0x41, while 0x85 takes entry 5,
// 0x2026.
uint32_t codePoint(uint8_t code) {
    return code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : code;
}

// `rendered` means tried and `present` means it worked, so a failed glyph is not tried again.
// `bits` owns the memory that glyph.bits points to.
struct CachedGlyph {
    bool rendered = false;
    bool present = false;
    PixelGlyph glyph;
    uint8_t* bits = nullptr;
};

// One slot for each value of a byte, so a uint8_t code always indexes inside the array.
struct OpenFont {
    FT_Face face = nullptr;
    int32_t ascent = 0;
    int32_t descent = 0;
    CachedGlyph glyphs[256];
};

// The face fontconfig is asked for in place of a preset's Windows face.
const char* substituteFamily(const char* face) {
    if (std::strcmp(face, "Arial") == 0)
        return "Liberation Sans";
    if (std::strcmp(face, "Small Fonts") == 0)
        return "DejaVu Sans";
    return face;
}

} // namespace

GuiFreeTypeFonts::GuiFreeTypeFonts() = default;

GuiFreeTypeFonts::~GuiFreeTypeFonts() {
    if (library_ != nullptr)
        FT_Done_FreeType(library_);
}

bool GuiFreeTypeFonts::findFontFile(const char* face, bool bold, char* path, int32_t capacity,
                                    int32_t* index) {
    if (face == nullptr || path == nullptr || capacity <= 0 || index == nullptr)
        return false;
    // The key is the face as requested, before substitution, with its weight.
    for (int32_t i = 0; i < matchCount_; ++i) {
        const Match& m = matches_[i];
        if (m.bold == bold && std::strncmp(m.face, face, kFontFaceLength) == 0) {
            copyBounded(path, m.path, static_cast<size_t>(capacity));
            *index = m.index;
            return true;
        }
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    const char* family = substituteFamily(face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Where the first choice is missing, the Arial stand-in comes next.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults must be applied before FcFontMatch is asked.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr)
        return false;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    // `file` points into `found`, so it is copied before that is destroyed. An overlong path is
    // refused, as a cut one would name another file.
    const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
                    file != nullptr &&
                    strnlen(reinterpret_cast<const char*>(file), kPathSize) < kPathSize;
    if (ok) {
        FcPatternGetInteger(found, FC_INDEX, 0, &faceIndex);
        copyBounded(path, reinterpret_cast<const char*>(file), static_cast<size_t>(capacity));
        *index = faceIndex;
        // With the cache full, further matches are still answered but looked up again each time.
        if (matchCount_ < kMatchCacheSize) {
            Match& m = matches_[matchCount_++];
            copyBounded(m.face, face, kFontFaceLength);
            m.bold = bold;
            copyBounded(m.path, path, kPathSize);
            m.index = faceIndex;
        }
    }
    FcPatternDestroy(found);
    return ok;
}

void* GuiFreeTypeFonts::openFont(const FontRequest& request) {
    // The library is started once; after a failure every later call answers null at once.
    if (!libraryTried_) {
        libraryTried_ = true;
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    if (library_ == nullptr)
        return nullptr;
    char face[kFontFaceLength];
    copyBounded(face, request.face, kFontFaceLength);
    char path[kPathSize];
    int32_t index = 0;
    if (!findFontFile(face, request.weight >= 600, path, kPathSize, &index))
        return nullptr;
    auto* font = new (std::nothrow) OpenFont();
    if (font == nullptr)
        return nullptr;
    if (FT_New_Face(library_, path, index, &font->face) != 0) {
        delete font;
        return nullptr;
    }
    ++openFaces_;
    // A negative height asks for the character height (the em), a positive
    // one for the cell height (ascent plus descent); 0 for a default size.
    FT_Face ft = font->face;
    int32_t pixels = request.height < 0 ? -request.height : request.height;
    if (pixels == 0)
        pixels = 12;
    // FreeType sizes by the em, so a cell height is scaled down. The descender is negative: with
    // 2048 units, ascender 1854 and descender -434, a height of 16 gives 16 * 2048 / 2288 = 14.
    if (request.height > 0 && ft->units_per_EM > 0 && ft->ascender - ft->descender > 0)
        pixels = static_cast<int32_t>(static_cast<int64_t>(pixels) * ft->units_per_EM /
                                      (ft->ascender - ft->descender));
    if (pixels < 1)
        pixels = 1;
    if (pixels > 512)
        pixels = 512;
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixels)) != 0) {
        // The face is open and counted by now, so closeFont must undo both; a plain delete would
        // leak it.
        closeFont(font);
        return nullptr;
    }
    // The metrics are in 1/64 pixel and round up, so no row is lost: 833 gives 14, and a descender
    // of -200 gives 4.
    font->ascent = static_cast<int32_t>((ft->size->metrics.ascender + 63) >> 6);
    font->descent = static_cast<int32_t>((-ft->size->metrics.descender + 63) >> 6);
    return font;
}

void GuiFreeTypeFonts::closeFont(void* handle) {
    auto* font = static_cast<OpenFont*>(handle);
    if (font == nullptr)
        return;
    for (CachedGlyph& cached : font->glyphs)
        std::free(cached.bits);
    if (font->face != nullptr) {
        FT_Done_Face(font->face);
        --openFaces_;
    }
    delete font;
}

void GuiFreeTypeFonts::fontMetrics(void* handle, int32_t* ascent, int32_t* descent) {
    auto* font = static_cast<OpenFont*>(handle);
    if (ascent != nullptr)
        *ascent = font != nullptr ? font->ascent : 0;
    if (descent != nullptr)
        *descent = font != nullptr ? font->descent : 0;
}

bool GuiFreeTypeFonts::glyph(void* handle, uint8_t code, PixelGlyph* out) {
    auto* font = static_cast<OpenFont*>(handle);
    if (font == nullptr || out == nullptr)
        return false;
    CachedGlyph& cached = font->glyphs[code];
    if (!cached.rendered) {
        // Set before the attempt, so that a failure is remembered too.
        cached.rendered = true;
        const uint32_t point = codePoint(code);
        // A character the font lacks has index 0 and is drawn as the font's missing-glyph shape; a
        // code with no character at all gives no glyph.
        const FT_UInt index = point != 0 ? FT_Get_Char_Index(font->face, point) : 0;
        FT_Face ft = font->face;
        if (point != 0 && FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
            FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bitmap = ft->glyph->bitmap;
            const int32_t width = static_cast<int32_t>(bitmap.width);
            const int32_t height = static_cast<int32_t>(bitmap.rows);
            const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
            cached.bits = size > 0 ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
            // An empty bitmap, such as a space, still counts as present because its advance is
            // needed.
            if (size == 0 || cached.bits != nullptr) {
                // Unpack the rows of bits (most significant first) to bytes.
                for (int32_t y = 0; y < height; ++y) {
                    // The pitch is the signed byte distance between rows and can exceed the width
                    // in bytes.
                    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) *
                                                             static_cast<ptrdiff_t>(bitmap.pitch);
                    // Pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
                    for (int32_t x = 0; x < width; ++x)
                        cached.bits[y * width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                }
                cached.glyph.width = width;
                cached.glyph.height = height;
                cached.glyph.left = ft->glyph->bitmap_left;
                cached.glyph.top = ft->glyph->bitmap_top;
                // Rounds 1/64 pixels to the nearest whole one: 480, or 7.5 pixels, becomes 8.
                cached.glyph.advance = static_cast<int32_t>((ft->glyph->advance.x + 32) >> 6);
                cached.glyph.bits = cached.bits;
                cached.glyph.pitch = width;
                cached.present = true;
            }
        }
    }
    if (!cached.present)
        return false;
    *out = cached.glyph;
    return true;
}
