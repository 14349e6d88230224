// The X11, fontconfig and FreeType functions the panel and tamo-host's window
// call, each defined here and forwarding to the library's own, which is
// loaded at the first call: a module that never shows its panel (a render,
// an LV2 instance without its UI) maps none of these libraries, and a machine
// without them still renders. Without the library a function answers as a
// failed call would (no display, no pattern, an error), so the panel stays
// closed instead of the module failing to load.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Answers null when the library or something it depends on cannot be loaded. The callers store
// that null like any other result, and resolve turns it into a null function, so no error has to
// be passed along here.
void* openLibrary(const char* name) {
    // RTLD_LAZY leaves the library's function references to be bound when they are first used.
    // RTLD_LOCAL keeps its symbols out of the scope used by libraries loaded later, so they are
    // reached through the handle and dlsym, and loading them here does not change what other code
    // in the host's process binds to.
    return dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

// Loaded once and kept for the life of the process, as a linked library is.
void* x11() {
    // A static local is initialised once even when several threads arrive together; the others
    // wait for the first. A failure is kept as well: if the library is absent at the first call,
    // later calls get the same null without searching the disk again, and installing it while the
    // process runs changes nothing. There must be no dlclose, because each forwarder keeps its
    // function pointer in a static of its own and would then call into unmapped code.
    static void* const library = openLibrary("libX11.so.6");
    return library;
}

// Each library has its own handle and is loaded by the first forwarder that names it, so
// FcPatternCreate loads fontconfig without touching X11 or FreeType. One missing library makes
// only its own functions answer with their failure values.
void* fontconfig() {
    static void* const library = openLibrary("libfontconfig.so.1");
    // Null here makes FcPatternCreate answer null, and callers must stop at that point: the void
    // forwarders, such as FcDefaultSubstitute, do nothing and cannot report it.
    return library;
}

void* freetype() {
    // The name carries the major version because that is the file a runtime installation provides
    // and the one whose binary interface matches the headers; the bare .so name usually comes only
    // with development packages.
    static void* const library = openLibrary("libfreetype.so.6");
    return library;
}

// Looks up one function and gives it the type the caller names. TAMO_FORWARD passes
// decltype(&name), the type of the forwarder itself, so the pointer and the forwarder cannot
// differ in signature. The result goes into a static in each forwarder: XFlush looks up "XFlush"
// on its first call, and later calls go straight through the stored pointer. A null result is
// stored too, and selects the failure value every time.
template <typename Function> Function resolve(void* library, const char* name) {
    // The null test must come before dlsym. On Linux a null handle equals RTLD_DEFAULT, which
    // searches the global scope instead of failing; that could find the forwarder of the same name
    // in this very module, which would then call itself without end. With a real handle the search
    // covers that library and its dependencies, so the forwarder is not found. A function the
    // library lacks gives null as well, so FT_Get_Char_Index, for one, would answer 0.
    return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

// FreeType's answer when it cannot open what it is asked for.
constexpr FT_Error kFreeTypeUnavailable = FT_Err_Cannot_Open_Resource;

} // namespace

// Defines `name` with the header's signature; `failure` is its answer when the
// library or the function is missing.
#define TAMO_FORWARD(library, failure, type, name, parameters, arguments)                          \
    type name parameters {                                                                         \
        static const auto real = resolve<decltype(&name)>(library(), #name);                       \
        return real != nullptr ? real arguments : failure;                                         \
    }

extern "C" {

// X11: no display opens without the library, so the rest is never reached.
TAMO_FORWARD(x11, nullptr, Display*, XOpenDisplay, (const char* name), (name))
TAMO_FORWARD(x11, 0, int, XCloseDisplay, (Display * d), (d))
TAMO_FORWARD(x11, nullptr, XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))
TAMO_FORWARD(x11, 0, int, XFlush, (Display * d), (d))
TAMO_FORWARD(x11, 0, int, XSync, (Display * d, Bool discard), (d, discard))
TAMO_FORWARD(x11, 0, int, XPending, (Display * d), (d))
TAMO_FORWARD(x11, 0, int, XNextEvent, (Display * d, XEvent* event), (d, event))
TAMO_FORWARD(x11, False, Bool, XCheckTypedEvent, (Display * d, int type, XEvent* event),
             (d, type, event))
TAMO_FORWARD(x11, False, Bool, XCheckWindowEvent, (Display * d, Window w, long mask, XEvent* event),
             (d, w, mask, event))
TAMO_FORWARD(x11, 0, int, XSelectInput, (Display * d, Window w, long mask), (d, w, mask))
TAMO_FORWARD(x11, 0, Status, XSendEvent,
             (Display * d, Window w, Bool propagate, long mask, XEvent* event),
             (d, w, propagate, mask, event))
TAMO_FORWARD(x11, 0, Window, XCreateWindow,
             (Display * d, Window parent, int x, int y, unsigned int width, unsigned int height,
              unsigned int border, int depth, unsigned int windowClass, Visual* visual,
              unsigned long mask, XSetWindowAttributes* attributes),
             (d, parent, x, y, width, height, border, depth, windowClass, visual, mask, attributes))
TAMO_FORWARD(x11, 0, Window, XCreateSimpleWindow,
             (Display * d, Window parent, int x, int y, unsigned int width, unsigned int height,
              unsigned int border, unsigned long borderColor, unsigned long background),
             (d, parent, x, y, width, height, border, borderColor, background))
TAMO_FORWARD(x11, 0, int, XDestroyWindow, (Display * d, Window w), (d, w))
TAMO_FORWARD(x11, 0, int, XMapWindow, (Display * d, Window w), (d, w))
TAMO_FORWARD(x11, 0, int, XMapRaised, (Display * d, Window w), (d, w))
TAMO_FORWARD(x11, 0, int, XStoreName, (Display * d, Window w, const char* name), (d, w, name))
TAMO_FORWARD(x11, 0, Atom, XInternAtom, (Display * d, const char* name, Bool onlyIfExists),
             (d, name, onlyIfExists))
TAMO_FORWARD(x11, 0, Status, XSetWMProtocols, (Display * d, Window w, Atom* protocols, int count),
             (d, w, protocols, count))
TAMO_FORWARD(x11, void(), void, XSetWMNormalHints, (Display * d, Window w, XSizeHints* hints),
             (d, w, hints))
TAMO_FORWARD(x11, 0, Status, XGetWindowAttributes,
             (Display * d, Window w, XWindowAttributes* attributes), (d, w, attributes))
TAMO_FORWARD(x11, False, Bool, XTranslateCoordinates,
             (Display * d, Window from, Window to, int x, int y, int* toX, int* toY, Window* child),
             (d, from, to, x, y, toX, toY, child))
TAMO_FORWARD(x11, False, Bool, XQueryPointer,
             (Display * d, Window w, Window* root, Window* child, int* rootX, int* rootY,
              int* windowX, int* windowY, unsigned int* mask),
             (d, w, root, child, rootX, rootY, windowX, windowY, mask))
TAMO_FORWARD(x11, 0, int, XGrabPointer,
             (Display * d, Window w, Bool ownerEvents, unsigned int mask, int pointerMode,
              int keyboardMode, Window confineTo, Cursor cursor, Time time),
             (d, w, ownerEvents, mask, pointerMode, keyboardMode, confineTo, cursor, time))
TAMO_FORWARD(x11, 0, int, XUngrabPointer, (Display * d, Time time), (d, time))
TAMO_FORWARD(x11, 0, int, XGrabKeyboard,
             (Display * d, Window w, Bool ownerEvents, int pointerMode, int keyboardMode,
              Time time),
             (d, w, ownerEvents, pointerMode, keyboardMode, time))
TAMO_FORWARD(x11, 0, int, XUngrabKeyboard, (Display * d, Time time), (d, time))
TAMO_FORWARD(x11, 0, int, XGetInputFocus, (Display * d, Window* focus, int* revertTo),
             (d, focus, revertTo))
TAMO_FORWARD(x11, 0, int, XSetInputFocus, (Display * d, Window focus, int revertTo, Time time),
             (d, focus, revertTo, time))
TAMO_FORWARD(x11, 0, KeySym, XLookupKeysym, (XKeyEvent * event, int index), (event, index))
TAMO_FORWARD(x11, 0, int, XLookupString,
             (XKeyEvent * event, char* text, int capacity, KeySym* keysym, XComposeStatus* status),
             (event, text, capacity, keysym, status))
TAMO_FORWARD(x11, nullptr, GC, XCreateGC,
             (Display * d, Drawable drawable, unsigned long mask, XGCValues* values),
             (d, drawable, mask, values))
TAMO_FORWARD(x11, 0, int, XFreeGC, (Display * d, GC gc), (d, gc))
TAMO_FORWARD(x11, nullptr, XImage*, XCreateImage,
             (Display * d, Visual* visual, unsigned int depth, int format, int offset, char* data,
              unsigned int width, unsigned int height, int pad, int bytesPerLine),
             (d, visual, depth, format, offset, data, width, height, pad, bytesPerLine))
TAMO_FORWARD(x11, nullptr, XImage*, XGetImage,
             (Display * d, Drawable drawable, int x, int y, unsigned int width, unsigned int height,
              unsigned long planes, int format),
             (d, drawable, x, y, width, height, planes, format))
TAMO_FORWARD(x11, 0, int, XPutImage,
             (Display * d, Drawable drawable, GC gc, XImage* image, int fromX, int fromY, int toX,
              int toY, unsigned int width, unsigned int height),
             (d, drawable, gc, image, fromX, fromY, toX, toY, width, height))

// fontconfig: no pattern is made without the library.
TAMO_FORWARD(fontconfig, nullptr, FcPattern*, FcPatternCreate, (void), ())
TAMO_FORWARD(fontconfig, void(), void, FcPatternDestroy, (FcPattern * pattern), (pattern))
TAMO_FORWARD(fontconfig, FcFalse, FcBool, FcPatternAddString,
             (FcPattern * pattern, const char* object, const FcChar8* value),
             (pattern, object, value))
TAMO_FORWARD(fontconfig, FcFalse, FcBool, FcPatternAddInteger,
             (FcPattern * pattern, const char* object, int value), (pattern, object, value))
TAMO_FORWARD(fontconfig, FcFalse, FcBool, FcPatternAddBool,
             (FcPattern * pattern, const char* object, FcBool value), (pattern, object, value))
TAMO_FORWARD(fontconfig, FcResultNoMatch, FcResult, FcPatternGetString,
             (const FcPattern* pattern, const char* object, int index, FcChar8** value),
             (pattern, object, index, value))
TAMO_FORWARD(fontconfig, FcResultNoMatch, FcResult, FcPatternGetInteger,
             (const FcPattern* pattern, const char* object, int index, int* value),
             (pattern, object, index, value))
TAMO_FORWARD(fontconfig, FcFalse, FcBool, FcConfigSubstitute,
             (FcConfig * config, FcPattern* pattern, FcMatchKind kind), (config, pattern, kind))
TAMO_FORWARD(fontconfig, void(), void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
TAMO_FORWARD(fontconfig, nullptr, FcPattern*, FcFontMatch,
             (FcConfig * config, FcPattern* pattern, FcResult* result), (config, pattern, result))

// FreeType: no library handle is made without the library.
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Init_FreeType, (FT_Library * library),
             (library))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Done_FreeType, (FT_Library library),
             (library))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_New_Face,
             (FT_Library library, const char* path, FT_Long index, FT_Face* face),
             (library, path, index, face))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Done_Face, (FT_Face face), (face))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Set_Pixel_Sizes,
             (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))
TAMO_FORWARD(freetype, 0, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Load_Glyph,
             (FT_Face face, FT_UInt glyph, FT_Int32 flags), (face, glyph, flags))
TAMO_FORWARD(freetype, kFreeTypeUnavailable, FT_Error, FT_Render_Glyph,
             (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode))

} // extern "C"
