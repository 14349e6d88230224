// The host window on an X display. The plug-in opens its own connection and
// makes a child window in ours; this connection only handles our window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdint>

#include "HostWindow.h"

namespace tamohost {

namespace {

// X errors (a window gone, an unviewable capture) must not end the program.
int lastXError = 0;
// Xlib's own handler would end the process. This one keeps just the latest code, which capture
// clears and tests around its request.
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

// The position of a channel inside a pixel from its visual mask.
int maskShift(unsigned long mask) {
    int shift = 0;
    // The test for zero ends the loop for an empty mask, which would otherwise shift forever. A
    // mask of 0xFF00 gives 8.
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
// Brings one colour channel to the range 0 to 255, whatever its width in the pixel. With the 5-bit
// mask 0xF800 and the value 0x8000, bits is 16 and top is 31, so the result is 16 * 255 / 31 =
// 131. An empty mask returns early, as top would be 0 in the division.
uint8_t channel(unsigned long value, unsigned long mask) {
    if (mask == 0)
        return 0;
    const unsigned long bits = (value & mask) >> maskShift(mask);
    const unsigned long top = mask >> maskShift(mask);
    return static_cast<uint8_t>(top == 255 ? bits : bits * 255 / top);
}

// Owns one display connection and one window on it. The flags mapped_ and closed_ change only in
// processMessages, so the caller must keep calling it to learn that the window was closed.
class X11HostWindow : public HostWindow {
  public:
    // Also cleans up after an open that failed halfway, when the connection may exist without a
    // window. The window goes first because destroying it needs the connection.
    ~X11HostWindow() override {
        if (display_ == nullptr)
            return;
        if (window_ != 0)
            XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    bool open(const std::string& title, int width, int height, std::string* error) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            *error = "cannot open the X display (is DISPLAY set?)";
            return false;
        }
        // The handler is shared by the whole process, so it also receives errors from other
        // connections made through the same Xlib.
        XSetErrorHandler(recordXError);
        width_ = width;
        height_ = height;
        const int screen = DefaultScreen(display_);
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                BlackPixel(display_, screen), BlackPixel(display_, screen));
        if (window_ == 0) {
            *error = "cannot create a window on the X display";
            return false;
        }
        XStoreName(display_, window_, title.c_str());
        // A fixed size: the panel does not scale.
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize | PPosition;
        // Equal smallest and largest sizes ask the window manager not to offer resizing.
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display_, window_, &hints);
        // With this protocol registered, the close button arrives as a ClientMessage. Without it
        // the window manager would cut the connection instead.
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteAtom_, 1);
        // Must come before the window is mapped, or the MapNotify that the wait below looks for
        // could be missed. The same mask also brings DestroyNotify.
        XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
        // Mapping is only a request, which the window manager may delay. The wait is 200 rounds of
        // at most 10 ms, so about two seconds, after which open carries on even without a
        // MapNotify.
        XMapWindow(display_, window_);
        // Wait until the window is on the screen, so the plug-in's child
        // window (made through another connection) is viewable at once.
        for (int i = 0; i < 200 && !mapped_; ++i)
            processMessages(10);
        XSync(display_, False);
        return true;
    }

    void* parentHandle() const override {
        // An X window id is a number, not an address; it is only carried in the pointer, and the
        // receiver has to turn it back.
        return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
    }

    bool processMessages(int waitMs) override {
        // Events Xlib has already read no longer make the socket readable, so polling is right
        // only while its queue is empty. XPending also sends out requests still waiting in the
        // output buffer.
        if (XPending(display_) == 0 && waitMs > 0) {
            pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
            poll(&descriptor, 1, waitMs);
        }
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.window == window_)
                mapped_ = true;
            else if (event.type == ClientMessage && event.xclient.window == window_ &&
                     static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_)
                closed_ = true;
            else if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
                closed_ = true;
        }
        // closed_ is not reset, so a closed window is reported on each later call too.
        return !closed_;
    }

    bool capture(RgbImage* image, std::string* error) override {
        // Errors from earlier requests arrive during this sync, before the code is cleared, so
        // they are not blamed on the capture.
        XSync(display_, False);
        lastXError = 0;
        XImage* pixels = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                                   static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        XSync(display_, False);
        // A refused request can show as a null image or as a recorded error, and either one counts
        // as failure.
        if (pixels == nullptr || lastXError != 0) {
            if (pixels != nullptr)
                XDestroyImage(pixels);
            *error = "cannot read the window's pixels from the X server";
            return false;
        }
        XWindowAttributes attributes{};
        // The window's visual tells where red, green and blue lie in a pixel; the layout differs
        // between displays.
        XGetWindowAttributes(display_, window_, &attributes);
        const Visual* visual = attributes.visual;
        image->width = width_;
        image->height = height_;
        image->rgb.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 0);
        size_t at = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                // XGetPixel takes care of byte order and pixel size, so only the channel masks
                // remain to be applied.
                const unsigned long value = XGetPixel(pixels, x, y);
                image->rgb[at++] = channel(value, visual->red_mask);
                image->rgb[at++] = channel(value, visual->green_mask);
                image->rgb[at++] = channel(value, visual->blue_mask);
            }
        XDestroyImage(pixels);
        return true;
    }

    bool screenOrigin(int* x, int* y) override {
        Window child = 0;
        // Translates the window's own (0, 0) into root coordinates. The call insists on a place
        // for a child window, whose value is not used.
        return XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, x, y,
                                     &child) != 0;
    }

    bool sendClick(int x, int y, std::string* error) override {
        // The deepest window under the point gets the press, as a real
        // click would deliver it; the plug-in's window is another client's.
        Window target = window_;
        int targetX = x;
        int targetY = y;
        // Each round asks which child of target holds the point. With one child at (10, 20) and a
        // click at (15, 50), the first round finds the child and the second gives (5, 30) and no
        // further child. The limit of 16 keeps the descent finite.
        for (int depth = 0; depth < 16; ++depth) {
            Window child = 0;
            int childX = 0;
            int childY = 0;
            if (!XTranslateCoordinates(display_, window_, target, x, y, &childX, &childY, &child))
                break;
            targetX = childX;
            targetY = childY;
            if (child == 0)
                break;
            target = child;
        }
        // If the loop stopped at its limit or on a failed call, the coordinates still belong to
        // the parent of target, so they are worked out again for target itself.
        if (target != window_) {
            Window unused = 0;
            XTranslateCoordinates(display_, window_, target, x, y, &targetX, &targetY, &unused);
        }
        for (int type : {ButtonPress, ButtonRelease}) {
            // Zeroing leaves the time at 0, which is CurrentTime in X.
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = display_;
            event.xbutton.window = target;
            event.xbutton.root = DefaultRootWindow(display_);
            event.xbutton.x = targetX;
            event.xbutton.y = targetY;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
            // With propagation on, the event climbs to an ancestor when no client has asked for it
            // on target. A result of 0 means the event could not be encoded, not that nobody
            // listened.
            if (XSendEvent(display_, target, True, mask, &event) == 0) {
                *error = "cannot send a click to the panel";
                return false;
            }
        }
        // Makes sure the server has taken both events. It does not wait for the plug-in to act on
        // them.
        XSync(display_, False);
        return true;
    }

  private:
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom deleteAtom_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool mapped_ = false;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<HostWindow> openHostWindow(const std::string& title, int width, int height,
                                           std::string* error) {
    auto window = std::make_unique<X11HostWindow>();
    // On failure the object's destructor closes whatever open had already obtained.
    if (!window->open(title, width, height, error))
        return nullptr;
    return window;
}

} // namespace tamohost
