// Shared pieces of the panel library tests: a pixel backend with a scripted
// mouse and in-memory bitmap resources, a listener that records what it
// hears, and a plug-in whose host callback counts requests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "gui/GuiControl.h"
#include "gui/PanelEditor.h"
#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"
#include "host/ExtendedEffect.h"
#include "support/BmpFiles.h"

struct MouseStep {
    int32_t state;
    int32_t x;
    int32_t y;
};

// Every control polls the cursor, then the state word: the press is step 0,
// each cursor read moves to the next step, and past the end all buttons are up.
class ScriptedBackend : public PixelBackend {
  public:
    void script(std::vector<MouseStep> steps) {
        steps_ = std::move(steps);
        index_ = 0;
    }
    int32_t mouseState() override {
        ++stateReads_;
        return index_ < steps_.size() ? steps_[index_].state : 0;
    }
    ViewPoint cursorPosition(GuiWindow) override {
        if (index_ < steps_.size())
            ++index_;
        if (steps_.empty())
            return ViewPoint(0, 0);
        const MouseStep& at = steps_[index_ < steps_.size() ? index_ : steps_.size() - 1];
        return ViewPoint(at.x, at.y);
    }
    GuiWindow createTextEntry(GuiWindow window, const ViewRect& rect, const char* text,
                              const FontRequest& font, GuiTextEntryClient* client) override {
        entryRect = rect;
        entryFont = font;
        return PixelBackend::createTextEntry(window, rect, text, font, client);
    }
    // Runs `duringPopup` while the list is up, then answers as the base does.
    int32_t runPopupMenu(GuiWindow window, ViewPoint at, const GuiMenuItem* items,
                         int32_t count) override {
        if (duringPopup)
            duringPopup();
        return PixelBackend::runPopupMenu(window, at, items, count);
    }
    // Serves `bytes` as bitmap resource `id`.
    void addResource(int32_t id, std::vector<uint8_t> bytes) { resources_[id] = std::move(bytes); }
    int32_t stateReads() const { return stateReads_; }
    // Where the last text entry was put and the font it was given.
    ViewRect entryRect;
    FontRequest entryFont;
    std::function<void()> duringPopup;

  protected:
    const uint8_t* resourceBytes(int32_t id, size_t* size) override {
        auto found = resources_.find(id);
        if (found == resources_.end())
            return nullptr;
        *size = found->second.size();
        return found->second.data();
    }

  private:
    std::vector<MouseStep> steps_;
    size_t index_ = 0;
    int32_t stateReads_ = 0;
    std::map<int32_t, std::vector<uint8_t>> resources_;
};

using testfiles::makeBmp;

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

struct Heard {
    int32_t tag;
    float value;
};

class RecordingListener : public ValueListener {
  public:
    void valueChanged(DrawSurface*, GuiControl* control) override {
        heard.push_back(Heard{control->tag(), control->getValue()});
    }
    std::vector<float> values() const {
        std::vector<float> out;
        for (const Heard& h : heard)
            out.push_back(h.value);
        return out;
    }
    std::vector<Heard> heard;
};

// Counts the host requests the plug-in sends.
class CountingPlugin : public ExtendedEffect {
  public:
    CountingPlugin() : ExtendedEffect(&CountingPlugin::host, 1, 4) {
        descriptor()->hostData = this;
    }
    void processAdd(float**, float**, int32_t) override {}
    float getParameter(int32_t index) override {
        return index >= 0 && index < 4 ? params[index] : 0;
    }
    void setParameter(int32_t index, float value) override {
        if (index >= 0 && index < 4)
            params[index] = value;
    }
    void getParameterText(int32_t index, char* text) override;
    bool parameterFromText(int32_t index, char* text) override;

    static int32_t host(PluginDescriptor* descriptor, int32_t request, int32_t, int32_t, void*,
                        float);
    std::map<int32_t, int32_t> requests;
    float params[4] = {0.25f, 0.5f, 0.75f, 1.0f};
};

// A frame in a headless window of the scripted backend, installed for the
// test's lifetime, with an editor over a counting plug-in.
class GuiFixture {
  public:
    GuiFixture();
    ~GuiFixture();
    void openFrame(int32_t width = 100, int32_t height = 80);
    // The window procedure's work for a press at `where`, with a script.
    void press(ViewPoint where, std::vector<MouseStep> steps);
    uint32_t windowPixel(int32_t x, int32_t y) const;

    ScriptedBackend backend;
    CountingPlugin* plugin;
    PanelEditor* editor;
    PanelFrame* frame = nullptr;
    int parentWindow = 0;
};
