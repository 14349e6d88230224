// The system backend in real windows: the frame window class and its
// registration count, painting and reading back, drawings compared with the
// pixel backend, the mouse word, the text entry and the pop-up menu.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/DrawSurface.h"
#include "gui/OffscreenSurface.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"
#include "platform/win32/GuiWin32Backend.h"
#include "window_win32/SceneRender.h"
#include "window_win32/TestHostWindow.h"

namespace {
// Examines the frame windows the backend creates and the pictures it draws in them. The window
// tests open frames inside a host window and ask Windows itself about class, title, style,
// position and lifetime, next to what the frame and backend report. The drawing tests describe a
// scene as a job that adds one view to a frame. A factory for that job goes to
// expectSamePicture(), which renders the scene with the pixel backend and in a real window and
// requires equal pixels.
HWND hwndOf(GuiWindow window) {
    return reinterpret_cast<HWND>(window);
}

// Draws with every surface operation except text, on both backends alike.
class DrawingView : public GuiView {
  public:
    // The view only borrows the bitmaps; the job that made them releases them.
    DrawingView(const ViewRect& rect, PanelBitmap* panel, PanelBitmap* knob)
        : GuiView(rect), panel_(panel), knob_(knob) {}
    void draw(DrawSurface* surface) override {
        // Covers the whole 64 by 48 view first, so the later operations land on a known picture.
        panel_->blit(surface, ViewRect(0, 0, 64, 48), ViewPoint(100, 120));
        surface->setBrushColor(RgbColor(10, 200, 30));
        surface->paintRect(ViewRect(2, 2, 20, 12));
        surface->setPenColor(kColorMagenta);
        // The same rect as the fill, so the comparison also shows a backend that disagrees on
        // which edge pixels belong to the fill and which to the outline.
        surface->outlineRect(ViewRect(2, 2, 20, 12));
        surface->setPenColor(kColorYellow);
        surface->movePen(ViewPoint(30, 40));
        surface->drawLineTo(ViewPoint(60, 5));
        // Continues from (60, 5), where the line before ended, so the pen position after a line is
        // compared as well.
        surface->drawLineTo(ViewPoint(63, 47));
        knob_->blitKeyed(surface, ViewRect(40, 20, 47, 27), ViewPoint(0, 0));
        // Starts two pixels left of the view, so of the seven columns only the last five may show.
        knob_->blitKeyed(surface, ViewRect(-2, 30, 5, 37), ViewPoint(0, 0));
        // An offscreen picture copied in, as the controls do.
        OffscreenSurface offscreen(parent(), 16, 10, kColorBlue);
        offscreen.setPenColor(kColorWhite);
        offscreen.movePen(ViewPoint(0, 9));
        offscreen.drawLineTo(ViewPoint(16, 9));
        // Column 16 is just past the surface, whose last column is 15, so this stroke checks how
        // lines at the edge are cut off.
        offscreen.drawLineTo(ViewPoint(16, 0));
        offscreen.blitTo(surface, ViewRect(44, 34, 60, 44), ViewPoint(0, 0));
    }

  private:
    PanelBitmap* panel_;
    PanelBitmap* knob_;
};

class DrawingJob : public RenderJob {
  public:
    DrawingJob() : panel_(new PanelBitmap(128)), knob_(new PanelBitmap(130)) {}
    // The views hold plain pointers to these bitmaps, so the job must live for as long as its
    // frame may still draw.
    ~DrawingJob() override {
        releaseBitmap(panel_);
        releaseBitmap(knob_);
    }
    // Stops before creating a view when a bitmap has not loaded; expectSamePicture() then reports
    // the missing resources instead of a pixel difference.
    bool build(PanelFrame* frame) override {
        return panel_->isLoaded() && knob_->isLoaded() &&
               frame->addView(new DrawingView(ViewRect(0, 0, 64, 48), panel_, knob_)) == 1;
    }

