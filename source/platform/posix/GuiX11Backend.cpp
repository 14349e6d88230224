/*
 * Puts the pixel backend's windows on an X server. Drawing lands in a memory buffer per window;
 * when a context is released, flushChanges compares that buffer with a copy of what was last sent
 * and putArea converts and sends the rectangle that differs. In the other direction processEvents
 * takes events off the connection and dispatch finds the window's record and calls its client. A
 * text entry is a child window with its own small editor, and a pop-up list runs its own event
 * loop under a pointer grab. A record needs its buffer before attachXWindow, and destroyXWindow
 * must run while the record still exists.
 */
#include "platform/posix/GuiX11Backend.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/posix/GuiFreeTypeFonts.h"

// --- window records -----------------------------------------------------------

enum class X11WindowRole { Frame, TextEntry, Popup };

// The X side of one window. The window, graphics context and image are made together by
// attachXWindow and released by destroyXWindow, while the shown copy lives until the record itself
// is deleted.
struct X11WindowRecord : GuiWindowRecord {
    X11WindowRole role = X11WindowRole::Frame;
    // Zero before attachXWindow and again once the window is gone, including when the host's
    // window took it along. The graphics context and image can outlive it, so code that sends to
    // the server tests this field first.
    Window xwindow = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    // What the screen shows, in the buffer's own format, so that a released
    // context puts only what changed.
    uint32_t* shown = nullptr;
    // Set once in attachXWindow from the buffer's size. The buffer, the shown copy and the image
    // are all indexed with this width, so the three must keep the same dimensions.
    int32_t width = 0;
    int32_t height = 0;
    // The union of the Expose rectangles not yet repainted.
    bool exposed = false;
    // Window coordinates; right and bottom lie one past the last exposed pixel. They mean
    // something only while a series of Expose events is being gathered and handled.
    int32_t exposeLeft = 0;
    int32_t exposeTop = 0;
    int32_t exposeRight = 0;
    int32_t exposeBottom = 0;
    // Text entry: the font, the caret (a byte index) and the scroll offset.
    void* font = nullptr;
    // Kept between 0 and the text's length by handleEntryKey, which relies on that for the sizes
    // of its moves.
    int32_t caret = 0;
    // Pixels hidden at the left of a text too wide for the entry. It survives between draws, so
    // the view moves only when the caret would leave it.
    int32_t scroll = 0;
    Window previousFocus = None; // given back when the entry goes
    ~X11WindowRecord() override { std::free(shown); }
};

namespace {
constexpr uint32_t kEntryBackground = 0xFFFFFF;
constexpr uint32_t kEntryText = 0x000000;
constexpr uint32_t kPopupBackground = 0xF0F0F0; // system colour values: red low
constexpr uint32_t kPopupText = 0x000000;
// With red in the low byte this is red 0x33, green 0x99, blue 0xFF: a blue, not the orange it
// would be if read as RGB.
constexpr uint32_t kPopupHighlight = 0xFF9933;
constexpr uint32_t kPopupHighlightText = 0xFFFFFF;
constexpr uint32_t kPopupShade = 0xA0A0A0;
// Controls poll the pointer in tight loops; one query per millisecond is
// enough for a drag and leaves the processor to the rest of the host.
constexpr int64_t kPollIntervalMicros = 1000;

// Monotonic time, so that setting the system clock cannot stretch or skip the polling pause in
// mouseState. For example 5 s and 250000 ns give 5000250.
int64_t nowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Xlib reports protocol errors through one process-wide handler whose default
// ends the process. Errors on our own connection (a parent window the host
// destroyed before closing the panel, a window that cannot be read back) are
// recorded and survived; errors on the host's connections go to the handler
// it had.
Display* ownDisplay = nullptr;
// The code of the latest error on our connection, shared by all ErrorTrap objects. Nothing but a
// trap's constructor clears it.
int lastError = 0;
XErrorHandler hostHandler = nullptr;

// Xlib calls this while it is reading from the connection, so it just records the code and sends
// no requests. Xlib ignores the returned value.
int handleError(Display* display, XErrorEvent* event) {
    if (display == ownDisplay) {
        lastError = event->error_code;
        return 0;
    }
    return hostHandler != nullptr ? hostHandler(display, event) : 0;
}

// For calls whose failure the caller must know about: everything sent
// inside the trap has been answered when failed() decides.
class ErrorTrap {
  public:
    // Requests are buffered and their errors arrive later. Syncing first brings in errors of
    // earlier requests, and clearing the code afterwards keeps them from being blamed on the calls
    // inside the trap. Traps must not overlap, because an inner one wipes what the outer one had
    // recorded.
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        lastError = 0;
    }
    // Waits for the server to work through everything sent so far. Without the round trip an error
    // of the last call could still be under way and the call would pass as successful.
    bool failed() {
        XSync(display_, False);
        return lastError != 0;
    }

  private:
    Display* display_;
};

// One channel of a TrueColor visual: where its bits lie in a pixel.
struct Channel {
    int shift = 0;
    int bits = 0;
    // Counts the zeros below the mask and then the run of ones. The mask 0xF800 gives shift 11 and
    // 5 bits. An empty mask returns early, since the first loop would not end on zero.
    explicit Channel(unsigned long mask) {
        if (mask == 0)
            return;
        while ((mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1) != 0) {
            mask >>= 1;
            ++bits;
        }
    }
    // Takes a value of 0 to 255. Narrow channels drop low bits: 0xFF in 5 bits at shift 11 becomes
    // 31 and then 0xF800. Wide ones are moved up: with 10 bits at shift 20 the value is shifted by
    // 22, so its top bit meets the channel's top bit.
    unsigned long encode(uint32_t value) const {
        return bits >= 8 ? static_cast<unsigned long>(value) << (shift + bits - 8)
                         : static_cast<unsigned long>(value >> (8 - bits)) << shift;
    }
    // The 8-bit value back, with low bits filled from the high ones.
    uint32_t decode(unsigned long pixel) const {
        if (bits == 0)
            return 0;
        const auto value = static_cast<uint32_t>((pixel >> shift) & ((1ul << bits) - 1));
        if (bits >= 8)
            return value >> (bits - 8);
        // Repeats the high bits downwards so that full intensity comes back as 255. With 5 bits,
        // 31 becomes 0xF8, and or-ing in 0xF8 >> 5 gives 0xFF; 16 becomes 0x80 and then 0x84. A
        // plain shift would leave white slightly grey.
        uint32_t out = value << (8 - bits);
        for (int filled = bits; filled < 8; filled += bits)
            out |= out >> filled;
        return out & 0xFF;
    }
};

