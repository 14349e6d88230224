// Fonts and text through the system: the font asked for, and where the text
// lands in its rectangle. Glyph shapes differ between systems, so pictures
// of text are measured rather than compared.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "gui/DrawSurface.h"
#include "gui/PanelFrame.h"
#include "platform/win32/GuiWin32Backend.h"
#include "window_win32/SceneRender.h"
#include "window_win32/TestHostWindow.h"

namespace {
// Matched exactly against captured pixels, so a glyph edge blended with its background is not
// counted as text.
constexpr uint32_t kTextColour = 0xFFFF00;   // yellow, as 0x00RRGGBB
constexpr uint32_t kBehindColour = 0x0000FF; // blue: the brush and background colour

// Runs `draw` on a surface of a painted frame window, then captures it.
class CallbackView : public GuiView {
  public:
    CallbackView(const ViewRect& rect, std::function<void(DrawSurface*)> draw)
        : GuiView(rect), draw_(std::move(draw)) {}
    void draw(DrawSurface* surface) override { draw_(surface); }

  private:
    std::function<void(DrawSurface*)> draw_;
};

// Puts a single callback view into the frame, which lets a test state its drawing as a lambda. It
// needs no bitmaps, so building fails only when the view cannot be added.
class CallbackJob : public RenderJob {
  public:
    CallbackJob(ViewRect rect, std::function<void(DrawSurface*)> draw)
        : rect_(rect), draw_(std::move(draw)) {}
    bool build(PanelFrame* frame) override {
        return frame->addView(new CallbackView(rect_, draw_)) == 1;
    }

  private:
    ViewRect rect_;
    std::function<void(DrawSurface*)> draw_;
};

struct Box {
    // The start values lie beyond picture coordinates on the opposite side, so the first match
    // sets all four edges: a lone pixel at (12, 7) gives 12, 7, 12, 7. That is why looking at one
    // edge is enough to tell an empty box.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right, bottom inclusive
    bool empty() const { return right < 0; }
};

// Where pixels of `colour` are inside `area` of a picture `width` wide.
Box boxOf(const std::vector<uint32_t>& pixels, int32_t width, const ViewRect& area,
          uint32_t colour) {
    // The area's right and bottom are exclusive, unlike those of the box returned. Nothing is
    // clipped here: the area must lie inside the picture, or the index leaves the vector.
    Box box;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            if (pixels[static_cast<size_t>(y * width + x)] == colour) {
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x > box.right ? x : box.right;
                box.bottom = y > box.bottom ? y : box.bottom;
            }
    return box;
}

int32_t countOf(const std::vector<uint32_t>& pixels, uint32_t colour) {
    int32_t count = 0;
    for (uint32_t p : pixels)
        count += p == colour;
    return count;
}
} // namespace

TEST(WindowText, FontsAreMadeAsTheirPresetsSay) {
    struct Case {
        int32_t index;
        // With 0 the preset's own height applies; another value replaces it. The last case shows
        // both fallbacks together: index 9 takes face and weight from preset 0, but its height is
        // -20 from the size given, not -12.
        int32_t size;
        const char* face;
        // Negative as in LOGFONT, where it asks for a character height instead of a cell height.
        LONG height;
        LONG weight;
        BYTE pitchAndFamily;
    } cases[] = {
        {0, 0, "Arial", -12, 700, VARIABLE_PITCH | FF_SWISS},
        {5, 0, "Small Fonts", -9, 400, VARIABLE_PITCH | FF_SWISS},
        {6, 0, "Symbol", -13, 400, DEFAULT_PITCH | FF_DECORATIVE},
        {9, 20, "Arial", -20, 700, VARIABLE_PITCH | FF_SWISS}, // outside the table: preset 0
    };
    Win32GuiBackend& backend = win32GuiBackend();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GuiObject font = backend.createFont(makeFontRequest(c.index, c.size));
        ASSERT_NE(font, nullptr);
        LOGFONTA made = {};
        // GetObjectA returns the number of bytes it stored, so a full LOGFONTA also shows that the
        // handle really is a font.
        ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(font), sizeof made, &made),
                  static_cast<int>(sizeof made));
        EXPECT_STREQ(made.lfFaceName, c.face);
        EXPECT_EQ(made.lfHeight, c.height);
        EXPECT_EQ(made.lfWeight, c.weight);
        EXPECT_EQ(made.lfPitchAndFamily, c.pitchAndFamily);
        EXPECT_EQ(made.lfCharSet, ANSI_CHARSET);
        EXPECT_EQ(made.lfOutPrecision, OUT_STRING_PRECIS);
        EXPECT_EQ(made.lfClipPrecision, CLIP_STROKE_PRECIS);
        // The three flags are joined so that one check covers them; the result is 0 only when none
        // is set.
        EXPECT_EQ(made.lfItalic | made.lfUnderline | made.lfStrikeOut, 0);
        backend.deleteObject(font);
    }
}

