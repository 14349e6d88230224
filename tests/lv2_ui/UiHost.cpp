/*
 * Runs an LV2 UI inside the test process, on the calling thread. open() creates a parent X window,
 * loads the binary and instantiates the UI with this object as its controller, so writes come back
 * through a static callback and queue up until takeWrites(). The UI gets to work only when idled,
 * so input and port events need idleFor() before their effect can be expected in a shot. Port
 * events, idling and input need a successful open(), and close() undoes it, apart from the binary
 * and the X connection.
 */
#include "UiHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>

#include "editor/PointerDriver.h"

// Returns 0 for a payload that is not exactly float-sized, so a caller who must tell that from a
// real 0 has to check format and size too.
float UiWrite::value() const {
    float v = 0.0f;
    if (bytes.size() == sizeof v)
        std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

// Both feature structs carry this object's address, so the host has to stay at one place in memory
// while a UI uses them.
UiHost::UiHost() {
    map_.handle = this;
    map_.map = mapUri;
    resize_.handle = this;
    resize_.ui_resize = resize;
}

UiHost::~UiHost() {
    close();
}

LV2_URID UiHost::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UiHost*>(handle)->map(uri);
}

// Numbers are handed out from 1 in order of first request, since 0 is not a valid URID. A repeated
// URI gets its earlier number, and numbers survive close().
LV2_URID UiHost::map(const char* uri) {
    auto found = urids_.find(uri);
    if (found != urids_.end())
        return found->second;
    uris_.push_back(uri);
    const auto urid = static_cast<LV2_URID>(uris_.size());
    urids_[uri] = urid;
    return urid;
}

// Undoes the offset of one: URID 1 is uris_[0]. Unknown numbers give an empty string. The pointer
// may dangle after the next new URI is mapped, as the vector can then move its strings.
const char* UiHost::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : "";
}

void UiHost::write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                   const void* buffer) {
    UiWrite w;
    w.port = port;
    w.format = format;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Copied at once, because the UI's buffer need not outlive the call.
    w.bytes.assign(bytes, bytes + size);
    static_cast<UiHost*>(const_cast<void*>(controller))->writes_.push_back(w);
}

int UiHost::resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* host = static_cast<UiHost*>(handle);
    // The size is only recorded; the parent window keeps its own 640 by 420.
    host->resizedWidth_ = width;
    host->resizedHeight_ = height;
    return 0;
}

namespace {
// One connection for the whole test program: an X server that loses its last
// client resets itself, and a connection opened during the reset fails.
Display* sharedDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}
} // namespace

// Expects a fresh or closed host. A failed step returns at once and leaves what was already made,
// such as the parent window, for close() or the destructor to release.
bool UiHost::open(const std::string& binary, const char* uri, const char* pluginUri,
                  std::string* message, const std::vector<std::string>& withheld) {
    display_ = sharedDisplay();
    if (display_ == nullptr) {
        *message = "no X display";
        return false;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    parent_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 640, 420, 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(display_, parent_);
    // The UI may use its own X connection, so the server must have created the parent before its
    // ID is passed on.
    XSync(display_, False);

    library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        *message = std::string("cannot load the UI: ") + dlerror();
        return false;
    }
    using DescriptorFunction = const LV2UI_Descriptor* (*)(uint32_t);
    auto entry = reinterpret_cast<DescriptorFunction>(dlsym(library_, "lv2ui_descriptor"));
    // Descriptors are asked for by rising index until the URI matches or a null marks the end of
    // the list.
    for (uint32_t i = 0; entry != nullptr && descriptor_ == nullptr; ++i) {
        const LV2UI_Descriptor* d = entry(i);
        if (d == nullptr)
            break;
        if (std::strcmp(d->URI, uri) == 0)
            descriptor_ = d;
    }
    if (descriptor_ == nullptr) {
        *message = "the binary has no UI " + std::string(uri);
        return false;
    }

    const LV2_Feature mapFeature = {LV2_URID__map, &map_};
    // The window ID itself is stored in the data pointer; it is not the address of a variable.
    const LV2_Feature parentFeature = {LV2_UI__parent,
                                       reinterpret_cast<void*>(static_cast<uintptr_t>(parent_))};
    const LV2_Feature resizeFeature = {LV2_UI__resize, &resize_};
    const LV2_Feature idleFeature = {LV2_UI__idleInterface, nullptr};
    std::vector<const LV2_Feature*> features;
    for (const LV2_Feature* f : {&mapFeature, &parentFeature, &resizeFeature, &idleFeature})
        if (std::find(withheld.begin(), withheld.end(), f->URI) == withheld.end())
            features.push_back(f);
    // The feature array must end in a null pointer, which is how the UI finds its length.
    features.push_back(nullptr);
    LV2UI_Widget widget = nullptr;
    handle_ =
        descriptor_->instantiate(descriptor_, pluginUri, "", write, this, &widget, features.data());
    if (handle_ == nullptr) {
        *message = "instantiate failed";
        return false;
    }
    widget_ = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(widget));
    if (descriptor_->extension_data != nullptr)
        idle_ = static_cast<const LV2UI_Idle_Interface*>(
            descriptor_->extension_data(LV2_UI__idleInterface));
    if (idle_ == nullptr) {
        *message = "no idle interface";
        return false;
    }
    Window child = 0;
    int x = 0;
    int y = 0;
    // Finds where the parent's top left corner lies on the root window. Pointer input uses root
    // coordinates, and this offset is taken just once, so the window must not move afterwards.
    XTranslateCoordinates(display_, parent_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    originX_ = x;
    originY_ = y;
    return true;
}

