// Text through fontconfig and FreeType: the faces standing in for the
// presets, their sizes and the one-bit glyphs the pixel backend draws.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/GuiTypes.h"
#include "platform/posix/GuiFreeTypeFonts.h"

TEST(FreeTypeFontsTest, PresetFacesComeFromTheStandInFiles) {
    struct Row {
        const char* face;
        bool bold;
        const char* file; // part of the file name
    };
    const Row rows[] = {
        {"Arial", false, "LiberationSans-Regular"},
        {"Arial", true, "LiberationSans-Bold"},
        {"Small Fonts", false, "DejaVuSans.ttf"},
    };
    GuiFreeTypeFonts fonts;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.face) + (row.bold ? " bold" : ""));
        char path[1024] = {};
        int32_t index = -1;
        ASSERT_TRUE(fonts.findFontFile(row.face, row.bold, path, sizeof path, &index));
        EXPECT_NE(std::strstr(path, row.file), nullptr) << path;
        EXPECT_EQ(index, 0);
    }
    // A face nobody has still gives a usable font, and a tiny buffer fails
    // cleanly instead of writing past its end.
    char path[1024] = {};
    int32_t index = -1;
    EXPECT_TRUE(fonts.findFontFile("No Such Face", false, path, sizeof path, &index));
    EXPECT_FALSE(fonts.findFontFile("Arial", false, path, 0, &index));
}

TEST(FreeTypeFontsTest, EveryPresetOpensAtItsCharacterHeightWithOneBitGlyphs) {
    GuiFreeTypeFonts fonts;
    void* opened[kFontPresetCount] = {};
    for (int32_t preset = 0; preset < kFontPresetCount; ++preset) {
        SCOPED_TRACE(kFontPresets[preset].face);
        const FontRequest request = makeFontRequest(preset, 0);
        void* font = fonts.openFont(request);
        ASSERT_NE(font, nullptr);
        opened[preset] = font;
        int32_t ascent = 0;
        int32_t descent = 0;
        fonts.fontMetrics(font, &ascent, &descent);
        const int32_t size = kFontPresets[preset].size;
        EXPECT_GT(descent, 0);
        EXPECT_GE(ascent + descent, size);
        EXPECT_LE(ascent + descent, size * 3 / 2 + 2);
        PixelGlyph h;
        ASSERT_TRUE(fonts.glyph(font, 'H', &h));
        // A capital stands on the baseline and is shorter than the em.
        EXPECT_GE(h.height, size / 2);
        EXPECT_LE(h.height, size);
        EXPECT_EQ(h.top, h.height);
        EXPECT_GT(h.advance, 0);
        int32_t set = 0;
        for (int32_t i = 0; i < h.height * h.pitch; ++i) {
            ASSERT_LE(h.bits[i], 1);
            set += h.bits[i];
        }
        EXPECT_GT(set, 0);
    }
    EXPECT_EQ(fonts.openFaces(), kFontPresetCount);
    for (void* font : opened)
        fonts.closeFont(font);
    EXPECT_EQ(fonts.openFaces(), 0);
}

TEST(FreeTypeFontsTest, BytesAreWindowsCodePageCharacters) {
    GuiFreeTypeFonts fonts;
    void* font = fonts.openFont(makeFontRequest(3, 0));
    ASSERT_NE(font, nullptr);
    PixelGlyph glyph;
    EXPECT_TRUE(fonts.glyph(font, 0x80, &glyph)); // the euro sign
    EXPECT_GT(glyph.width, 0);
    EXPECT_TRUE(fonts.glyph(font, 0xE9, &glyph));  // e acute, as in Latin-1
    EXPECT_FALSE(fonts.glyph(font, 0x81, &glyph)); // no character there
    ASSERT_TRUE(fonts.glyph(font, ' ', &glyph));   // blank, but it moves on
    for (int32_t i = 0; i < glyph.height * glyph.pitch; ++i)
        EXPECT_EQ(glyph.bits[i], 0);
    EXPECT_GT(glyph.advance, 0);
    fonts.closeFont(font);

    // A positive height asks for the whole cell rather than the em.
    FontRequest cell = makeFontRequest(1, 0);
    cell.height = 18;
    font = fonts.openFont(cell);
    ASSERT_NE(font, nullptr);
    int32_t ascent = 0;
    int32_t descent = 0;
    fonts.fontMetrics(font, &ascent, &descent);
    EXPECT_NEAR(ascent + descent, 18, 2);
    fonts.closeFont(font);
}