// Converts between the buffer's colours and the pixels of one image, using the image's own masks.
// The two directions are not inverses: encode takes red in the low byte, decodeRgb returns red in
// bits 16 to 23.
struct PixelLayout {
    Channel red;
    Channel green;
    Channel blue;
    // Bits outside the colour channels of a 32-bit visual are alpha: opaque.
    unsigned long alpha = 0;
    explicit PixelLayout(const XImage* image)
        : red(image->red_mask), green(image->green_mask), blue(image->blue_mask) {
        // With the usual masks covering 0x00FFFFFF this leaves 0xFF000000. Left at zero, those
        // bits would let a compositing desktop show the window as transparent.
        if (image->depth == 32)
            alpha = 0xFFFFFFFFul & ~(image->red_mask | image->green_mask | image->blue_mask);
    }
    // A buffer pixel (a system colour value, red in the low byte).
    unsigned long encode(uint32_t system) const {
        return red.encode(system & 0xFF) | green.encode((system >> 8) & 0xFF) |
               blue.encode((system >> 16) & 0xFF) | alpha;
    }
    uint32_t decodeRgb(unsigned long pixel) const {
        return red.decode(pixel) << 16 | green.decode(pixel) << 8 | blue.decode(pixel);
    }
};

// The unchecked cast holds because newWindowRecord, which creates this backend's records, makes
// them X11WindowRecord objects.
X11WindowRecord* x11(GuiWindow window) {
    return static_cast<X11WindowRecord*>(window);
}
} // namespace

// --- backend ------------------------------------------------------------------

GuiX11Backend::GuiX11Backend() : fonts_(new (std::nothrow) GuiFreeTypeFonts()) {
    setFontEngine(fonts_);
}

// Windows go first, while the connection is open. The sync then brings in errors still under way
// while handleError is installed, so a window that had vanished already cannot reach the host's
// handler. destroyXWindow empties slots of the array being walked, which the null test allows for.
GuiX11Backend::~GuiX11Backend() {
    for (X11WindowRecord* record : records_)
        if (record != nullptr)
            destroyXWindow(record);
    if (display_ != nullptr) {
        XSync(display_, False);
        // Hand the error handler back, unless someone replaced ours since.
        XErrorHandler current = XSetErrorHandler(hostHandler);
        // XSetErrorHandler returns the handler it replaced. If that was not ours, someone
        // installed theirs after us, and it is put back rather than lost.
        if (current != handleError)
            XSetErrorHandler(current);
        ownDisplay = nullptr;
        XCloseDisplay(display_);
    }
    // The base class is destroyed after this body, so it must not keep a pointer to the font
    // engine deleted on the next line.
    setFontEngine(nullptr);
    delete fonts_;
}

// Opens the connection at the first call that needs it. A failure is remembered and not retried,
// so later calls return null at once. Methods that cannot have a window without a connection read
// display_ directly instead.
_XDisplay* GuiX11Backend::display() {
    if (!displayTried_) {
        displayTried_ = true;
        display_ = XOpenDisplay(nullptr);
        if (display_ != nullptr) {
            ownDisplay = display_;
            hostHandler = XSetErrorHandler(handleError);
        }
    }
    return display_;
}

GuiWindowRecord* GuiX11Backend::newWindowRecord() {
    return new (std::nothrow) X11WindowRecord();
}

// Maps an event's window id to its record, or null for a window we do not hold. Zero is refused up
// front because a record whose window the host destroyed stays in its slot with id 0 and would
// match.
X11WindowRecord* GuiX11Backend::findRecord(unsigned long window) const {
    if (window == 0)
        return nullptr;
    for (X11WindowRecord* record : records_)
        if (record != nullptr && record->xwindow == window)
            return record;
    return nullptr;
}

unsigned long GuiX11Backend::xWindowOf(GuiWindow window) const {
    return window != nullptr ? x11(window)->xwindow : 0;
}

X11ResourceCounts GuiX11Backend::resourceCounts() const {
    X11ResourceCounts counts;
    counts.windows = xWindows_;
    counts.graphicsContexts = graphicsContexts_;
    counts.images = images_;
    counts.fontFaces = fonts_ != nullptr ? fonts_->openFaces() : 0;
    return counts;
}

