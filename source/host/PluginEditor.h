// What the host layer needs of an editor: the four editor opcodes and the two
// refresh requests that parameter changes and kit loads send. The panel
// library's EditorBase implements it; the host layer knows nothing else of
// the panel, so it builds and links without the panel library.
//
// Threads: requestUpdate may come from any thread (parameter changes arrive on
// the audio side too) and must only set a flag; everything else runs on the
// host's user-interface side.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

class PluginEditor {
  public:
    virtual ~PluginEditor() = default;             // slot 0
    virtual int32_t getPanelRect(void** rect) = 0; // 1: stores the rect record, answers 1 or 0
    virtual int32_t openPanel(void* parent) = 0;   // 2
    virtual void closePanel() = 0;                 // 3
    virtual void idle() = 0;                       // 4
    virtual void applyUpdate() = 0;                // 5: every control from the plug-in, now
    virtual void requestUpdate() = 0;              // 6: applyUpdate at the next idle
};