TEST(WindowText, TextLandsAlignedAndCentredInsideItsRectangle) {
    // Three rows, one per alignment, each 100 x 20 at x = 10.
    const ViewRect rows[] = {{10, 4, 110, 24}, {10, 30, 110, 50}, {10, 56, 110, 76}};
    // Both lambdas refer to the local rows, which works because the drawing happens inside
    // renderInWindow, before this test returns.
    const RenderJobFactory make = [&rows] {
        return std::unique_ptr<RenderJob>(
            new CallbackJob(ViewRect(0, 0, 120, 80), [&rows](DrawSurface* s) {
                // A black ground leaves the text as the one source of yellow, so the boxes below
                // measure nothing else.
                s->setBrushColor(kColorBlack);
                s->paintRect(ViewRect(-1, -1, 120, 80));
                s->setTextColor(kColorYellow);
                s->selectFont(2, 0); // Arial 14
                // The alignment value also picks the row: 0 is left, 1 centred and 2 right, as the
                // checks below expect.
                for (int32_t alignment = 0; alignment < 3; ++alignment)
                    s->drawText("Hi-hat", rows[alignment], false, alignment);
            }));
    };
    const RenderResult window = renderInWindow(120, 80, make);
    ASSERT_TRUE(window.built);
    ASSERT_FALSE(window.pixels.empty());
    Box boxes[3];
    for (int32_t alignment = 0; alignment < 3; ++alignment) {
        SCOPED_TRACE(alignment);
        const ViewRect& row = rows[alignment];
        boxes[alignment] = boxOf(window.pixels, 120, row, kTextColour);
        const Box& box = boxes[alignment];
        ASSERT_FALSE(box.empty()) << "no text drawn";
        const int32_t above = box.top - row.top;
        const int32_t below = row.bottom - 1 - box.bottom;
        EXPECT_LE(above - below, 3) << "vertically centred";
        EXPECT_GE(above - below, -3) << "vertically centred";
    }
    const int32_t width = boxes[0].right - boxes[0].left + 1;
    // Guards the edge checks that follow: a few stray pixels could otherwise meet one of them
    // without there being a word.
    EXPECT_GT(width, 20);
    EXPECT_GE(boxes[0].left, 11) << "left-aligned text starts a pixel in";
    EXPECT_LE(boxes[0].left, 13);
    // The row ends before x = 110, so 109 is its last column; up to three blank columns are
    // accepted, since a glyph need not fill its cell.
    EXPECT_LE(boxes[2].right, 109);
    EXPECT_GE(boxes[2].right, 106) << "right-aligned text ends at the right edge";
    // Blank columns on either side of the centred text. Text from 42 to 77 leaves 32 on both
    // sides; a difference of 2 is allowed for rounding and glyph shape.
    const int32_t leftGap = boxes[1].left - 10;
    const int32_t rightGap = 109 - boxes[1].right;
    EXPECT_LE(leftGap - rightGap, 2) << "centred";
    EXPECT_GE(leftGap - rightGap, -2) << "centred";
    // Nothing outside the rows.
    int32_t inside = 0;
    for (const ViewRect& row : rows)
        for (int32_t y = row.top; y < row.bottom; ++y)
            for (int32_t x = row.left; x < row.right; ++x)
                inside += window.pixels[static_cast<size_t>(y * 120 + x)] == kTextColour;
    // The rows do not overlap, so no pixel was counted twice, and equal totals mean that no text
    // colour lies outside them.
    EXPECT_EQ(countOf(window.pixels, kTextColour), inside);
}

TEST(WindowText, OpaqueTextFillsBehindItWithTheBrushColourAndIsClipped) {
    // 20 pixels wide and 16 high, so the words have to be cut off at the right.
    const ViewRect box(20, 10, 40, 26); // narrower than the text
    const RenderJobFactory make = [&box] {
        return std::unique_ptr<RenderJob>(
            new CallbackJob(ViewRect(0, 0, 80, 40), [&box](DrawSurface* s) {
                s->setBrushColor(kColorBlack);
                s->paintRect(ViewRect(-1, -1, 80, 40));
                s->setTextColor(kColorYellow);
                // Set only after the ground is painted black. The opaque text takes the brush
                // colour of this moment, and blue can be told from both the ground and the
                // letters.
                s->setBrushColor(kColorBlue);
                s->selectFont(1, 0); // Arial 18
                s->drawText("Crash cymbal", box, true, 0);
            }));
    };
    const RenderResult window = renderInWindow(80, 40, make);
    ASSERT_FALSE(window.pixels.empty());
    // The search covers the whole picture, not just the rectangle, as otherwise text or fill that
    // spilled out would go unseen.
    const ViewRect all(0, 0, 80, 40);
    const Box text = boxOf(window.pixels, 80, all, kTextColour);
    const Box behind = boxOf(window.pixels, 80, all, kBehindColour);
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(behind.empty()) << "opaque text leaves its background";
    for (const Box& b : {text, behind}) {
        EXPECT_GE(b.left, box.left);
        EXPECT_GE(b.top, box.top);
        EXPECT_LT(b.right, box.right);
        EXPECT_LT(b.bottom, box.bottom);
    }
}
