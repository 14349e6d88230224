/*
 * Opens real X11 parent windows, feeds them mouse and keyboard input through xdotool, and renders
 * scenes off screen for comparison. All of it runs against one process-wide window backend, which
 * is installed on first use. Nothing here handles events in the background: a panel advances only
 * while pumpUntil or runInput calls its processEvents.
 */
#include "WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"

// Only the first call installs the backend. A caller that sets another one must install this one
// again itself, as renderSceneHeadless does.
GuiX11Backend& windowBackend() {
    static GuiX11Backend backend;
    static bool installed = false;
    if (!installed) {
        installed = true;
        guiSetBackend(&backend);
    }
    return backend;
}

HostWindow::HostWindow(int32_t width, int32_t height) {
    Display* display = windowBackend().display();
    if (display == nullptr)
        return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow(display, window_);
    // Without a window manager the map is immediate; with one, wait for it.
    XEvent event;
    // Waits at most 200 times 5 ms, about one second, then goes on even if no MapNotify came. That
    // event arrives only because StructureNotifyMask was selected above.
    for (int i = 0; i < 200; ++i) {
        if (XCheckTypedWindowEvent(display, window_, MapNotify, &event))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSync(display, False);
}

HostWindow::~HostWindow() {
    destroy();
}

void HostWindow::destroy() {
    Display* display = windowBackend().display();
    if (display != nullptr && window_ != 0) {
        XDestroyWindow(display, window_);
        XSync(display, False);
    }
    // Cleared so that the destructor does nothing after an explicit destroy.
    window_ = 0;
}

// The pointer carries the X window number itself and must not be dereferenced.
void* HostWindow::parentHandle() const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. XSync comes before processEvents so that events caused by earlier requests have
// arrived.
bool pumpUntil(PanelFrame* frame, const std::function<bool()>& done, int32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        XSync(windowBackend().display(), False);
        frame->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool waitForFirstPaint(PanelFrame* frame) {
    return pumpUntil(frame, [frame] { return !frame->firstPaintPending(); });
}

XdotoolRun::XdotoolRun(const std::string& arguments)
    : thread_([this, arguments] {
          const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
          // std::system blocks, hence the thread: the caller keeps pumping events meanwhile. The
          // result is stored before finished_, which runInput waits for before reading it.
          succeeded_ = std::system(command.c_str()) == 0;
          finished_ = true;
      }) {}

XdotoolRun::~XdotoolRun() {
    thread_.join();
}

// Waits for the command to end and for the three mouse buttons to be up. After a timeout the
// answer is false, but the destructor of run still waits for the command.
bool runInput(PanelFrame* frame, const std::string& arguments) {
    XdotoolRun run(arguments);
    const bool ended = pumpUntil(
        frame,
        [&run] {
            return run.finished() &&
                   (windowBackend().mouseState() & (kMouseLeft | kMouseMiddle | kMouseRight)) == 0;
        },
        8000);
    // What the last step caused is still in the queue.
    for (int i = 0; i < 10; ++i) {
        XSync(windowBackend().display(), False);
        frame->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ended && run.succeeded();
}

// A scene that fails to build gives an empty vector, which the caller's size check catches. The
// frame is deleted while the pixel backend that made its window is still installed.
std::vector<uint32_t> renderSceneHeadless(const GuiScene& scene) {
    PixelBackend pixels;
    guiSetBackend(&pixels);
    std::vector<uint32_t> out;
    {
        SceneBitmaps bitmaps;
        int parent = 0;
        auto* frame = new PanelFrame(ViewRect(0, 0, scene.width, scene.height), &parent, nullptr);
        if (buildGuiScene(scene, frame, bitmaps)) {
            pixels.deliverPaint(frame->systemWindow());
            const PixelBitmapRecord* buffer = pixels.windowBuffer(frame->systemWindow());
            for (int32_t i = 0; i < buffer->width * buffer->height; ++i)
                out.push_back(RgbColor::fromSystemValue(buffer->pixels[i]).red << 16 |
                              RgbColor::fromSystemValue(buffer->pixels[i]).green << 8 |
                              RgbColor::fromSystemValue(buffer->pixels[i]).blue);
        }
        delete frame;
    }
    guiSetBackend(&windowBackend());
    return out;
}