// Gives a record its X window, graphics context, image and shown copy, sized like the buffer it
// must already have. It either takes effect completely or leaves the record without X resources:
// the fields, the slot and the counters are set only after every step has succeeded. The window is
// left unmapped for the caller to show.
bool GuiX11Backend::attachXWindow(X11WindowRecord* record, unsigned long parent, int32_t x,
                                  int32_t y, long eventMask, bool overrideRedirect) {
    Display* dpy = display();
    if (dpy == nullptr || record == nullptr || record->buffer == nullptr)
        return false;
    // The first free slot is chosen before anything is created, so a full table needs no clean-up.
    // Without a slot, dispatch could not find the window's events.
    int slot = -1;
    for (int i = 0; i < kMaxRecords && slot < 0; ++i)
        if (records_[i] == nullptr)
            slot = i;
    if (slot < 0)
        return false;
    const int32_t width = record->buffer->width;
    const int32_t height = record->buffer->height;
    // The parent's visual decides the image format; only direct colour
    // visuals of 15 to 32 bits are supported.
    XWindowAttributes parentAttributes{};
    {
        // The parent id comes from outside and may name a window that no longer exists, so both
        // the reply's status and the recorded error are checked.
        ErrorTrap trap(dpy);
        const Status status = XGetWindowAttributes(dpy, parent, &parentAttributes);
        if (trap.failed() || status == 0)
            return false;
    }
    Visual* visual = parentAttributes.visual;
    const int depth = parentAttributes.depth;
    if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
        depth < 15 || depth > 32)
        return false;

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // the buffer paints everything
    attributes.border_pixel = 0;
    attributes.event_mask = eventMask;
    attributes.override_redirect = overrideRedirect ? True : False;
    // A window takes a colormap that belongs to its visual, so the parent's is passed along with
    // the parent's visual and depth.
    attributes.colormap = parentAttributes.colormap;
    Window window = 0;
    {
        ErrorTrap trap(dpy);
        window = XCreateWindow(dpy, parent, x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, depth, InputOutput, visual,
                               CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect |
                                   CWColormap,
                               &attributes);
        // XCreateWindow hands out an id without waiting for the server, so a nonzero window proves
        // nothing; the trap decides.
        if (trap.failed()) {
            if (window != 0)
                XDestroyWindow(dpy, window);
            return false;
        }
    }
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    // Rows are padded to 32 bits and the bytes per line are left to Xlib. At 16 bits per pixel a
    // row of 3 pixels takes 6 bytes, padded to 8, within the 12 set aside for it.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // 32 bits per pixel covers every depth here; XPutImage converts.
    char* data = static_cast<char*>(std::calloc(pixels, 4));
    XImage* image = data != nullptr ? XCreateImage(dpy, visual, static_cast<unsigned>(depth),
                                                   ZPixmap, 0, data, static_cast<unsigned>(width),
                                                   static_cast<unsigned>(height), 32, 0)
                                    : nullptr;
    record->shown = static_cast<uint32_t*>(std::malloc(pixels * sizeof(uint32_t)));
    // From here until the record is filled in, this function owns the pieces. The image owns its
    // data once created, so the data is freed separately only when there is no image.
    if (gc == nullptr || image == nullptr || record->shown == nullptr) {
        if (image != nullptr)
            XDestroyImage(image); // frees data
        else
            std::free(data);
        if (gc != nullptr)
            XFreeGC(dpy, gc);
        XDestroyWindow(dpy, window);
        std::free(record->shown);
        record->shown = nullptr;
        return false;
    }
    record->xwindow = window;
    record->gc = gc;
    record->image = image;
    record->width = width;
    record->height = height;
    // Nothing is known to be on the screen yet: the first flush puts it all.
    for (size_t i = 0; i < pixels; ++i)
        record->shown[i] = ~record->buffer->pixels[i];
    records_[slot] = record;
    ++xWindows_;
    ++graphicsContexts_;
    ++images_;
    return true;
}

// Releases whatever the record still holds and can be called twice, since each handle is cleared
// once released. The record itself and its buffer stay for the caller.
void GuiX11Backend::destroyXWindow(X11WindowRecord* record) {
    // Once the slot is empty, events still queued for this window find no record in dispatch. Our
    // own DestroyNotify is therefore not mistaken for the host destroying the window.
    for (X11WindowRecord*& slot : records_)
        if (slot == record)
            slot = nullptr;
    if (display_ == nullptr)
        return;
    if (record->image != nullptr) {
        XDestroyImage(record->image);
        record->image = nullptr;
        --images_;
    }
    if (record->gc != nullptr) {
        XFreeGC(display_, record->gc);
        record->gc = nullptr;
        --graphicsContexts_;
    }
    // Already gone when the host destroyed its window first.
    if (record->xwindow != 0) {
        XDestroyWindow(display_, record->xwindow);
        record->xwindow = 0;
        --xWindows_;
    }
    XFlush(display_);
}

// --- frame windows --------------------------------------------------------------

GuiWindow GuiX11Backend::createFrameWindow(void* parent, int32_t width, int32_t height,
                                           GuiWindowClient* client) {
    if (parent == nullptr || display() == nullptr)
        return nullptr;
    GuiWindow window = PixelBackend::createFrameWindow(parent, width, height, client);
    if (window == nullptr)
        return nullptr;
    auto* record = x11(window);
    record->role = X11WindowRole::Frame;
    const long events = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                        KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    // The parent pointer carries the host's X window id as a number and is not an address to read
    // from.
    if (!attachXWindow(record, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)), 0,
                       0, events, false)) {
        // The client is taken off first, so tearing the base window down cannot call it about a
        // window its creator was never given.
        setWindowClient(window, nullptr);
        PixelBackend::destroyWindow(window);
        return nullptr;
    }
    XMapWindow(display_, record->xwindow);
    XFlush(display_);
    return window;
}

void GuiX11Backend::destroyWindow(GuiWindow window) {
    if (window == nullptr)
        return;
    // The X side is released first because destroyXWindow reads the record that the base class is
    // about to dispose of.
    destroyXWindow(x11(window));
    PixelBackend::destroyWindow(window);
}

// The point where finished drawing reaches the screen. The flush follows the base class's work,
// and is skipped when the host has destroyed the window and just the buffer is left.
void GuiX11Backend::releaseWindowContext(GuiWindow window, GuiContext context) {
    PixelBackend::releaseWindowContext(window, context);
    if (window != nullptr && x11(window)->xwindow != 0)
        flushChanges(x11(window));
}

