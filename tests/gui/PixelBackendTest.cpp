// Pixel-exact drawing of the pixel backend through DrawSurface and
// PanelBitmap, and the bitmap file reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/BmpReader.h"
#include "gui/DrawSurface.h"
#include "gui/OffscreenSurface.h"
#include "gui/PanelBitmap.h"

namespace {

// Every glyph a 3 x 5 block with advance 4; ascent 4, descent 1.
class BlockFont : public PixelFontEngine {
  public:
    // The engine keeps no state per font, so its own address serves as the handle for every
    // request and closeFont has nothing to give back.
    void* openFont(const FontRequest&) override { return this; }
    void closeFont(void*) override {}
    void fontMetrics(void*, int32_t* ascent, int32_t* descent) override {
        *ascent = 4;
        *descent = 1;
    }
    // With top equal to the ascent of 4, the block's first row is the top row of the text line,
    // and its 5 rows reach through ascent plus descent. The advance is one more than the width,
    // which leaves one empty column after each block. The text tests probe that gap.
    bool glyph(void*, uint8_t, PixelGlyph* out) override {
        // Static because the caller receives only a pointer to the bits, which has to stay valid
        // after this call returns.
        static const uint8_t bits[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        out->width = 3;
        out->height = 5;
        out->left = 0;
        out->top = 4;
        out->advance = 4;
        out->bits = bits;
        out->pitch = 3;
        return true;
    }
};

class PixelTest : public ::testing::Test, public GuiFixture {
  protected:
    // Resource 10 writes each pixel's own coordinates into its colour, so a pixel read back from
    // the window tells which source pixel it came from. At 6 x 5 the largest values are 200 and
    // 160, which still fit a byte, and blue 9 keeps every bitmap pixel different from the
    // background rgb(1, 2, 3).
    void SetUp() override {
        backend.setFontEngine(&font);
        backend.addResource(10, makeBmp(6, 5, [](int x, int y) { return rgb(40 * x, 40 * y, 9); }));
        openFrame(40, 30);
        context = backend.windowContext(frame->systemWindow());
        surface = new DrawSurface(frame, context, frame->systemWindow());
        clear(rgb(1, 2, 3));
    }
    // Takes SetUp apart in reverse: the surface goes before the context it draws through, and the
    // context goes back while the frame can still name its window. The live counts are read last,
    // when everything that could hold a backend object is gone.
    void TearDown() override {
        delete surface;
        backend.releaseWindowContext(frame->systemWindow(), context);
        delete frame;
        frame = nullptr;
        backend.setFontEngine(nullptr); // the engine goes before the backend
        EXPECT_EQ(0, backend.liveObjects()) << "every pen, brush, font and bitmap given back";
        EXPECT_EQ(0, backend.liveContexts());
    }
    // Writes straight into the window's buffer instead of painting, so the background does not
    // depend on the drawing code under test, and the surface keeps its pen, brush and font between
    // cases.
    void clear(uint32_t colour) {
        PixelBitmapRecord* buffer = backend.windowBuffer(frame->systemWindow());
        for (int i = 0; i < buffer->width * buffer->height; ++i)
            buffer->pixels[i] = colour;
    }
    // Pixels that differ from `background`, as a picture of '#' and '.'.
    std::vector<std::string> picture(uint32_t background, int32_t width, int32_t height) const {
        // One string per row, top row first, so a test can spell out the expected picture as a
        // list of strings. Only the difference from the background shows here; tests that care
        // which colour was drawn read single pixels as well.
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height; ++y) {
            std::string row;
            for (int32_t x = 0; x < width; ++x)
                row += windowPixel(x, y) == background ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }

