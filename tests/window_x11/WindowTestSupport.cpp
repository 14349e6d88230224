/*
 * Drives a panel inside a real X window and produces the offscreen picture it is compared with.
 * The test's thread handles events and uses the shared backend, while scripted input runs on a
 * second thread that sends xdotool commands and looks at the screen through its own X connection.
 * The two meet in runInput: the observe callback publishes state on the test's thread, and the
 * steps' effects read it on the input thread.
 */
#include "WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"

GuiX11Backend& windowBackend() {
    static GuiX11Backend backend;
    // The flag makes installation happen once: later calls only return the object, so calling this
    // while a test has another backend set does not displace that one.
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

// XSync waits until the server has handled the destruction, so the events it causes have been sent
// when this returns. Clearing window_ makes a second call, such as the destructor's, do nothing.
void HostWindow::destroy() {
    Display* display = windowBackend().display();
    if (display != nullptr && window_ != 0) {
        XDestroyWindow(display, window_);
        XSync(display, False);
    }
    window_ = 0;
}

// The window's number itself travels in the pointer, which must not be dereferenced. It is null
// when no window is open.
void* HostWindow::parentHandle() const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
}

bool pumpUntil(PanelFrame* frame, const std::function<bool()>& done, int32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left. XSync brings the server's pending events into the queue for processEvents to
    // find.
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

namespace {
constexpr auto kEffectDeadline = std::chrono::seconds(5);

// The screen as the X server shows it, read through a connection of the
// input thread's own.
class ScreenProbe {
  public:
    ScreenProbe() : display_(XOpenDisplay(nullptr)) {}
    ~ScreenProbe() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    // 0xFFFFFFFF when it cannot be read.
    unsigned long pixel(unsigned long window, int32_t x, int32_t y) {
        if (display_ == nullptr)
            return 0xFFFFFFFFul;
        // The pixel is read from the root window, to get what is visible on the screen at that
        // point, so the position must first be turned into root coordinates.
        const Window root = DefaultRootWindow(display_);
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display_, window, root, x, y, &rootX, &rootY, &child))
            return 0xFFFFFFFFul;
        XImage* image = XGetImage(display_, root, rootX, rootY, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFul;
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return value;
    }

  private:
    Display* display_;
};

// The steps, one after the other, on a thread of their own.
class InputRun {
  public:
    // The steps are captured by copy, so the thread does not depend on the caller's vector.
    // thread_ is the last member because the thread starts during construction and uses finished_
    // and failure_.
    InputRun(const std::vector<InputStep>& steps, unsigned long window)
        : thread_([this, steps, window] { run(steps, window); }) {}
    ~InputRun() { thread_.join(); }
    bool finished() const { return finished_.load(); }
    // Empty when every step went through.
    const std::string& failure() const { return failure_; } // once finished

  private:
    void run(const std::vector<InputStep>& steps, unsigned long window) {
        ScreenProbe probe;
        for (const InputStep& step : steps) {
            const bool watchPixel = step.changedX >= 0;
            // Taken before the command is sent, or a fast repaint would already be in the
            // reference value. If the probe cannot read, both values are 0xFFFFFFFF and the step
            // fails at its deadline.
            const unsigned long before =
                watchPixel ? probe.pixel(window, step.changedX, step.changedY) : 0;
            const std::string command = "xdotool " + step.command + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                failure_ = "xdotool failed: " + step.command;
                break;
            }
            const auto deadline = std::chrono::steady_clock::now() + kEffectDeadline;
            // The effect is asked first, so the screen is read only once it holds. A step with
            // neither condition counts as arrived at once.
            auto arrived = [&] {
                return (!step.effect || step.effect()) &&
                       (!watchPixel || probe.pixel(window, step.changedX, step.changedY) != before);
            };
            while (!arrived() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!arrived()) {
                failure_ = "no effect within 5 s of: " + step.command;
                break;
            }
        }
        // After a failed step nothing may stay held for the tests that follow.
        if (!failure_.empty())
            std::system("xdotool mouseup 1 mouseup 2 mouseup 3 keyup shift keyup alt keyup ctrl "
                        ">/dev/null 2>&1");
        // Set last: failure_ is an ordinary string, and the other thread reads it only after
        // seeing this flag.
        finished_ = true;
    }

    std::atomic<bool> finished_{false};
    std::string failure_;
    std::thread thread_;
};
} // namespace

bool runInput(PanelFrame* frame, const std::vector<InputStep>& steps,
              const std::function<void()>& observe) {
    const unsigned long window = windowBackend().xWindowOf(frame->systemWindow());
    bool ended = false;
    std::string failure;
    {
        InputRun run(steps, window);
        ended = pumpUntil(
            frame,
            [&] {
                if (observe)
                    observe();
                return run.finished() && (windowBackend().mouseState() &
                                          (kMouseLeft | kMouseMiddle | kMouseRight)) == 0;
            },
            60000);
        // After a timeout the input thread may still be running. Its failure text can be read only
        // once it has finished, and no events are handled during this wait.
        while (!run.finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        failure = run.failure();
    }
    // The server answered the last query after sending the events the input
    // caused, so they are in the queue now.
    XSync(windowBackend().display(), False);
    frame->processEvents();
    if (observe)
        observe();
    EXPECT_EQ(failure, "");
    return ended && failure.empty();
}

bool runInput(PanelFrame* frame, const std::string& command) {
    return runInput(frame, std::vector<InputStep>{{command}});
}

namespace {
// Counts the set bits of a mask, so 0xF800 gives 5 and 0x07E0 gives 6.
int channelBits(unsigned long mask) {
    int bits = 0;
    for (; mask != 0; mask >>= 1)
        bits += static_cast<int>(mask & 1);
    return bits;
}

// Keeps the top bits and repeats them downwards: with 5 bits, 0x56 becomes 0x50 and then 0x50 |
// 0x02 = 0x52, while 0xFF stays 0xFF. A width of 0 returns the value unchanged, as the fill loop
// would never advance.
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

// An empty result means the scene could not be built. The frame and the bitmaps are gone before
// the window backend is set again, so they are released under the backend they were made with.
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