// Converts a rectangle of the buffer, sends it to the window and notes it in the shown copy. It
// sends without comparing, which is what repainting after an Expose needs: the server has lost
// those pixels although the shown copy still matches the buffer.
void GuiX11Backend::putArea(X11WindowRecord* record, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    if (record->xwindow == 0 || record->image == nullptr)
        return;
    // Clipping at the left edge shortens the rectangle as well as moving it: x = -3 with width 10
    // becomes x = 0 with width 7. A rectangle wholly outside ends with no size and is dropped
    // below.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (x + width > record->width)
        width = record->width - x;
    if (y + height > record->height)
        height = record->height - y;
    if (width <= 0 || height <= 0)
        return;
    XImage* image = record->image;
    const PixelLayout layout(image);
    const uint32_t* pixels = record->buffer->pixels;
    // The common layout is written byte by byte, which gives the right order whatever the
    // processor's own byte order. Other layouts go through the slower XPutPixel.
    const bool direct32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int32_t row = y; row < y + height; ++row) {
        const size_t base = static_cast<size_t>(row) * static_cast<size_t>(record->width);
        for (int32_t column = x; column < x + width; ++column) {
            const uint32_t value = pixels[base + static_cast<size_t>(column)];
            record->shown[base + static_cast<size_t>(column)] = value;
            const unsigned long encoded = layout.encode(value);
            if (direct32) {
                // Rows are located through bytes_per_line, which Xlib chose. With red mask
                // 0xFF0000 the buffer value 0xFF9933 encodes to 0x3399FF and is stored as FF 99
                // 33, followed by the alpha byte.
                auto* at = reinterpret_cast<uint8_t*>(image->data) +
                           static_cast<ptrdiff_t>(row) * image->bytes_per_line + column * 4;
                at[0] = static_cast<uint8_t>(encoded);
                at[1] = static_cast<uint8_t>(encoded >> 8);
                at[2] = static_cast<uint8_t>(encoded >> 16);
                at[3] = static_cast<uint8_t>(encoded >> 24);
            } else {
                XPutPixel(image, column, row, encoded);
            }
        }
    }
    XPutImage(display_, record->xwindow, record->gc, image, x, y, x, y,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// Finds one rectangle around all pixels that differ from the shown copy and sends it, or sends
// nothing if none differ. Scattered changes therefore also resend the unchanged pixels between
// them.
void GuiX11Backend::flushChanges(X11WindowRecord* record) {
    if (record->buffer == nullptr || record->shown == nullptr)
        return;
    const uint32_t* pixels = record->buffer->pixels;
    // The start values describe an empty rectangle, so the first changed row sets every side.
    int32_t left = record->width;
    int32_t right = -1;
    int32_t top = -1;
    int32_t bottom = -1;
    for (int32_t y = 0; y < record->height; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(record->width);
        if (std::memcmp(pixels + base, record->shown + base,
                        static_cast<size_t>(record->width) * sizeof(uint32_t)) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // Only columns outside the span found so far are searched. With width 100 and changes at
        // (10,5) and (40,8), row 5 sets left and right to 10; row 8 finds nothing left of 10 and
        // moves right to 40. The result is 31 by 4 pixels at (10,5).
        for (int32_t x = 0; x < left; ++x)
            if (pixels[base + static_cast<size_t>(x)] !=
                record->shown[base + static_cast<size_t>(x)]) {
                left = x;
                break;
            }
        for (int32_t x = record->width - 1; x > right; --x)
            if (pixels[base + static_cast<size_t>(x)] !=
                record->shown[base + static_cast<size_t>(x)]) {
                right = x;
                break;
            }
    }
    if (top < 0)
        return;
    putArea(record, left, top, right - left + 1, bottom - top + 1);
    XFlush(display_);
}

// --- events -----------------------------------------------------------------------

void GuiX11Backend::processEvents(GuiWindow) {
    if (display_ == nullptr)
        return;
    XEvent event;
    // Other events stay queued and are handled by the first call after the press ends.
    // XCheckTypedEvent does not wait, so a control can call this from its tracking loop.
    if (pressDepth_ > 0) {
        // Inside a press: the tracking control owns the mouse; only repaint.
        while (XCheckTypedEvent(display_, Expose, &event))
            dispatch(event);
        XFlush(display_);
        return;
    }
    // XPending also sends our buffered requests. XNextEvent would block on an empty queue, so it
    // is called only when something is waiting.
    while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        dispatch(event);
    }
}

// Hands one event to the window it belongs to. Client callbacks made from here may destroy the
// window, so the branches that can lead to that leave the record alone afterwards.
void GuiX11Backend::dispatch(XEvent& event) {
    X11WindowRecord* record = findRecord(event.xany.window);
    if (record == nullptr)
        return;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        if (!record->exposed) {
            record->exposed = true;
            record->exposeLeft = e.x;
            record->exposeTop = e.y;
            record->exposeRight = e.x + e.width;
            record->exposeBottom = e.y + e.height;
        } else {
            record->exposeLeft = e.x < record->exposeLeft ? e.x : record->exposeLeft;
            record->exposeTop = e.y < record->exposeTop ? e.y : record->exposeTop;
            record->exposeRight =
                e.x + e.width > record->exposeRight ? e.x + e.width : record->exposeRight;
            record->exposeBottom =
                e.y + e.height > record->exposeBottom ? e.y + e.height : record->exposeBottom;
        }
        // The count says how many Expose events of the same series follow, so painting waits for
        // the last. Rectangles of 10 by 10 at (0,0) and (20,5) end as a single put of 30 by 15 at
        // (0,0).
        if (e.count > 0)
            return;
        record->exposed = false;
        if (record->role == X11WindowRole::Frame && record->client != nullptr)
            deliverPaint(record);
        else if (record->role == X11WindowRole::TextEntry)
            drawEntry(record);
        putArea(record, record->exposeLeft, record->exposeTop,
                record->exposeRight - record->exposeLeft, record->exposeBottom - record->exposeTop);
        XFlush(display_);
        return;
    }
    case ButtonPress:
        // Left and right presses, as the window procedure takes them; the
        // wheel and the other buttons are not the panel's.
        if (record->role == X11WindowRole::Frame && record->client != nullptr &&
            (event.xbutton.button == Button1 || event.xbutton.button == Button3)) {
            // The depth stays raised for the whole callback, so a control that calls processEvents
            // while it tracks the mouse gets repaints and no second press.
            ++pressDepth_;
            deliverMouseDown(record, ViewPoint(event.xbutton.x, event.xbutton.y));
            --pressDepth_;
        }
        return;
    case KeyPress:
        if (record->role == X11WindowRole::TextEntry)
            handleEntryKey(record, event);
        return;
    case DestroyNotify:
        // The host destroyed its window with ours inside: the destroy
        // message of the window procedure. Drawing goes on into the buffer.
        if (event.xdestroywindow.window != record->xwindow)
            return;
        // Cleared before the client is told, so whatever it does in the callback already finds the
        // window gone. The image and graphics context are still released later by destroyXWindow.
        record->xwindow = 0;
        --xWindows_;
        if (record->role == X11WindowRole::Frame && record->client != nullptr)
            record->client->windowDestroyed();
        return;
    // NotifyInferior means the focus went to a window inside the entry, and NotifyPointer concerns
    // the pointer's position. In neither case has the user left for another window.
    case FocusOut:
        // Focus moves caused by grabs (a pop-up list) do not end an entry.
        if (record->role == X11WindowRole::TextEntry && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer &&
            record->entryClient != nullptr)
            record->entryClient->textEntryFinished(); // may destroy the record
        return;
    default:
        return;
    }
}

// --- mouse ------------------------------------------------------------------------

