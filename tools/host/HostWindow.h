// The window tamo-host shows a plug-in's editor in: a top-level window of
// the panel's size whose handle the plug-in gets as its parent (the X window
// id on Linux, the HWND on Windows). Everything here runs on the thread that
// created the window, the same thread that calls the editor's idle.
#pragma once

#include <memory>
#include <string>

#include "PngWriter.h"

namespace tamohost {

class HostWindow {
  public:
    virtual ~HostWindow() = default;

    // The parent handle for kOpEditorOpen.
    virtual void* parentHandle() const = 0;
    // Handles the window's pending messages, waiting at most `waitMs` for
    // the first. False once the user has closed the window.
    virtual bool processMessages(int waitMs) = 0;
    // The window's client area as it is on the screen, children included.
    virtual bool capture(RgbImage* image, std::string* error) = 0;
    // Where the client area's top-left corner lies on the screen.
    virtual bool screenOrigin(int* x, int* y) = 0;
    // A left click at client point (x, y) as the window system delivers it
    // to whichever window lies there, without moving the real pointer.
    virtual bool sendClick(int x, int y, std::string* error) = 0;
};

// Null with a message when there is no display or no window could be made.
std::unique_ptr<HostWindow> openHostWindow(const std::string& title, int width, int height,
                                           std::string* error);

} // namespace tamohost
