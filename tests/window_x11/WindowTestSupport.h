// Real X11 windows for the window tests: the backend under test installed
// for the whole program, a top-level window standing in for the host's
// editor window, and helpers that pump events until something happens.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "window_scenes/Scenes.h"
#include "platform/posix/GuiX11Backend.h"

class PanelFrame;

// The backend every window test draws through (installed on first use).
GuiX11Backend& windowBackend();

// A mapped top-level window of the given size at the screen's top-left.
class HostWindow {
  public:
    HostWindow(int32_t width, int32_t height);
    ~HostWindow();
    bool isOpen() const { return window_ != 0; }
    // What the frame takes as its parent window.
    void* parentHandle() const;
    unsigned long id() const { return window_; }
    // Destroys the window now, with whatever children it has.
    void destroy();

  private:
    unsigned long window_ = 0;
};

// Handles the frame's events until `done` or the time runs out.
bool pumpUntil(PanelFrame* frame, const std::function<bool()>& done, int32_t timeoutMs = 3000);
// Waits until the frame's first paint has been done.
bool waitForFirstPaint(PanelFrame* frame);
// An xdotool command line run on a thread of its own while the test keeps
// handling events (a press is handled only while the button is down).
class XdotoolRun {
  public:
    explicit XdotoolRun(const std::string& arguments);
    ~XdotoolRun();
    bool finished() const { return finished_.load(); }
    bool succeeded() const { return succeeded_.load(); }

  private:
    std::atomic<bool> finished_{false};
    std::atomic<bool> succeeded_{false};
    std::thread thread_;
};

// Runs the command and handles the frame's events until it has ended and
// the pointer's buttons are up again.
bool runInput(PanelFrame* frame, const std::string& arguments);

// A 0x00RRGGBB colour as the screen's visual keeps it: with fewer than 8
// bits a channel loses its low bits (filled again from the high ones, as
// the backend reads them back). Unchanged on 24-bit screens and deeper.
uint32_t asShownOnScreen(uint32_t rgb);
// True when the screen keeps every colour exactly.
bool screenKeepsEveryColour();

// The pixel backend's own picture of a scene, as 0x00RRGGBB values.
std::vector<uint32_t> renderSceneHeadless(const GuiScene& scene);