int32_t GuiX11Backend::mouseState() {
    if (display() == nullptr)
        return 0;
    const int64_t now = nowMicros();
    if (now - lastPollMicros_ < kPollIntervalMicros && now >= lastPollMicros_) {
        // Sleeps for the rest of the interval: 300 microseconds after the last poll it waits 700,
        // passed on as 700000 nanoseconds. The time is read again afterwards, so the next interval
        // counts from the end of the pause.
        timespec pause{0,
                       static_cast<long>((kPollIntervalMicros - (now - lastPollMicros_)) * 1000)};
        nanosleep(&pause, nullptr);
    }
    lastPollMicros_ = nowMicros();
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    int32_t state = 0;
    if ((mask & Button1Mask) != 0)
        state |= kMouseLeft;
    if ((mask & Button2Mask) != 0)
        state |= kMouseMiddle;
    if ((mask & Button3Mask) != 0)
        state |= kMouseRight;
    if ((mask & ShiftMask) != 0)
        state |= kMouseShift;
    if ((mask & ControlMask) != 0)
        state |= kMouseControl;
    if ((mask & Mod1Mask) != 0)
        state |= kMouseAlt;
    return state;
}

// Relative to the window's top left corner, or to the screen's when there is no window or the host
// has destroyed it.
ViewPoint GuiX11Backend::cursorPosition(GuiWindow window) {
    if (display() == nullptr)
        return ViewPoint(0, 0);
    const Window target = window != nullptr && x11(window)->xwindow != 0
                              ? x11(window)->xwindow
                              : DefaultRootWindow(display_);
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, target, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return ViewPoint(x, y);
}

ViewPoint GuiX11Backend::windowScreenOrigin(GuiWindow window) {
    if (display_ == nullptr || window == nullptr || x11(window)->xwindow == 0)
        return ViewPoint(0, 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, x11(window)->xwindow, DefaultRootWindow(display_), 0, 0, &x, &y,
                          &child);
    return ViewPoint(x, y);
}

// --- read-back ----------------------------------------------------------------------