  private:
    PanelBitmap* panel_;
    PanelBitmap* knob_;
};

// One line per cell of a grid, from the cell's centre to a point of its
// border, every second border point once round: all eight directions and
// every slope where the ideal line passes exactly between two pixels.
class LineGridView : public GuiView {
  public:
    // An odd size gives the cell a true middle pixel, 10, with ten pixels on either side. The 10
    // by 8 grid holds 80 cells, one for each border point of a 21 pixel square.
    static constexpr int32_t kCell = 21;
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kRows = 8;
    explicit LineGridView(bool dotted)
        : GuiView(ViewRect(0, 0, kColumns * kCell, kRows * kCell)), dotted_(dotted) {}
    void draw(DrawSurface* surface) override {
        surface->setBrushColor(kColorBlack);
        surface->paintRect(ViewRect(-1, -1, rect_.right, rect_.bottom));
        surface->setPenStyle(dotted_ ? 1 : 0);
        surface->setPenColor(kColorWhite);
        for (int32_t i = 0; i < kColumns * kRows; ++i) {
            // Twenty lines go to each side: top, right, bottom, left. For i = 25 the side is 1 and
            // along is 10, so the end is (40, 10), halved to (20, 5). The cell starts at (105,
            // 42), and the line runs from (115, 52) to (125, 47).
            const int32_t side = i / 20;
            const int32_t along = (i % 20) * 2;
            const ViewPoint ends[] = {ViewPoint(along, 0), ViewPoint(40, along),
                                      ViewPoint(40 - along, 40), ViewPoint(0, 40 - along)};
            const int32_t left = (i % kColumns) * kCell;
            const int32_t top = (i / kColumns) * kCell;
            // Every point of the cell's border, halved from a 41 x 41 square.
            surface->movePen(ViewPoint(left + 10, top + 10));
            // All the end coordinates are even, so halving them loses nothing.
            surface->drawLineTo(ViewPoint(left + ends[side].x / 2, top + ends[side].y / 2));
        }
    }

  private:
    bool dotted_;
};

class LineGridJob : public RenderJob {
  public:
    explicit LineGridJob(bool dotted) : dotted_(dotted) {}
    bool build(PanelFrame* frame) override {
        return frame->addView(new LineGridView(dotted_)) == 1;
    }

  private:
    bool dotted_;
};

// Takes a factory and not a finished job, so that each of the two renders can build its own. The
// asserts come first because pixels can only be compared when both scenes were built and both
// pictures have the same size.
void expectSamePicture(const RenderJobFactory& make, int32_t width, int32_t height) {
    const RenderResult reference = renderWithPixels(width, height, make);
    const RenderResult window = renderInWindow(width, height, make);
    ASSERT_TRUE(reference.built && window.built) << "the panel bitmaps must be resources";
    ASSERT_EQ(window.pixels.size(), reference.pixels.size()) << "the window was not read back";
    const PixelDifference difference = comparePixels(reference.pixels, window.pixels, width);
    EXPECT_EQ(difference.count, 0)
        << "first at (" << difference.x << ", " << difference.y << "): expected " << std::hex
        << difference.expected << ", window " << difference.actual;
}

class FrameWindowTest : public ::testing::Test {
  protected:
    // Frames are locals of the tests, so they are destroyed before this host, which is their
    // parent window.
    TestHostWindow host{200, 150};
};
} // namespace

TEST_F(FrameWindowTest, ChildWindowCarriesTheModuleClassAndTitle) {
    PanelFrame frame(ViewRect(0, 0, 120, 90), host.handle(), nullptr);
    HWND window = hwndOf(frame.systemWindow());
    ASSERT_NE(window, nullptr);

    char expected[32];
    // The class name is "Plugin" and the low 32 bits of the module handle as eight hex digits: a
    // handle of 0x400000 gives "Plugin00400000".
    std::snprintf(expected, sizeof expected, "Plugin%08x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))));
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, expected);
    WNDCLASSA registered = {};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), expected, &registered));
    EXPECT_EQ(registered.style, 0u);
    EXPECT_EQ(registered.hCursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))) << "the arrow";
    // System colour brushes are shared, so asking again gives the same handle and comparing
    // handles is enough.
    EXPECT_EQ(registered.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(registered.hIcon, nullptr);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Window");
    EXPECT_EQ(GetParent(window), host.handle());
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE((style & WS_CHILD) != 0 && (style & WS_VISIBLE) != 0);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 90);
    const ViewPoint origin = win32GuiBackend().windowScreenOrigin(frame.systemWindow());
    RECT onScreen;
    GetWindowRect(host.handle(), &onScreen);
    // The frame sits at (0, 0) in the host, so the two origins agree only as long as the host
    // window has no border or caption.
    EXPECT_EQ(origin, ViewPoint(onScreen.left, onScreen.top));
}