void UiHost::close() {
    // The UI is cleaned up while its parent window still exists. The null checks and resets make a
    // second close(), or one after a failed open(), harmless.
    if (handle_ != nullptr)
        descriptor_->cleanup(handle_);
    handle_ = nullptr;
    descriptor_ = nullptr;
    idle_ = nullptr;
    // The UI binary stays loaded: its X connection and fonts are kept for
    // the process, as a host that reopens the panel would find them.
    library_ = nullptr;
    if (display_ != nullptr && parent_ != 0) {
        XDestroyWindow(display_, parent_);
        XSync(display_, False);
    }
    parent_ = 0;
    // Only the pointer is dropped: the connection is shared with other hosts in the process.
    display_ = nullptr;
}

std::vector<UiWrite> UiHost::takeWrites() {
    std::vector<UiWrite> taken;
    taken.swap(writes_);
    return taken;
}

void UiHost::portValue(uint32_t port, float value) {
    // Format 0 is LV2's marker for a plain float.
    descriptor_->port_event(handle_, port, sizeof value, 0, &value);
}

void UiHost::portAtom(uint32_t port, const void* atom) {
    const auto* header = static_cast<const LV2_Atom*>(atom);
    // The event size counts the atom header as well as the body that header->size gives.
    descriptor_->port_event(handle_, port, static_cast<uint32_t>(sizeof(LV2_Atom)) + header->size,
                            map(LV2_ATOM__eventTransfer), atom);
}

void UiHost::idleFor(int32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Idles at least once, even for 0 ms.
    do {
        idle_->idle(handle_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

std::string UiHost::at(int32_t x, int32_t y) const {
    return std::to_string(originX_ + x) + " " + std::to_string(originY_ + y);
}

bool UiHost::input(const std::string& script) {
    PointerDriver driver;
    if (!driver.start(script))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The UI is idled while the script runs, so it can follow a drag step by step. Ten seconds
    // bound the wait if the driver never ends.
    while (!driver.finished() && std::chrono::steady_clock::now() < deadline)
        idleFor(5);
    // The last events reach the panel and its idle redraws.
    idleFor(100);
    return driver.finished();
}

// The modifier goes down before the button and up after it, with pauses so the panel can see each
// state.
bool UiHost::click(int32_t x, int32_t y, const std::string& modifier) {
    std::string script = "mousemove " + at(x, y) + " sleep 0.05 ";
    if (!modifier.empty())
        script += "keydown " + modifier + " sleep 0.05 ";
    script += "mousedown 1 sleep 0.08 mouseup 1";
    if (!modifier.empty())
        script += " sleep 0.05 keyup " + modifier;
    return input(script);
}

// Moves in two steps with the button held. From y = 39 with dy = -9, the halfway point is 35, as
// -9 / 2 truncates to -4, and the end is 30.
bool UiHost::drag(int32_t x, int32_t y, int32_t dy) {
    return input("mousemove " + at(x, y) + " sleep 0.05 mousedown 1 sleep 0.1 mousemove " +
                 at(x, y + dy / 2) + " sleep 0.1 mousemove " + at(x, y + dy) +
                 " sleep 0.15 mouseup 1");
}

// Captures the UI's own window, not the larger parent, so pixel positions match the panel
// coordinates used for input when the UI sits at the parent's origin.
PanelShot UiHost::shot() {
    return captureWindow(display_, widget_);
}