bool GuiX11Backend::captureWindow(GuiWindow window, uint32_t* pixels, int32_t width,
                                  int32_t height) {
    if (display_ == nullptr || window == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    auto* record = x11(window);
    if (record->xwindow == 0 || width > record->width || height > record->height)
        return false;
    XImage* image = nullptr;
    {
        // What the server holds for the window, not our buffer: a window
        // that is not viewable cannot be read.
        ErrorTrap trap(display_);
        image = XGetImage(display_, record->xwindow, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (trap.failed() || image == nullptr) {
            if (image != nullptr)
                XDestroyImage(image);
            return false;
        }
    }
    const PixelLayout layout(image);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                layout.decodeRgb(XGetPixel(image, x, y));
    XDestroyImage(image);
    return true;
}

// --- text in the backend's own windows ------------------------------------------------

int32_t GuiX11Backend::textWidth(void* font, const char* text, int32_t length) {
    // Adds up the advances. A character without a glyph counts nothing, just as drawTextLine skips
    // it, so measured and drawn positions agree. Without a font the width is 0.
    int32_t width = 0;
    for (int32_t i = 0; i < length && font != nullptr; ++i) {
        PixelGlyph glyph;
        if (fonts_->glyph(font, static_cast<uint8_t>(text[i]), &glyph))
            width += glyph.advance;
    }
    return width;
}

// Draws into the buffer only; putting it on the screen is left to the caller. Each pixel is
// clipped separately, which lets a scrolled text begin left of the buffer.
void GuiX11Backend::drawTextLine(X11WindowRecord* record, void* font, const char* text, int32_t x,
                                 int32_t baseline, uint32_t color) {
    PixelBitmapRecord* buffer = record->buffer;
    if (font == nullptr || buffer == nullptr)
        return;
    const size_t length = strnlen(text, kTextEntryCapacity);
    for (size_t i = 0; i < length; ++i) {
        PixelGlyph glyph;
        if (!fonts_->glyph(font, static_cast<uint8_t>(text[i]), &glyph))
            continue;
        for (int32_t gy = 0; gy < glyph.height; ++gy)
            for (int32_t gx = 0; gx < glyph.width; ++gx) {
                const int32_t px = x + glyph.left + gx;
                // Rows run downwards while glyph.top counts upwards from the baseline: with
                // baseline 20 and top 9 the glyph's first row is 11.
                const int32_t py = baseline - glyph.top + gy;
                if (glyph.bits[gy * glyph.pitch + gx] != 0 && px >= 0 && py >= 0 &&
                    px < buffer->width && py < buffer->height)
                    buffer->pixels[py * buffer->width + px] = color;
            }
        x += glyph.advance;
    }
}

// --- text entry -----------------------------------------------------------------------

GuiWindow GuiX11Backend::createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                                         const FontRequest& font, GuiTextEntryClient* client) {
    if (window == nullptr || x11(window)->xwindow == 0 || rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    GuiWindow entry = PixelBackend::createTextEntry(window, rect, text, font, client);
    if (entry == nullptr)
        return nullptr;
    auto* record = x11(entry);
    record->role = X11WindowRole::TextEntry;
    // The buffer has to exist before attachXWindow, which takes the window's size from it.
    attachWindowBuffer(record, rect.width(), rect.height());
    const long events =
        ExposureMask | KeyPressMask | FocusChangeMask | ButtonPressMask | StructureNotifyMask;
    if (record->buffer == nullptr ||
        !attachXWindow(record, x11(window)->xwindow, rect.left, rect.top, events, false)) {
        // attachXWindow has already cleaned up after itself, so only the base class's part is left
        // to undo.
        PixelBackend::destroyTextEntry(entry);
        return nullptr;
    }
    record->font = fonts_ != nullptr ? fonts_->openFont(font) : nullptr;
    record->caret = static_cast<int32_t>(strnlen(record->text, kTextEntryCapacity - 1));
    drawEntry(record);
    XMapRaised(display_, record->xwindow);
    {
        // Focus needs a viewable window; a host that keeps its window
        // unmapped leaves the entry without keyboard, not the process dead.
        ErrorTrap trap(display_);
        int revert = 0;
        // Read before the focus is moved, because destroyTextEntry gives the keyboard back to this
        // window.
        XGetInputFocus(display_, &record->previousFocus, &revert);
        XSetInputFocus(display_, record->xwindow, RevertToParent, CurrentTime);
        (void)trap.failed();
    }
    putArea(record, 0, 0, record->width, record->height);
    XFlush(display_);
    return entry;
}

void GuiX11Backend::destroyTextEntry(GuiWindow entry) {
    if (entry == nullptr || !entry->isTextEntry)
        return;
    auto* record = x11(entry);
    if (record->font != nullptr)
        fonts_->closeFont(record->font);
    record->font = nullptr;
    if (display_ != nullptr && record->xwindow != 0) {
        // The keyboard goes back where it was (the host's window, usually)
        // unless it has moved on already; that window may be gone by now.
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == record->xwindow && record->previousFocus != None) {
            ErrorTrap trap(display_);
            XSetInputFocus(display_, record->previousFocus, RevertToParent, CurrentTime);
            (void)trap.failed();
        }
    }
    // Giving the focus back may have queued a FocusOut for the entry. With its slot emptied here,
    // dispatch ignores that event and the client is not told a second time that the entry is
    // finished.
    destroyXWindow(record);
    PixelBackend::destroyTextEntry(entry);
}

// Repaints the whole entry into the buffer: background, text, then a caret one pixel wide. It also
// brings the scroll offset up to date, so it must run after each change of text or caret and
// before the flush.
void GuiX11Backend::drawEntry(X11WindowRecord* entry) {
    PixelBitmapRecord* buffer = entry->buffer;
    if (buffer == nullptr)
        return;
    const size_t count = static_cast<size_t>(buffer->width) * static_cast<size_t>(buffer->height);
    for (size_t i = 0; i < count; ++i)
        buffer->pixels[i] = kEntryBackground;
    int32_t ascent = 0;
    int32_t descent = 0;
    fonts_->fontMetrics(entry->font, &ascent, &descent);
    // Centred while the text fits; longer texts scroll so that the caret
    // stays inside, as a one-line edit box does.
    const int32_t room = buffer->width - 2;
    const int32_t total = textWidth(entry->font, entry->text,
                                    static_cast<int32_t>(strnlen(entry->text, kTextEntryCapacity)));
    const int32_t caretX = textWidth(entry->font, entry->text, entry->caret);
    int32_t start = 1;
    if (total <= room) {
        entry->scroll = 0;
        // One pixel is kept free on both sides. In an entry 60 wide the room is 58, so a text of
        // 30 starts at 1 + 14 = 15.
        start = 1 + (room - total) / 2;
    } else {
        // Scrolls just far enough to bring the caret back. With room 58 and the caret at 100, the
        // scroll becomes 42, the text starts at -41 and the caret lands in column 59, the last
        // one. Pressing Home then makes the caret position 0, less than 42, and the scroll returns
        // to 0.
        if (caretX - entry->scroll > room)
            entry->scroll = caretX - room;
        if (caretX < entry->scroll)
            entry->scroll = caretX;
        start = 1 - entry->scroll;
    }
    const int32_t top = (buffer->height - (ascent + descent)) / 2;
    drawTextLine(entry, entry->font, entry->text, start, top + ascent, kEntryText);
    const int32_t x = start + caretX;
    for (int32_t y = top; y < top + ascent + descent; ++y)
        if (x >= 0 && x < buffer->width && y >= 0 && y < buffer->height)
            buffer->pixels[y * buffer->width + x] = kEntryText;
}

// Applies one key to the text and caret, then redraws and sends what changed. Keys that edit
// nothing return before the redraw. Return hands over to the client and must be the last thing
// done with the entry.
void GuiX11Backend::handleEntryKey(X11WindowRecord* entry, XEvent& event) {
    char typed[8] = {};
    KeySym key = NoSymbol;
    const int count = XLookupString(&event.xkey, typed, sizeof typed - 1, &key, nullptr);
    int32_t length = static_cast<int32_t>(strnlen(entry->text, kTextEntryCapacity - 1));
    switch (key) {
    case XK_Return:
    case XK_KP_Enter:
        if (entry->entryClient != nullptr)
            entry->entryClient->textEntryFinished(); // destroys the entry
        return;
    case XK_BackSpace:
        if (entry->caret > 0) {
            // The extra byte carries the terminating zero along. In "abc" with the caret at 2, two
            // bytes move down by one, leaving "ac" and the caret at 1.
            std::memmove(entry->text + entry->caret - 1, entry->text + entry->caret,
                         static_cast<size_t>(length - entry->caret + 1));
            --entry->caret;
        }
        break;
    case XK_Delete:
    case XK_KP_Delete:
        // Moves everything after the deleted character, terminator included: "abc" with the caret
        // at 1 moves two bytes and becomes "ac". The caret stays where it is.
        if (entry->caret < length)
            std::memmove(entry->text + entry->caret, entry->text + entry->caret + 1,
                         static_cast<size_t>(length - entry->caret));
        break;
    case XK_Left:
    case XK_KP_Left:
        if (entry->caret > 0)
            --entry->caret;
        break;
    case XK_Right:
    case XK_KP_Right:
        if (entry->caret < length)
            ++entry->caret;
        break;
    case XK_Home:
    case XK_KP_Home:
        entry->caret = 0;
        break;
    case XK_End:
    case XK_KP_End:
        entry->caret = length;
        break;
    default:
        // One printable Latin-1 character; the entry holds at most 255.
        if (count != 1 || (event.xkey.state & ControlMask) != 0)
            return;
        {
            const auto c = static_cast<uint8_t>(typed[0]);
            // XLookupString gives Latin-1, where 0x80 to 0x9F are control codes, while the fonts
            // would draw Windows-1252 characters for them. The length test keeps room for the
            // terminator that the insertion below pushes up by one.
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
                length >= kTextEntryCapacity - 1)
                return;
            std::memmove(entry->text + entry->caret + 1, entry->text + entry->caret,
                         static_cast<size_t>(length - entry->caret + 1));
            entry->text[entry->caret++] = static_cast<char>(c);
        }
        break;
    }
    drawEntry(entry);
    flushChanges(entry);
}

// --- pop-up list ----------------------------------------------------------------------

int32_t GuiX11Backend::popupItemTop(const GuiMenuItem* items, int32_t count, int32_t index) {
    int32_t top = kPopupBorder;
    for (int32_t i = 0; i < index && i < count; ++i)
        top += items[i].text != nullptr && std::strcmp(items[i].text, "-") == 0
                   ? kPopupSeparatorHeight
                   : kPopupRowHeight;
    return top;
}

