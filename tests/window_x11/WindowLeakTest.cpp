// Opening and closing a panel many times must give back everything: X
// windows, GCs, images, font faces, the backend's objects and memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "WindowTestSupport.h"
#include "gui/PanelFrame.h"
#include "gui/TextField.h"
#include "window_scenes/Scenes.h"

#include <X11/Xlib.h>

namespace {
// Resident memory in kilobytes.
long residentKilobytes() {
    long pages = 0;
    long resident = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return -1;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

struct Held {
    X11ResourceCounts x;
    int32_t objects;
    int32_t contexts;
    int32_t windows;
};

Held held() {
    GuiX11Backend& backend = windowBackend();
    return Held{backend.resourceCounts(), backend.liveObjects(), backend.liveContexts(),
                backend.liveWindows()};
}

// One panel's life: bitmaps loaded, views with text, painted, an entry
// opened and closed, everything destroyed.
bool openAndClose(void* parent) {
    const GuiScene& scene = *findGuiScene("controls");
    SceneBitmaps bitmaps;
    auto* frame = new PanelFrame(ViewRect(0, 0, scene.width, scene.height), parent, nullptr);
    bool ok = buildGuiScene(scene, frame, bitmaps);
    auto* label = new TextField(ViewRect(4, 100, 60, 116), nullptr, 0, "Snare 1", nullptr, 0);
    ok = ok && frame->addView(label) == 1 && waitForFirstPaint(frame);
    label->beginEdit();
    ok = ok && label->isEditing();
    label->endEdit();
    frame->drawView(nullptr);
    delete frame;
    return ok;
}
} // namespace

TEST(WindowLeakTest, TwoHundredPanelsOpenedAndClosedLeaveNothingBehind) {
    ASSERT_NE(windowBackend().display(), nullptr) << "no X display: run the tests under xvfb-run";
    HostWindow host(240, 160);
    ASSERT_TRUE(host.isOpen());
    // The first panel fills the caches (fontconfig, Xlib) that stay.
    ASSERT_TRUE(openAndClose(host.parentHandle()));
    const Held before = held();
    long settled = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(openAndClose(host.parentHandle())) << "cycle " << cycle;
        if (cycle == 19)
            settled = residentKilobytes();
    }
    const Held after = held();
    EXPECT_EQ(after.x.windows, before.x.windows);
    EXPECT_EQ(after.x.graphicsContexts, before.x.graphicsContexts);
    EXPECT_EQ(after.x.images, before.x.images);
    EXPECT_EQ(after.x.fontFaces, before.x.fontFaces);
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.contexts, before.contexts);
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(before.x.windows, 0);
    EXPECT_EQ(before.x.fontFaces, 0);
    // A panel holds several megabytes of buffers and bitmaps; 180 more
    // cycles must not add up to even one of them. (The address sanitizer
    // keeps freed memory aside, so its builds grow regardless.)
    const long grown = residentKilobytes() - settled;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(grown, 2048) << "resident memory grew by " << grown << " kB";
#else
    (void)grown;
#endif
}

TEST(WindowLeakTest, HostDestroyingItsWindowFirstClosesThePanelQuietly) {
    ASSERT_NE(windowBackend().display(), nullptr) << "no X display: run the tests under xvfb-run";
    const Held before = held();
    HostWindow host(240, 160);
    const GuiScene& scene = *findGuiScene("controls");
    SceneBitmaps bitmaps;
    auto* frame =
        new PanelFrame(ViewRect(0, 0, scene.width, scene.height), host.parentHandle(), nullptr);
    ASSERT_TRUE(buildGuiScene(scene, frame, bitmaps));
    auto* label = new TextField(ViewRect(4, 100, 60, 116), nullptr, 0, "Tom", nullptr, 0);
    ASSERT_EQ(frame->addView(label), 1);
    ASSERT_TRUE(waitForFirstPaint(frame));
    label->beginEdit();
    ASSERT_TRUE(label->isEditing());

    // The host's window goes, and ours inside it, before the panel closes:
    // the frame hears of it, and drawing and closing afterwards are harmless.
    host.destroy();
    EXPECT_TRUE(pumpUntil(frame, [frame] { return !frame->isOpen(); }));
    frame->drawView(nullptr);
    frame->idleRefresh();
    delete frame;
    XSync(windowBackend().display(), False);
    const Held after = held();
    EXPECT_EQ(after.x.windows, before.x.windows);
    EXPECT_EQ(after.x.graphicsContexts, before.x.graphicsContexts);
    EXPECT_EQ(after.x.images, before.x.images);
    EXPECT_EQ(after.x.fontFaces, before.x.fontFaces);
    EXPECT_EQ(after.windows, before.windows);
}

TEST(WindowLeakTest, WithoutADisplayNoWindowIsMadeAndOffscreenDrawingStillWorks) {
    // A backend of its own, started where no display can be reached.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", ":65000", 1);
    {
        GuiX11Backend backend;
        EXPECT_EQ(backend.display(), nullptr);
        int parent = 1;
        EXPECT_EQ(backend.createFrameWindow(&parent, 10, 10, nullptr), nullptr);
        EXPECT_EQ(backend.mouseState(), 0);
        // Memory contexts, fills and text need no display.
        GuiContext memory = backend.createMemoryContext(nullptr);
        ASSERT_NE(memory, nullptr);
        GuiObject bitmap = backend.createBitmapFromPixels(40, 20, nullptr);
        GuiObject font = backend.createFont(makeFontRequest(0, 0));
        GuiObject previousBitmap = backend.selectObject(memory, bitmap);
        GuiObject previousFont = backend.selectObject(memory, font);
        backend.setTextColor(memory, 0xFFFFFF);
        backend.setBackgroundOpaque(memory, false);
        backend.drawText(memory, "Hi", ViewRect(0, 0, 40, 20), 1);
        int32_t lit = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                lit += backend.pixel(memory, x, y) == 0xFFFFFF;
        EXPECT_GT(lit, 10);
        EXPECT_EQ(backend.resourceCounts().fontFaces, 1);
        backend.selectObject(memory, previousFont);
        backend.selectObject(memory, previousBitmap);
        backend.deleteObject(font);
        backend.deleteObject(bitmap);
        backend.deleteMemoryContext(memory);
        EXPECT_EQ(backend.liveObjects(), 0);
        EXPECT_EQ(backend.resourceCounts().fontFaces, 0);
    }
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
