#include "WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"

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
    window_ = 0;
}

void* HostWindow::parentHandle() const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
}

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
          succeeded_ = std::system(command.c_str()) == 0;
          finished_ = true;
      }) {}

XdotoolRun::~XdotoolRun() {
    thread_.join();
}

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

namespace {
int channelBits(unsigned long mask) {
    int bits = 0;
    for (; mask != 0; mask >>= 1)
        bits += static_cast<int>(mask & 1);
    return bits;
}

uint32_t quantize(uint32_t value, int bits) {
    if (bits >= 8 || bits <= 0)
        return value;
    uint32_t out = (value >> (8 - bits)) << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= out >> filled;
    return out & 0xFF;
}

void visualBits(int* red, int* green, int* blue) {
    Display* display = windowBackend().display();
    Visual* visual = display != nullptr ? DefaultVisual(display, DefaultScreen(display)) : nullptr;
    *red = visual != nullptr ? channelBits(visual->red_mask) : 8;
    *green = visual != nullptr ? channelBits(visual->green_mask) : 8;
    *blue = visual != nullptr ? channelBits(visual->blue_mask) : 8;
}
} // namespace

uint32_t asShownOnScreen(uint32_t rgb) {
    int red = 8;
    int green = 8;
    int blue = 8;
    visualBits(&red, &green, &blue);
    return quantize((rgb >> 16) & 0xFF, red) << 16 | quantize((rgb >> 8) & 0xFF, green) << 8 |
           quantize(rgb & 0xFF, blue);
}

bool screenKeepsEveryColour() {
    int red = 8;
    int green = 8;
    int blue = 8;
    visualBits(&red, &green, &blue);
    return red >= 8 && green >= 8 && blue >= 8;
}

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