// Redraws the complete list with one item lit, or none for -1. This touches the buffer only, and
// the flush that follows sends just the rows whose look changed. The buffer must exist.
void GuiX11Backend::drawPopup(X11WindowRecord* popup, const GuiMenuItem* items, int32_t count,
                              int32_t highlighted) {
    PixelBitmapRecord* buffer = popup->buffer;
    const int32_t width = buffer->width;
    auto fill = [buffer](int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t c) {
        for (int32_t y = top < 0 ? 0 : top; y < bottom && y < buffer->height; ++y)
            for (int32_t x = left < 0 ? 0 : left; x < right && x < buffer->width; ++x)
                buffer->pixels[y * buffer->width + x] = c;
    };
    // The whole area is shaded first and the background laid inside it, so what remains visible of
    // the shade is the border.
    fill(0, 0, width, buffer->height, kPopupShade);
    fill(kPopupBorder, kPopupBorder, width - kPopupBorder, buffer->height - kPopupBorder,
         kPopupBackground);
    int32_t ascent = 0;
    int32_t descent = 0;
    fonts_->fontMetrics(popup->font, &ascent, &descent);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t top = popupItemTop(items, count, i);
        const char* text = items[i].text != nullptr ? items[i].text : "";
        if (std::strcmp(text, "-") == 0) {
            fill(kPopupBorder + 2, top + kPopupSeparatorHeight / 2, width - kPopupBorder - 2,
                 top + kPopupSeparatorHeight / 2 + 1, kPopupShade);
            continue;
        }
        const bool lit = i == highlighted;
        if (lit)
            fill(kPopupBorder, top, width - kPopupBorder, top + kPopupRowHeight, kPopupHighlight);
        const uint32_t ink = lit ? kPopupHighlightText : kPopupText;
        // Centres the font's full height in the row and then goes down by the ascent to reach the
        // baseline, so all rows line up whatever letters they contain.
        const int32_t baseline = top + (kPopupRowHeight - (ascent + descent)) / 2 + ascent;
        drawTextLine(popup, popup->font, text, kPopupTextIndent, baseline, ink);
        if (items[i].checked) {
            // A tick: down-right two steps, then up-right four.
            const int32_t cx = 5;
            const int32_t cy = top + kPopupRowHeight / 2;
            for (int32_t d = 0; d < 3; ++d)
                fill(cx + d, cy + d - 1, cx + d + 1, cy + d + 1, ink);
            for (int32_t d = 1; d < 6; ++d)
                fill(cx + 2 + d, cy + 1 - d, cx + 3 + d, cy + 3 - d, ink);
        }
    }
}

// The widest text decides, with the indent before it and 12 pixels after it, but never less than
// the minimum. Texts are cut at the same length as in drawTextLine.
int32_t GuiX11Backend::popupWidth(void* font, const GuiMenuItem* items, int32_t count) {
    int32_t width = kPopupMinimumWidth;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = items[i].text != nullptr ? items[i].text : "";
        const int32_t needed =
            kPopupTextIndent +
            textWidth(font, text, static_cast<int32_t>(strnlen(text, kTextEntryCapacity))) + 12;
        width = needed > width ? needed : width;
    }
    return width;
}

