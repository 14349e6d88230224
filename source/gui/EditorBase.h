// The editor object a plug-in holds: the panel library's side of the host
// layer's PluginEditor. The host's editor opcodes reach it through the
// plug-in's dispatch; PanelEditor adds the frame on top.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/PluginEditor.h"

class EffectBase;

class EditorBase : public PluginEditor {
  public:
    // Attaches itself to the plug-in (which owns it from then on). Without a
    // plug-in (null) the editor stands alone: its creator owns it, and it
    // sends no requests to a host.
    explicit EditorBase(EffectBase* plugin);

    ~EditorBase() override;                     // slot 0
    int32_t getPanelRect(void** rect) override; // 1: stores null, answers 0
    int32_t openPanel(void* parent) override;   // 2: stores the parent, answers 0
    void closePanel() override;                 // 3
    void idle() override;                       // 4: applies a pending update
    void applyUpdate() override;                // 5
    void requestUpdate() override;              // 6

    EffectBase* plugin() const { return plugin_; }
    void* parentWindow() const { return parentWindow_; }
    bool updatePending() const { return updatePending_.load() != 0; }

  protected:
    EffectBase* plugin_;
    void* parentWindow_ = nullptr;
    // Set from any thread (parameter changes may arrive on the audio side),
    // taken by idle on the user-interface side.
    std::atomic<int32_t> updatePending_{0};

  private:
    EditorBase(const EditorBase&) = delete;
    EditorBase& operator=(const EditorBase&) = delete;
};
