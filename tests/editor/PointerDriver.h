// Real input for the window tests: runs xdotool, which moves the X server's
// pointer and presses buttons and keys, so the panel receives what a user's
// hand would give it (on Linux directly, under wine through wine's X driver).
// The caller keeps its window loop turning while a script runs.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// One xdotool command of a run, then what must be seen before the next is
// sent (empty: nothing). The effect is read on the run's own thread, so it
// may read only atomics, such as the plug-in's parameters.
struct PointerStep {
    std::string arguments;
    std::function<bool()> effect = {};
};

// Runs xdotool command lines one after the other on a thread of its own,
// each step's effect waited for with a deadline.
class PointerRun {
  public:
    explicit PointerRun(std::vector<PointerStep> steps);
    ~PointerRun();
    bool finished() const { return finished_.load(); }
    // Once finished: empty, or the step that failed and why.
    const std::string& failure() const { return failure_; }

  private:
    void run();

    std::vector<PointerStep> steps_;
    std::atomic<bool> finished_{false};
    std::string failure_;
    std::thread thread_;

    PointerRun(const PointerRun&) = delete;
    PointerRun& operator=(const PointerRun&) = delete;
};

class PointerDriver {
  public:
    ~PointerDriver();
    // Starts `xdotool <arguments>`; false when it cannot be started.
    bool start(const std::string& arguments);
    // True once the last script has ended (or none runs).
    bool finished();
    // Starts `xdotool <arguments>` and waits for it; false when it could
    // not be started or (where its exit status is known) failed.
    static bool runToEnd(const std::string& arguments);

  private:
#if defined(_WIN32)
    void* process_ = nullptr;
#else
    int pid_ = 0;
#endif
};
