// A top-level window standing in for the host's editor window, with the
// message pump a host would run. The panel's frame window is created inside
// it by PanelFrame.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class TestHostWindow {
  public:
    TestHostWindow(int32_t width, int32_t height);
    ~TestHostWindow();
    HWND handle() const { return window_; }

    // Dispatches every message waiting for this thread.
    static void pump();
    // Pumps until `done` or the time runs out; false on time-out.
    static bool pumpUntil(const std::function<bool()>& done, int32_t timeoutMs = 5000);
    // Paints what is invalid in the window and its children, then pumps.
    void paintNow();

  private:
    HWND window_ = nullptr;

    TestHostWindow(const TestHostWindow&) = delete;
    TestHostWindow& operator=(const TestHostWindow&) = delete;
};

// The client area of a window as 0x00RRGGBB pixels, top row first; empty when
// the backend could not read it.
std::vector<uint32_t> captureClient(HWND window, int32_t width, int32_t height);