    BlockFont font;
    GuiContext context = nullptr;
    DrawSurface* surface = nullptr;
};

// Checks all 40 x 30 window pixels in every case against a rule worked out in the test itself, so
// a stray pixel outside the destination fails just like a missing one inside it.
TEST_F(PixelTest, BlitCopiesTheSourcePartAndClipsAtEveryEdge) {
    PanelBitmap* bitmap = new PanelBitmap(10);
    ASSERT_EQ(6, bitmap->width());
    ASSERT_EQ(5, bitmap->height());
    struct Case {
        const char* what;
        ViewRect dest;
        ViewPoint source;
    } cases[] = {
        {"fits", {2, 3, 6, 6}, {1, 1}},
        {"negative destination", {-2, -1, 3, 3}, {0, 0}},
        {"larger than the bitmap", {10, 10, 30, 30}, {0, 0}},
        {"across right and bottom", {37, 27, 43, 32}, {0, 0}},
        {"source beyond the bitmap", {0, 0, 4, 4}, {4, 3}},
        {"entirely outside", {50, 50, 56, 55}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear(rgb(1, 2, 3));
        bitmap->blit(surface, c.dest, c.source);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // Maps a window pixel back to the bitmap pixel that should be there. For the
                // destination starting at (-2, -1), window pixel (0, 0) gives source (2, 1) and so
                // the colour rgb(80, 40, 9).
                const int32_t sx = x - c.dest.left + c.source.x;
                const int32_t sy = y - c.dest.top + c.source.y;
                // The right and bottom edges of the destination are exclusive, and the source
                // position must also lie within the 6 x 5 bitmap. With source (4, 3) only columns
                // 4 and 5 and rows 3 and 4 exist, so just a 2 x 2 corner of the 4 x 4 destination
                // is drawn.
                const bool covered = x >= c.dest.left && x < c.dest.right && y >= c.dest.top &&
                                     y < c.dest.bottom && sx >= 0 && sx < 6 && sy >= 0 && sy < 5;
                const uint32_t expected = covered ? rgb(40 * sx, 40 * sy, 9) : rgb(1, 2, 3);
                ASSERT_EQ(expected, windowPixel(x, y)) << x << "," << y;
            }
    }
    bitmap->release();
}

TEST_F(PixelTest, KeyedBlitLeavesKeyPixelsAndTheBitmapUnchanged) {
    // Column 0 is the key colour itself and column 1 differs from it by one in red alone, so a
    // comparison that is not exact would drop column 1 as well.
    backend.addResource(11, makeBmp(4, 3, [](int x, int y) {
                            if (x == 0)
                                return rgb(255, 255, 255); // the key: transparent
                            if (x == 1)
                                return rgb(254, 255, 255); // one off the key: drawn
                            return rgb(10 * x, 10 * y,
                                       0); // includes black, which must be drawn too
                        }));
    PanelBitmap* bitmap = new PanelBitmap(11);
    auto drawAndCheck = [&](const char* what) {
        SCOPED_TRACE(what);
        for (int32_t y = 0; y < 3; ++y) {
            EXPECT_EQ(rgb(1, 2, 3), windowPixel(5, 5 + y));
            EXPECT_EQ(rgb(254, 255, 255), windowPixel(6, 5 + y));
            EXPECT_EQ(rgb(20, 10 * y, 0), windowPixel(7, 5 + y));
            EXPECT_EQ(rgb(1, 2, 3), windowPixel(9, 5 + y)) << "outside the destination";
        }
    };
    bitmap->blitKeyed(surface, ViewRect(5, 5, 8, 8), ViewPoint(0, 0));
    drawAndCheck("once");
    // The mask exists once the first keyed blit is done, so the blit below runs with a mask
    // already in place and has to give the same pixels.
    EXPECT_TRUE(bitmap->hasMask());
    bitmap->blitKeyed(surface, ViewRect(5, 5, 8, 8), ViewPoint(0, 0));
    drawAndCheck("twice is the same as once");
    // The image itself keeps its key pixels: draw it opaque and look.
    bitmap->blit(surface, ViewRect(20, 20, 24, 23), ViewPoint(0, 0));
    EXPECT_EQ(rgb(255, 255, 255), windowPixel(20, 20));
    // Window (23, 22) less the destination corner (20, 20) is source pixel (3, 2), hence rgb(30,
    // 20, 0).
    EXPECT_EQ(rgb(30, 20, 0), windowPixel(23, 22));

    // A part from inside the image, at a source offset.
    clear(rgb(1, 2, 3));
    // The source offset has to move the mask together with the image. Window (10, 10) shows source
    // (1, 1), the colour one off the key, and (11, 11) shows source (2, 2).
    bitmap->blitKeyed(surface, ViewRect(10, 10, 12, 12), ViewPoint(1, 1));
    EXPECT_EQ(rgb(254, 255, 255), windowPixel(10, 10));
    EXPECT_EQ(rgb(20, 20, 0), windowPixel(11, 11));
    EXPECT_EQ(rgb(1, 2, 3), windowPixel(9, 10));
    bitmap->release();
}

TEST_F(PixelTest, KeyedBlitOfAnAllKeyBitmapChangesNothing) {
    backend.addResource(12, makeBmp(5, 5, [](int, int) { return rgb(255, 255, 255); }));
    PanelBitmap* bitmap = new PanelBitmap(12);
    bitmap->blitKeyed(surface, ViewRect(3, 3, 8, 8), ViewPoint(0, 0));
    // The 10 x 10 region takes in the destination, columns and rows 3 to 7, with a margin around
    // it, so pixels drawn beside the destination would show up too.
    EXPECT_EQ((std::vector<std::string>(10, std::string(10, '.'))), picture(rgb(1, 2, 3), 10, 10));
    bitmap->release();
}

TEST_F(PixelTest, MissingBitmapDrawsNothingEitherWay) {
    // No resource has this number. The object is still usable: it reports itself as not loaded and
    // 0 wide, and both ways of drawing it leave the window as it was.
    PanelBitmap* missing = new PanelBitmap(4242);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(0, missing->width());
    missing->blit(surface, ViewRect(0, 0, 10, 10), ViewPoint(0, 0));
    missing->blitKeyed(surface, ViewRect(0, 0, 10, 10), ViewPoint(0, 0));
    EXPECT_EQ((std::vector<std::string>(10, std::string(10, '.'))), picture(rgb(1, 2, 3), 10, 10));
    missing->release();
}

// A new bitmap starts with one reference, which belongs to its creator. The frame takes a
// reference of its own for its background and gives it up when the background is replaced, here by
// null.
TEST_F(PixelTest, BitmapReferenceCount) {
    PanelBitmap* bitmap = new PanelBitmap(10);
    EXPECT_EQ(1, bitmap->referenceCount());
    bitmap->retain();
    bitmap->retain();
    EXPECT_EQ(3, bitmap->referenceCount());
    bitmap->release();
    EXPECT_EQ(2, bitmap->referenceCount());
    frame->setBackground(bitmap);
    EXPECT_EQ(3, bitmap->referenceCount());
    frame->setBackground(nullptr);
    EXPECT_EQ(2, bitmap->referenceCount());
    bitmap->release();
    bitmap->release(); // gone: the fixture checks the backend got the bitmap back
}

TEST_F(PixelTest, PaintRectFillsTheInsideOfTheOutline) {
    surface->setBrushColor(RgbColor(0, 0, 200));
    surface->setPenColor(RgbColor(200, 0, 0));
    // The outline includes the right and bottom edges, columns 2 to 7 and rows 1 to 5, while the
    // fill takes columns 3 to 6 and rows 2 to 4. Blit destinations differ: there right and bottom
    // are exclusive.
    const ViewRect r(2, 1, 7, 5);
    surface->paintRect(r);
    surface->outlineRect(r);
    const std::vector<std::string> expected = {
        "..........", "..######..", "..######..", "..######..",
        "..######..", "..######..", "..........",
    };
    EXPECT_EQ(expected, picture(rgb(1, 2, 3), 10, 7));
    // The fill covers exactly the inside; the outline the rest.
    for (int32_t y = 1; y <= 5; ++y)
        for (int32_t x = 2; x <= 7; ++x) {
            const bool inside = x >= 3 && x <= 6 && y >= 2 && y <= 4;
            EXPECT_EQ(inside ? rgb(0, 0, 200) : rgb(200, 0, 0), windowPixel(x, y)) << x << "," << y;
        }
    EXPECT_EQ(rgb(200, 0, 0), windowPixel(7, 5)) << "the outline's far corner is its own";
}

TEST_F(PixelTest, LinesStopBeforeTheirEndPoint) {
    surface->setPenColor(RgbColor(9, 9, 9));
    surface->movePen(ViewPoint(1, 1));
    // Draws columns 1 to 4 and leaves the pen at (5, 1), where the next line starts. That line
    // draws rows 1 to 3 and leaves (5, 4) blank, so joined lines share no pixel and have no hole
    // at the corner.
    surface->drawLineTo(ViewPoint(5, 1));
    surface->drawLineTo(ViewPoint(5, 4)); // (5, 1) is this line's first pixel
    surface->movePen(ViewPoint(0, 6));
    surface->drawLineTo(ViewPoint(3, 9));
    const std::vector<std::string> expected = {
        "........", ".#####..", ".....#..", ".....#..", "........",
        "........", "#.......", ".#......", "..#.....", "........",
    };
    EXPECT_EQ(expected, picture(rgb(1, 2, 3), 8, 10));
}

TEST_F(PixelTest, DottedPenLeavesEveryOtherPixel) {
    surface->setPenColor(RgbColor(9, 9, 9));
    surface->setPenStyle(1);
    surface->movePen(ViewPoint(0, 0));
    // The line covers columns 0 to 7 and the dotted style sets 0, 2, 4 and 6. The picture is one
    // column wider so that the end point is seen to stay blank.
    surface->drawLineTo(ViewPoint(8, 0));
    EXPECT_EQ((std::vector<std::string>{"#.#.#.#.."}), picture(rgb(1, 2, 3), 9, 1));
}

TEST_F(PixelTest, TextAlignmentOffsets) {
    // "ab": two blocks, 8 wide, 5 high, in a 20 x 9 rect at (4, 2).
    struct Case {
        int32_t alignment;
        // Left alignment starts one pixel inside the rect, at 5; centred text starts at 4 + 12 / 2
        // = 10; right-aligned text at 24 - 8 = 16. Alignment 7 gives the same column as 0.
        int32_t firstColumn;
    } cases[] = {{0, 5}, {1, 4 + (20 - 8) / 2}, {2, 24 - 8}, {7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        clear(rgb(1, 2, 3));
        surface->setTextColor(RgbColor(250, 250, 0));
        surface->drawText("ab", ViewRect(4, 2, 24, 11), false, c.alignment);
        const int32_t top = 2 + (9 - 5) / 2;
        EXPECT_EQ(rgb(250, 250, 0), windowPixel(c.firstColumn, top));
        EXPECT_EQ(rgb(1, 2, 3), windowPixel(c.firstColumn - 1, top));
        EXPECT_EQ(rgb(1, 2, 3), windowPixel(c.firstColumn, top - 1));
        // The second block starts 4 columns after the first and is 3 wide, so this is the bottom
        // right pixel of the whole text.
        EXPECT_EQ(rgb(250, 250, 0), windowPixel(c.firstColumn + 6, top + 4));
        EXPECT_EQ(rgb(1, 2, 3), windowPixel(c.firstColumn + 3, top)) << "the gap between glyphs";
    }
}

TEST_F(PixelTest, OpaqueTextFillsItsBoxWithTheBrushColourAndClips) {
    surface->setBrushColor(RgbColor(0, 90, 0));
    surface->setTextColor(RgbColor(250, 250, 0));
    // Text starts at column 1, so "a" covers 1 to 3, "b" 5 to 7, and "c" would begin at column 9,
    // where the rect already ends. Column 0 keeps the background because the opaque box begins
    // with the text and not at the rect's edge.
    surface->drawText("abc", ViewRect(0, 0, 9, 5), true, 0);
    EXPECT_EQ(rgb(0, 90, 0), windowPixel(4, 0)) << "the gap is filled when opaque";
    EXPECT_EQ(rgb(250, 250, 0), windowPixel(1, 0));
    EXPECT_EQ(rgb(1, 2, 3), windowPixel(9, 0)) << "clipped at the rect's right edge";
    EXPECT_EQ(rgb(1, 2, 3), windowPixel(0, 0)) << "left alignment starts one pixel in";
}

TEST_F(PixelTest, SurfaceStateAndFontPresets) {
    EXPECT_TRUE(surface->textColor().sameColor(kColorWhite));
    EXPECT_TRUE(surface->penColor().sameColor(kColorWhite));
    EXPECT_TRUE(surface->brushColor().sameColor(kColorBlack));
    struct Case {
        int32_t index, size;
        const char* face;
        int32_t height, weight, family;
    } cases[] = {
        {6, 0, "Symbol", -13, 400, kFontFamilyDecorative},
        {0, 0, "Arial", -12, 700, kFontFamilySwiss | kFontVariablePitch},
        {9, 20, "Arial", -20, 700, kFontFamilySwiss | kFontVariablePitch},
        {5, 0, "Small Fonts", -9, 400, kFontFamilySwiss | kFontVariablePitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A size of 0 takes the height that belongs to the preset, and any other size replaces it,
        // as in the row that asks for 20 and gets -20.
        const FontRequest request = makeFontRequest(c.index, c.size);
        EXPECT_STREQ(c.face, request.face);
        EXPECT_EQ(c.height, request.height);
        EXPECT_EQ(c.weight, request.weight);
        EXPECT_EQ(c.family, request.pitchAndFamily);
        EXPECT_EQ(1, request.outPrecision);
        EXPECT_EQ(2, request.clipPrecision);
        surface->selectFont(c.index, c.size);
        // The request carries the height as a negative number, while the surface reports the size
        // as a positive one.
        EXPECT_EQ(-c.height, surface->fontSize());
    }
    // Red sits in the lowest byte, then green, then blue. The fourth component, 0x44, is dropped
    // and the top byte stays 0.
    EXPECT_EQ(0x00332211u, RgbColor(0x11, 0x22, 0x33, 0x44).systemValue());
}

TEST_F(PixelTest, OffscreenStartsClearedAndCopiesOut) {
    OffscreenSurface offscreen(frame, 6, 4, RgbColor(0, 0, 77));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(rgb(0, 0, 77), backend.pixel(offscreen.context(), x, y)) << x << "," << y;
    offscreen.setBrushColor(RgbColor(200, 0, 0));
    offscreen.paintRect(ViewRect(0, 0, 3, 3)); // inside: (1..2, 1..2)
    // Source (1, 1) lands on window (10, 10), so the red pixels 1 and 2 arrive at 10 and 11.
    // Source (3, 3) lies on the edge that paintRect leaves alone and brings the clearing colour to
    // (12, 12).
    offscreen.blitTo(surface, ViewRect(10, 10, 13, 13), ViewPoint(1, 1));
    EXPECT_EQ(rgb(200, 0, 0), windowPixel(10, 10));
    EXPECT_EQ(rgb(200, 0, 0), windowPixel(11, 11));
    EXPECT_EQ(rgb(0, 0, 77), windowPixel(12, 12));
    EXPECT_EQ(rgb(1, 2, 3), windowPixel(13, 13));
}

TEST(BmpReaderTest, RefusesDamagedFiles) {
    const std::vector<uint8_t> good = makeBmp(3, 2, [](int x, int y) { return rgb(x, y, 5); });
    // Each row cuts the intact file to `keep` bytes and then overwrites the one byte at `at`, so
    // `at` has to be less than `keep`. Rows that test only the length write 'B' over the 'B'
    // already there. Header numbers are little-endian: 0x7F at offset 21 is the top byte of the
    // width, and 0x40 at offset 11 moves the pixel offset to at least 0x4000.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
        BmpResult expected;
    } cases[] = {
        {"intact", 0, 'B', good.size(), BmpResult::Ok},
        {"truncated rows", 0, 'B', good.size() - 1, BmpResult::TooShort},
        {"only the headers", 0, 'B', 54, BmpResult::TooShort},
        {"no signature", 0, 'X', good.size(), BmpResult::NotBitmap},
        {"8 bits per pixel", 28, 8, good.size(), BmpResult::Unsupported},
        {"run-length compressed", 30, 1, good.size(), BmpResult::Unsupported},
        {"zero width", 18, 0, good.size(), BmpResult::BadDimensions},
        {"huge width", 21, 0x7F, good.size(), BmpResult::BadDimensions},
        {"pixel offset past the end", 11, 0x40, good.size(), BmpResult::TooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file(good.begin(), good.begin() + static_cast<long>(c.keep));
        file[c.at] = c.value;
        BmpInfo info;
        EXPECT_EQ(c.expected, bmpReadInfo(file.data(), file.size(), &info));
    }
}

TEST(BmpReaderTest, DecodesBottomUpAndTopDownRows) {
    std::vector<uint8_t> file = makeBmp(3, 2, [](int x, int y) { return rgb(x, y, 5); });
    uint32_t pixels[6];
    ASSERT_EQ(BmpResult::Ok, bmpDecode(file.data(), file.size(), pixels, 6));
    // Decoded pixels run from the top row down whatever the order in the file, so index 5 is
    // column 2 of row 1.
    EXPECT_EQ(rgb(2, 1, 5), pixels[5]);
    EXPECT_EQ(rgb(0, 0, 5), pixels[0]);
    // The capacity counts pixels. Room for 5 where the image needs 6 gives the same result as a
    // file that is too short.
    EXPECT_EQ(BmpResult::TooShort, bmpDecode(file.data(), file.size(), pixels, 5));
    // The same rows marked top-down read in file order.
    const int32_t negative = -2;
    // Offset 22 holds the height, and a negative height marks the rows as stored from the top. The
    // bottom row, y = 1, comes first in this file, so it now decodes as the first row.
    std::memcpy(&file[22], &negative, 4);
    ASSERT_EQ(BmpResult::Ok, bmpDecode(file.data(), file.size(), pixels, 6));
    EXPECT_EQ(rgb(0, 1, 5), pixels[0]);
}

// Counts the fonts it has open.
class CountingFont : public BlockFont {
  public:
    void* openFont(const FontRequest& request) override {
        ++open;
        return BlockFont::openFont(request);
    }
    void closeFont(void* font) override {
        --open;
        BlockFont::closeFont(font);
    }
    // Fonts opened and not yet closed; it must be back at 0 before the engine goes.
    int open = 0;
};

TEST(PixelFontEngineTest, TheBackendsOwnFontLetsGoOfAnEngineTakenAway) {
    // The engine may go before the backend (the platform's backend is a
    // static of the module): the default font of a context, opened through
    // the engine for text drawn before any font was chosen, must not keep it.
    CountingFont engine;
    PixelBackend backend;
    backend.setFontEngine(&engine);
    GuiContext context = backend.createMemoryContext(nullptr);
    // No font has been selected in this context, so drawing makes the backend open its default
    // font through the engine.
    backend.drawText(context, "A", ViewRect(0, 0, 8, 8), 0);
    backend.deleteMemoryContext(context);
    // The default font belongs to the backend and not to the context, so it is still open after
    // the context is deleted.
    EXPECT_EQ(1, engine.open);
    backend.setFontEngine(nullptr);
    EXPECT_EQ(0, engine.open);
}

TEST(EmbeddedBitmapTest, TestBitmapsAreBuiltIntoTheExecutable) {
    size_t size = 0;
    const uint8_t* bytes = tamoEmbeddedBitmap(900, &size);
    ASSERT_NE(nullptr, bytes);
    BmpInfo info;
    ASSERT_EQ(BmpResult::Ok, bmpReadInfo(bytes, size, &info));
    EXPECT_EQ(6, info.width);
    EXPECT_EQ(5, info.height);
    // An unknown number returns null and also sets the size to 0, instead of leaving the size of
    // the bitmap found before.
    EXPECT_EQ(nullptr, tamoEmbeddedBitmap(899, &size));
    EXPECT_EQ(0u, size);
}

} // namespace
