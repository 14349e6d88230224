// The editor object a plug-in holds. The host's editor opcodes reach it
// through the plug-in's dispatch; PanelEditor adds the frame on top.
#pragma once

#include <atomic>
#include <cstdint>

class EffectBase;

class EditorBase {
  public:
    // Attaches itself to the plug-in (which owns it from then on).
    explicit EditorBase(EffectBase* plugin);

    virtual ~EditorBase();                     // slot 0
    virtual int32_t getPanelRect(void** rect); // 1: stores null, answers 0
    virtual int32_t openPanel(void* parent);   // 2: stores the parent, answers 0
    virtual void closePanel();                 // 3
    virtual void idle();                       // 4: applies a pending update
    virtual void applyUpdate();                // 5
    virtual void requestUpdate();              // 6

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
