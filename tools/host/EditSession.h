// A plug-in with its editor panel open in a window of our own: the module
// loaded, the stream started, audio rendered in the background, and a loop
// step that handles the window's messages and gives the editor its idle.
// Used by the edit and snapshot commands and by the real-window tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BackgroundAudio.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "ModuleHost.h"

namespace tamohost {

// How often the editor gets its idle: hosts call it every 10 to 20 ms.
constexpr int kEditorIdleMs = 15;

class EditSession {
  public:
    EditSession() = default;
    // Closes the panel, stops the audio, then closes the window and the plug-in.
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // Uses the module path and program of the options. False with a message.
    bool open(const HostOptions& options, std::string* error);
    // The window's messages (waiting at most waitMs), then the editor's and
    // the plug-in's idle. False once the window was closed.
    bool step(int waitMs = kEditorIdleMs);
    // Steps for about `milliseconds`; false when the window was closed.
    bool runFor(int milliseconds);
    void closePanel();
    bool reopenPanel(std::string* error);

    // The requests the plug-in sent since the last call.
    std::vector<hostlib::HostRequest> takeRequests();

    hostlib::PluginInstance& plugin() { return *instance_; }
    HostWindow& window() { return *window_; }
    BackgroundAudio& audio() { return audio_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool panelOpen() const { return panelOpen_; }

  private:
    hostlib::LoadedModule module_;
    std::unique_ptr<hostlib::PluginInstance> instance_;
    std::unique_ptr<HostWindow> window_;
    BackgroundAudio audio_;
    int width_ = 0;
    int height_ = 0;
    bool panelOpen_ = false;
};

// The centre of pad `pad` (1..18) on our drum panel, in client pixels:
// two rows of nine pads of 35 pixels, 48 apart, the first at (34, 212), the
// second row 70 lower.
void drumPadCentre(int pad, int* x, int* y);

} // namespace tamohost
