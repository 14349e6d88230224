// A panel opened, drawn, edited and closed many times gives everything back:
// windows, contexts, drawing objects, bitmaps, fonts and heap memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"
#include "gui/PopupSelector.h"
#include "gui/RotaryKnob.h"
#include "gui/StaticImage.h"
#include "gui/TextField.h"
#include "gui/VerticalFader.h"
#include "platform/win32/GuiWin32Backend.h"
#include "window_win32/TestHostWindow.h"

// The executable is linked with malloc, calloc, realloc and free wrapped
// (see CMakeLists.txt): every heap block of the program, operator new's
// included, passes through here and is counted while it lives.
namespace {
long liveHeapBlocks = 0;
} // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
    void* block = __real_malloc(size);
    if (block != nullptr)
        ++liveHeapBlocks;
    return block;
}
void* __wrap_calloc(size_t count, size_t size) {
    void* block = __real_calloc(count, size);
    if (block != nullptr)
        ++liveHeapBlocks;
    return block;
}
void* __wrap_realloc(void* block, size_t size) {
    void* moved = __real_realloc(block, size);
    if (block == nullptr && moved != nullptr)
        ++liveHeapBlocks;
    else if (block != nullptr && size == 0 && moved == nullptr)
        --liveHeapBlocks;
    return moved;
}
void __wrap_free(void* block) {
    if (block != nullptr)
        --liveHeapBlocks;
    __real_free(block);
}
}

namespace {
struct ResourceCounts {
    long heapBlocks;
    int32_t objects;
    int32_t contexts;
    int32_t windows;
    DWORD systemGdi;
    DWORD systemUser;
};

ResourceCounts countResources() {
    Win32GuiBackend& backend = win32GuiBackend();
    return ResourceCounts{liveHeapBlocks,
                          backend.liveObjects(),
                          backend.liveContexts(),
                          backend.liveWindows(),
                          GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                          GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
}

// One open-to-close life of a small panel with the parts the drum panel
// uses: background, keyed and opaque bitmap controls, an edited text field
// and a selector, drawn by the paint message and by idle refreshes.
void openAndClosePanel(TestHostWindow& host) {
    auto* background = new PanelBitmap(128);
    auto* handle = new PanelBitmap(129);
    auto* knob = new PanelBitmap(130);
    auto* frame = new PanelFrame(ViewRect(0, 0, 200, 120), host.handle(), nullptr);
    frame->setBackground(background);
    auto* rotary =
        new RotaryKnob(ViewRect(4, 4, 26, 26), nullptr, 1, background, knob, ViewPoint(300, 200));
    auto* fader = new VerticalFader(ViewRect(40, 30, 48, 91), nullptr, 2, 30, 75, handle,
                                    background, ViewPoint(340, 230), kFaderMouseBottomZero);
    fader->setTransparentHandle(true);
    auto* field = new TextField(ViewRect(60, 4, 140, 20), nullptr, 3, "Kick", nullptr, 0);
    auto* selector = new PopupSelector(ViewRect(60, 30, 140, 46), nullptr, 4, nullptr, nullptr, 0);
    selector->insertEntry("Out 1", -1);
    selector->insertEntry("Out 2", -1);
    frame->addView(new StaticImage(ViewRect(150, 60, 190, 100), background, ViewPoint(10, 10)));
    frame->addView(rotary);
    frame->addView(fader);
    frame->addView(field);
    frame->addView(selector);
    host.paintNow();
    rotary->setValue(0.7f);
    fader->setValue(0.2f);
    selector->selectEntry(1);
    frame->idleRefresh();
    frame->setFocusView(field);
    field->beginEdit();
    delete frame; // ends the edit as closing the panel does
    background->release();
    handle->release();
    knob->release();
    TestHostWindow::pump();
}
} // namespace

TEST(PanelLifetime, TwoHundredOpenAndCloseCyclesLeakNothing) {
    TestHostWindow host(200, 120);
    // First lives settle what the system caches once (fonts, class data).
    for (int i = 0; i < 3; ++i)
        openAndClosePanel(host);
    const ResourceCounts before = countResources();
    for (int i = 0; i < 200; ++i)
        openAndClosePanel(host);
    const ResourceCounts after = countResources();

    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(after.contexts, before.contexts);
    EXPECT_EQ(after.objects, before.objects) << "pens, brushes, fonts or bitmaps";
    EXPECT_EQ(after.systemGdi, before.systemGdi);
    EXPECT_EQ(after.systemUser, before.systemUser);
    EXPECT_EQ(after.heapBlocks, before.heapBlocks) << "heap blocks";
    EXPECT_EQ(PanelFrame::windowClassUsers(), 0);
    EXPECT_FALSE(win32GuiBackend().frameClassRegistered());
}
