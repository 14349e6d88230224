// The drum panel under test: a pixel backend with a scripted mouse that
// serves the panel's real bitmaps (plus any a test adds), and a plug-in with
// a small kit written into a scratch folder, its editor open in a headless
// window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/DrumEditor.h"
#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"
#include "instrument/DrumPlugin.h"
#include "support/AudioFileImages.h"
#include "support/BmpFiles.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

struct MouseStep {
    int32_t state;
    int32_t x;
    int32_t y;
};

// Controls read the state word at the press (step 0); every cursor read moves
// to the next step; past the end all buttons are up.
class ScriptedPanelBackend : public PixelBackend {
  public:
    void script(std::vector<MouseStep> steps) {
        steps_ = std::move(steps);
        index_ = 0;
        cursorReads_ = 0;
    }
    // Runs `action` (once) at the `read`th cursor read of the next script:
    // what a host may do from the idle a tracking control runs.
    void atCursorRead(size_t read, std::function<void()> action) {
        actionAt_ = read;
        action_ = std::move(action);
    }
    size_t cursorReads() const { return cursorReads_; }
    int32_t mouseState() override { return index_ < steps_.size() ? steps_[index_].state : 0; }
    ViewPoint cursorPosition(GuiWindow) override {
        if (index_ < steps_.size())
            ++index_;
        ++cursorReads_;
        if (action_ && cursorReads_ == actionAt_) {
            std::function<void()> action = std::move(action_);
            action_ = nullptr;
            action();
        }
        if (steps_.empty())
            return ViewPoint(0, 0);
        const MouseStep& at = steps_[index_ < steps_.size() ? index_ : steps_.size() - 1];
        return ViewPoint(at.x, at.y);
    }
    // Serves `bytes` as resource `id` instead of the embedded bitmap.
    void addResource(int32_t id, std::vector<uint8_t> bytes) { resources_[id] = std::move(bytes); }

  protected:
    const uint8_t* resourceBytes(int32_t id, size_t* size) override {
        auto found = resources_.find(id);
        if (found == resources_.end())
            return PixelBackend::resourceBytes(id, size);
        *size = found->second.size();
        return found->second.data();
    }

  private:
    std::vector<MouseStep> steps_;
    size_t index_ = 0;
    size_t cursorReads_ = 0;
    size_t actionAt_ = 0;
    std::function<void()> action_;
    std::map<int32_t, std::vector<uint8_t>> resources_;
};

using testfiles::makeBmp;

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

// One zone of the test kit: pad (0-based), name and voice group.
struct KitZone {
    int32_t pad;
    std::string name;
    int32_t group;
};

class EditorFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the map of the start-up kit; each zone gets its own key 36 + pad.
    void writeKit(const std::vector<KitZone>& zones);
    // The host's start: the kit's samples load and the event gate opens.
    void startPlugin();
    void openPanel();
    // A press at `where` as the window procedure delivers it, with a script
    // for the tracking loop that follows.
    void press(ViewPoint where, std::vector<MouseStep> steps);
    // A click held for `passes` passes of the tracking loop.
    void click(ViewPoint where, int passes = 1);
    // The first control of the frame with this tag.
    GuiControl* control(int32_t tag) const;
    ViewPoint centreOf(int32_t tag) const;
    // One block of audio; true when any bus is not silent.
    bool renderHasSound(int32_t frames = 512);

    ScriptedPanelBackend backend;
    testfiles::ScratchFolder folder{"editor"};
    DrumPlugin* plugin = nullptr;
    DrumEditor* editor = nullptr;
    int parentWindow = 0;
    uint32_t clock = 5000;
};