ViewPoint GuiX11Backend::popupPlace(GuiWindow window, ViewPoint at, int32_t width, int32_t height) {
    // Screen position, kept on the screen as the system's menus are.
    const ViewPoint origin = windowScreenOrigin(window);
    int32_t x = origin.x + at.x;
    int32_t y = origin.y + at.y;
    const int screen = DefaultScreen(display_);
    const int32_t screenWidth = DisplayWidth(display_, screen);
    const int32_t screenHeight = DisplayHeight(display_, screen);
    // Sideways the list is pushed back just enough: at x 1900 and 100 wide on a screen of 1920 it
    // moves to 1820.
    if (x + width > screenWidth)
        x = screenWidth - width;
    // Below the screen's end the list opens upwards from the point instead. On a screen 1080 high,
    // y 1000 with height 200 becomes 800. If there is no room above either, as with y 100 and
    // height 1020, it rests on the bottom edge at 60.
    if (y + height > screenHeight)
        y = y - height >= 0 ? y - height : screenHeight - height;
    // A list larger than the screen would come out negative above; its top left corner is kept
    // visible.
    return ViewPoint(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

bool GuiX11Backend::grabForPopup(unsigned long popup) {
    // The grab can fail for a moment while another client holds one.
    bool grabbed = false;
    // Up to 50 attempts 2 ms apart, so a grab held elsewhere delays the list by about a tenth of a
    // second before it is given up.
    for (int attempt = 0; attempt < 50 && !grabbed; ++attempt) {
        // Without owner events, mouse events go to the list in its own coordinates wherever the
        // pointer is. That is how trackPopup can notice a click outside. The list must be mapped
        // before this call.
        grabbed =
            XGrabPointer(display_, popup, False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        if (!grabbed) {
            timespec pause{0, 2000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (grabbed)
        XGrabKeyboard(display_, popup, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    return grabbed;
}

namespace {
constexpr unsigned kAnyButtonMask =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

// The buttons held once a button event has been handled (its state field
// tells those held before it).
unsigned buttonsAfter(const XButtonEvent& event) {
    // The masks of buttons 1 to 5 are consecutive bits, so button 3 is Button1Mask shifted by 2.
    // Higher buttons have no bit in the state and count as none.
    const unsigned button =
        event.button >= Button1 && event.button <= Button5 ? Button1Mask << (event.button - 1) : 0;
    const unsigned before = event.state & kAnyButtonMask;
    // A press of button 1 arrives with its bit still clear and the bit is added; its release
    // arrives with the bit set and it is removed.
    return event.type == ButtonPress ? before | button : before & ~button;
}
} // namespace

// Runs the list until something is chosen or it is closed, returning the item's index or -1. The
// caller must hold the pointer grab. The buttons still down on return are reported through
// buttonsHeld, so that their releases can be awaited.
int32_t GuiX11Backend::trackPopup(X11WindowRecord* popup, const GuiMenuItem* items, int32_t count,
                                  unsigned* buttonsHeld) {
    const int32_t width = popup->buffer->width;
    const int32_t height = popup->buffer->height;
    auto inside = [&](int32_t px, int32_t py) {
        return px >= 0 && py >= 0 && px < width && py < height;
    };
    auto itemAt = [&](int32_t px, int32_t py) {
        if (px < kPopupBorder || px >= width - kPopupBorder)
            return -1;
        // A row includes its top and excludes its bottom, so a point belongs to one item at most.
        // Separators and the side borders answer -1 and can be neither lit nor chosen.
        for (int32_t i = 0; i < count; ++i)
            if (py >= popupItemTop(items, count, i) && py < popupItemTop(items, count, i + 1))
                return items[i].text != nullptr && std::strcmp(items[i].text, "-") == 0 ? -1 : i;
        return -1;
    };
    // The button that opened the list may still be down. Released where it
    // was, it does not choose; dragged onto an item and released, it chooses
    // that item. A click picks the item under it, a press outside the list
    // closes it.
    int32_t highlighted = -1;
    bool pressed = false;
    bool moved = false;
    for (;;) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.xany.window != popup->xwindow) {
            if (event.type == Expose)
                dispatch(event); // the panel keeps its picture
            continue;
        }
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                putArea(popup, 0, 0, width, height);
            break;
        case MotionNotify: {
            moved = true;
            *buttonsHeld = event.xmotion.state & kAnyButtonMask;
            const int32_t item = itemAt(event.xmotion.x, event.xmotion.y);
            // Redrawing only on a change of item avoids work on every small movement. Outside the
            // list the item is -1, which removes the highlight.
            if (item != highlighted) {
                highlighted = item;
                drawPopup(popup, items, count, highlighted);
                flushChanges(popup);
            }
            break;
        }
        case ButtonPress:
            *buttonsHeld = buttonsAfter(event.xbutton);
            pressed = true;
            // The press itself closes the list here, with the button still down;
            // awaitPopupButtonsUp then takes the release.
            if (!inside(event.xbutton.x, event.xbutton.y))
                return -1;
            break;
        case ButtonRelease: {
            *buttonsHeld = buttonsAfter(event.xbutton);
            const int32_t item = itemAt(event.xbutton.x, event.xbutton.y);
            // The release that ends the opening click has neither flag set and chooses nothing,
            // even when the list appeared under the pointer.
            if ((pressed || moved) && item >= 0)
                return item;
            // A press that got this far began inside the list, so dragging out and letting go
            // cancels. When the opening button is released outside, pressed is false and the list
            // stays open.
            if (pressed && !inside(event.xbutton.x, event.xbutton.y))
                return -1;
            pressed = false;
            break;
        }
        case KeyPress:
            *buttonsHeld = event.xkey.state & kAnyButtonMask;
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
                return -1;
            break;
        default:
            break;
        }
    }
}

// A choice made by releasing the last button arrives with no bits set and returns at once. After a
// press outside or Escape a button may still be held, and ending the grab then would send its
// release to the window underneath.
void GuiX11Backend::awaitPopupButtonsUp(X11WindowRecord* popup, unsigned buttonsHeld) {
    // The pointer is still ours: the releases come to the list, whose loop
    // reads them; other windows only repaint meanwhile.
    while ((buttonsHeld & kAnyButtonMask) != 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.xany.window != popup->xwindow) {
            if (event.type == Expose)
                dispatch(event);
        } else if (event.type == ButtonPress || event.type == ButtonRelease) {
            buttonsHeld = buttonsAfter(event.xbutton);
        }
    }
}

// Shows the list and does not return until it is closed, giving the chosen index or -1. Failures
// on the way, such as no buffer, no window or no grab, also give -1. The popupWindow_ test refuses
// a second list while one is open, since handling events in the list's loop can run client code.
int32_t GuiX11Backend::runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                                    int32_t count) {
    if (display_ == nullptr || window == nullptr || x11(window)->xwindow == 0 || items == nullptr ||
        count <= 0 || popupWindow_ != 0)
        return -1;
    if (count > 128)
        count = 128;
    // This record is made here and not through the base class's create methods, so the count of
    // live windows is raised here and the record is released at the end of this function.
    auto* popup = static_cast<X11WindowRecord*>(newWindowRecord());
    if (popup == nullptr)
        return -1;
    ++liveWindows_;
    popup->role = X11WindowRole::Popup;
    popup->font = fonts_ != nullptr ? fonts_->openFont(makeFontRequest(3, 0)) : nullptr;
    const int32_t width = popupWidth(popup->font, items, count);
    const int32_t height = popupItemTop(items, count, count) + kPopupBorder;
    const ViewPoint place = popupPlace(window, at, width, height);

    int32_t chosen = -1;
    attachWindowBuffer(popup, width, height);
    const long events =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    if (popup->buffer != nullptr &&
        attachXWindow(popup, DefaultRootWindow(display_), place.x, place.y, events, true)) {
        // The list is drawn into its buffer before it is mapped, so the picture is ready as soon
        // as the grab succeeds.
        popupWindow_ = popup->xwindow;
        drawPopup(popup, items, count, -1);
        XMapRaised(display_, popup->xwindow);
        if (grabForPopup(popup->xwindow)) {
            // Drawn once the pointer is ours: a list on screen takes every click.
            putArea(popup, 0, 0, width, height);
            unsigned buttonsHeld = 0;
            chosen = trackPopup(popup, items, count, &buttonsHeld);
            // Swallow the closing click: the list goes when all buttons are up.
            awaitPopupButtonsUp(popup, buttonsHeld);
            XUngrabKeyboard(display_, CurrentTime);
        }
        XUngrabPointer(display_, CurrentTime);
        destroyXWindow(popup);
        popupWindow_ = 0;
        // Waits until events the server has already produced are in our queue. Otherwise a late
        // click could arrive after the loop below and be delivered to the panel. Only button
        // events are removed; Expose events stay for the next processEvents.
        XSync(display_, False);
        // What reached the panel meanwhile is not for it.
        XEvent dropped;
        while (XCheckWindowEvent(display_, x11(window)->xwindow,
                                 ButtonPressMask | ButtonReleaseMask, &dropped)) {
        }
    }
    // The font is closed after the last drawing with it and before the record that holds it is
    // released.
    if (popup->font != nullptr)
        fonts_->closeFont(popup->font);
    popup->font = nullptr;
    freeWindowRecord(popup);
    return chosen;
}