TEST_F(FrameWindowTest, ClassIsRegisteredOnceForAllFramesAndGoesWithTheLast) {
    Win32GuiBackend& backend = win32GuiBackend();
    // The count spans all frames in the process, so this test needs every earlier frame to be
    // gone; the fixture opens none.
    ASSERT_EQ(PanelFrame::windowClassUsers(), 0);
    EXPECT_FALSE(backend.frameClassRegistered());
    TestHostWindow secondHost(100, 80);
    // On the heap, so the test decides when each frame goes and can look at the class in between.
    auto* first = new PanelFrame(ViewRect(0, 0, 50, 40), host.handle(), nullptr);
    auto* second = new PanelFrame(ViewRect(0, 0, 50, 40), secondHost.handle(), nullptr);
    ASSERT_NE(first->systemWindow(), nullptr);
    ASSERT_NE(second->systemWindow(), nullptr);
    EXPECT_EQ(PanelFrame::windowClassUsers(), 2);
    EXPECT_TRUE(backend.frameClassRegistered());

    delete first;
    EXPECT_EQ(PanelFrame::windowClassUsers(), 1);
    EXPECT_TRUE(backend.frameClassRegistered()) << "the second frame still uses the class";
    EXPECT_TRUE(IsWindow(hwndOf(second->systemWindow())));
    delete second;
    EXPECT_EQ(PanelFrame::windowClassUsers(), 0);
    EXPECT_FALSE(backend.frameClassRegistered());

    // A frame opened afterwards registers the class again.
    PanelFrame again(ViewRect(0, 0, 50, 40), host.handle(), nullptr);
    EXPECT_NE(again.systemWindow(), nullptr);
    EXPECT_TRUE(backend.frameClassRegistered());
}

TEST_F(FrameWindowTest, HostDestroyingItsWindowClosesTheFrame) {
    auto* ownHost = new TestHostWindow(80, 60);
    PanelFrame frame(ViewRect(0, 0, 50, 40), ownHost->handle(), nullptr);
    ASSERT_NE(frame.systemWindow(), nullptr);
    EXPECT_TRUE(frame.isOpen());
    // Windows destroys child windows together with their parent, so the frame object outlives its
    // window here. It has to notice this, report itself closed and drop its parent handle.
    delete ownHost; // takes the child window with it
    EXPECT_FALSE(frame.isOpen());
    EXPECT_EQ(frame.parentWindow(), nullptr);
    // Destroying the frame later must cope with the window being gone.
}

TEST(WindowDrawing, SurfaceOperationsMatchThePixelBackend) {
    // The size equals the rect of the view, so the whole scene is compared and nothing around it.
    expectSamePicture([] { return std::unique_ptr<RenderJob>(new DrawingJob()); }, 64, 48);
}

TEST(WindowDrawing, LinesInEveryDirectionMatchThePixelBackend) {
    // Both pen styles run over the same grid of 210 by 168 pixels; for dotted lines the positions
    // of the gaps have to agree too.
    for (bool dotted : {false, true}) {
        SCOPED_TRACE(dotted ? "dotted" : "solid");
        expectSamePicture([dotted] { return std::unique_ptr<RenderJob>(new LineGridJob(dotted)); },
                          LineGridView::kColumns * LineGridView::kCell,
                          LineGridView::kRows * LineGridView::kCell);
    }
}
