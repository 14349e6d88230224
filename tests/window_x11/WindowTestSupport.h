// Real X11 windows for the window tests: the backend under test installed
// for the whole program, a top-level window standing in for the host's
// editor window, and helpers that pump events until something happens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/GuiX11Backend.h"
#include "window_scenes/Scenes.h"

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
// One step of real input: an xdotool command, then the effect that shows
// the program has taken it, waited for (up to a deadline) before the next
// step is sent. The effect runs on the input thread, so it may read only
// atomics; with changedX >= 0 the step also waits until the frame's pixel
// (changedX, changedY) on the screen differs from what it was before.
struct InputStep {
    std::string command;
    std::function<bool()> effect = {};
    int32_t changedX = -1;
    int32_t changedY = -1;
};

// Runs the steps on an input thread while this thread handles the frame's
// events (a press is handled only while the button is down), calling
// `observe` between event batches so it can publish state for the effects.
// True when every command ran, every effect came in time and the buttons
// are up again at the end.
bool runInput(PanelFrame* frame, const std::vector<InputStep>& steps,
              const std::function<void()>& observe = {});
// One command with no effect to wait for but the buttons coming up.
bool runInput(PanelFrame* frame, const std::string& command);

// A 0x00RRGGBB colour as the screen's visual keeps it: with fewer than 8
// bits a channel loses its low bits (filled again from the high ones, as
// the backend reads them back). Unchanged on 24-bit screens and deeper.
uint32_t asShownOnScreen(uint32_t rgb);
// True when the screen keeps every colour exactly.
bool screenKeepsEveryColour();

// The pixel backend's own picture of a scene, as 0x00RRGGBB values.
std::vector<uint32_t> renderSceneHeadless(const GuiScene& scene);
