/*
 * Loads a plug-in, puts its editor in a host window and keeps both running while audio is rendered
 * in the background. open() must succeed before any stepping, since it creates the plug-in and the
 * window that step() uses. From then on the caller drives everything through step() or runFor()
 * and collects what the plug-in asked for with takeRequests(). The panel can be closed and
 * reopened within one session; panelOpen_ matches each open with one close.
 */
#include "EditSession.h"

#include <chrono>

#include "HostProgram.h"

namespace tamohost {

namespace {
constexpr uint32_t kEditSampleRate = 44100;
constexpr int32_t kEditBlockSize = 512;
// Larger than any panel a host would show; guards the window size.
constexpr int kMaxPanelSide = 4096;
} // namespace

// Pad 11 has index 10, so column 1 and row 1: x = 34 + 48 + 17 = 99 and y = 212 + 70 + 17 = 299.
// The range of pad is left to the caller.
void drumPadCentre(int pad, int* x, int* y) {
    const int index = pad - 1;
    *x = 34 + 48 * (index % 9) + 17;
    *y = 212 + 70 * (index / 9) + 17;
}

EditSession::~EditSession() {
    if (instance_ != nullptr) {
        closePanel();
        // The audio was started with a plain pointer to the instance, so it stops before the
        // plug-in is switched off and destroyed.
        audio_.stop();
        instance_->dispatch(kOpSetActive, 0, 0);
    }
    window_.reset();
    instance_.reset();
}

bool EditSession::open(const HostOptions& options, std::string* error) {
    const std::string path = resolveModulePath(options.modulePath);
    if (!openPlugin(path, kEditSampleRate, kEditBlockSize, &module_, &instance_, error))
        return false;
    if ((instance_->descriptor()->flags & kFlagHasEditor) == 0) {
        *error = "module " + path + " has no editor panel";
        return false;
    }
    void* rectPointer = nullptr;
    instance_->dispatch(kOpEditorRect, 0, 0, &rectPointer);
    const auto* rect = static_cast<const EditorRect*>(rectPointer);
    if (rect == nullptr) {
        *error = "module " + path + " gives no editor size";
        return false;
    }
    width_ = rect->right - rect->left;
    height_ = rect->bottom - rect->top;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxPanelSide || height_ > kMaxPanelSide) {
        *error = "module " + path + " gives an editor size of " + std::to_string(width_) + " x " +
                 std::to_string(height_);
        return false;
    }
    if (!applyProgramOptions(*instance_, options, path, error))
        return false;
    instance_->start(float(kEditSampleRate), kEditBlockSize);

    window_ = openHostWindow("Tamo Drums", width_, height_, error);
    if (window_ == nullptr)
        return false;
    audio_.start(instance_.get(), kEditSampleRate, kEditBlockSize);
    return reopenPanel(error);
}

bool EditSession::reopenPanel(std::string* error) {
    if (panelOpen_)
        return true;
    instance_->dispatch(kOpEditorOpen, 0, 0, window_->parentHandle());
    panelOpen_ = true;
    // The first paint comes with the window's first messages.
    if (!step(0)) {
        *error = "the window was closed";
        // panelOpen_ stays true here, so the destructor still sends the editor its close.
        return false;
    }
    return true;
}

void EditSession::closePanel() {
    if (!panelOpen_)
        return;
    instance_->dispatch(kOpEditorClose);
    panelOpen_ = false;
}

bool EditSession::step(int waitMs) {
    const bool open = window_->processMessages(waitMs);
    if (panelOpen_)
        instance_->dispatch(kOpEditorIdle);
    instance_->dispatch(kOpIdle);
    return open;
}

bool EditSession::runFor(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // With full waits of 15 ms, 400 ms takes about 27 steps; zero or less takes none and returns
    // true.
    while (Clock::now() < end)
        if (!step())
            return false;
    return true;
}

std::vector<hostlib::HostRequest> EditSession::takeRequests() {
    std::vector<hostlib::HostRequest> taken = instance_->requests();
    instance_->clearRequests();
    return taken;
}

} // namespace tamohost
