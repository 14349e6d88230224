// The editor base of a bitmap panel: holds the panel rect the host reads and
// the frame while the panel is open, refreshes the frame from idle calls and
// throttles the idle work that controls run while they track the mouse.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/EditorBase.h"
#include "host/PluginTypes.h"

class PanelFrame;

// Idle work during a drag runs at most this often.
constexpr uint32_t kThrottledIdleMs = 50;

class PanelEditor : public EditorBase {
  public:
    explicit PanelEditor(EffectBase* plugin);
    ~PanelEditor() override; // 0: destroys a frame still open

    int32_t getPanelRect(void** rect) override; // 1: the panel rect record, answers 1
    int32_t openPanel(void* parent) override;   // 2: requests an update, answers 0
    // 3 as EditorBase
    // Handles pending window messages, applies a pending update, then
    // refreshes the frame's changed controls.
    void idle() override; // 4
    // 5, 6 as EditorBase
    virtual void parameterChanged(int32_t index, float value); // 7: requests an update
    virtual void redrawAll();                                  // 8: draws the whole frame now

    // Called by controls while they track the mouse: the editor's idle and the
    // host's idle request, at most once every kThrottledIdleMs.
    void throttledIdle();

    PanelFrame* frame() const { return frame_; }
    const EditorRect& panelRect() const { return panelRect_; }

  protected:
    // Destroys the frame. A host may close the panel from the idle that a
    // tracking control runs, with the press still on the stack: such a frame
    // is abandoned (the drag ends) and destroyed at the next open, idle or
    // the editor's destruction. frame_ is null afterwards either way.
    void destroyFrame();

    EditorRect panelRect_{0, 0, 0, 0};
    PanelFrame* frame_ = nullptr;
    uint32_t lastIdleTime_;

  private:
    // Destroys an abandoned frame once its press is over.
    void destroyAbandonedFrame();

    PanelFrame* abandonedFrame_ = nullptr;
};
