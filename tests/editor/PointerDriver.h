// Real input for the window tests: runs xdotool, which moves the X server's
// pointer and presses buttons and keys, so the panel receives what a user's
// hand would give it (on Linux directly, under wine through wine's X driver).
// The caller keeps its window loop turning while a script runs.
#pragma once

#include <string>

class PointerDriver {
  public:
    ~PointerDriver();
    // Starts `xdotool <arguments>`; false when it cannot be started.
    bool start(const std::string& arguments);
    // True once the last script has ended (or none runs).
    bool finished();

  private:
#if defined(_WIN32)
    void* process_ = nullptr;
#else
    int pid_ = 0;
#endif
};
