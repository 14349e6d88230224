// The drum panel: 575 x 380 pixels with, per pad, a volume and a tune fader,
// a pad button that plays the pad, a light and a label with the name of the
// pad's sample; master volume and velocity knobs; for the selected pad a
// panorama knob and an output display with up and down arrows; and the logo,
// which switches the echo of pad clicks to the host on and off.
//
// Created with the plug-in and living as long as it. The bitmaps are loaded
// at construction and kept; the frame and its controls exist only while the
// host has the panel open, so the control pointers below are null while it
// is closed. The selected pad survives closing and re-opening.
//
// The panel knows its instrument only as a PanelModel: every value it shows
// and every change it makes goes through that interface.
//
// Threads: everything runs on the host's user-interface side, except that
// requestUpdate (a parameter change) and markLabelsForRefresh (a kit load)
// may come from elsewhere; both only set flags that the next idle reads.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/DrumEditorLayout.h"
#include "gui/GuiTypes.h"
#include "gui/PanelEditor.h"
#include "gui/ValueListener.h"

class EffectBase;
class GuiControl;
class OutputDisplay;
class PanelBitmap;
class PanelModel;
class TextField;
struct LayoutEntry;

// The panel's bitmap resources.
enum PanelBitmapId : int32_t {
    kBitmapPanel = 128,
    kBitmapVolumeHandle = 129,
    kBitmapKnobHandle = 130,
    kBitmapPadLight = 131,
    kBitmapDigits = 132,
    kBitmapArrowUp = 133,
    kBitmapArrowDown = 134,
    kBitmapPadButton = 136,
    kBitmapTuneHandle = 137,
    kBitmapStereo = 138,
    kBitmapLogo = 139,
};
constexpr int32_t kPanelBitmapCount = 11;

// Light values: states off, red, orange and green of the four-step light.
constexpr float kLightOff = 0.0f;
constexpr float kLightSounding = 0.34f;
constexpr float kLightSelected = 0.67f;
constexpr float kLightSelectedSounding = 1.0f;

// What a fader or knob returns to on an Alt-click.
constexpr float kVolumeFaderDefault = 0.75f;
constexpr float kTuneFaderDefault = 0.5f;

// Label text for a pad without a playable zone.
constexpr const char* kNoZoneLabel = "XXX";
constexpr RgbColor kLabelColor(175, 255, 240);
constexpr int32_t kGroupColorCount = 8;
// Label colours of voice groups 1..8; group 9 takes the first again.
extern const RgbColor kGroupColors[kGroupColorCount];

// The label colour of a zone in voice group `group` (0: no group).
RgbColor labelColorForGroup(int32_t group);
// The light value for a pad from whether it is selected and sounding.
float padLightValue(bool selected, bool sounding);
// The selected pad's output after an arrow press, from its current value.
float outputStepUp(float current);
float outputStepDown(float current);

class DrumEditor : public PanelEditor, public ValueListener {
  public:
    // Shows `model`, which must outlive the editor. With a plug-in the editor
    // attaches itself to it (see EditorBase); `plugin` may be null.
    DrumEditor(PanelModel* model, EffectBase* plugin);
    ~DrumEditor() override; // 0: closes the panel, releases the bitmaps

    // The panel bitmap's size (decoding the bitmaps on the first call).
    int32_t getPanelRect(void** rect) override; // 1
    // Builds the frame and every control from the layout; 1, or 0 when the
    // frame or a bitmap could not be made (the panel then stays closed).
    int32_t openPanel(void* parent) override; // 2
    void closePanel() override;               // 3: destroys the frame and its controls
    // The PanelEditor idle, then the pad lights that changed.
    void idle() override;        // 4
    void applyUpdate() override; // 5: every control from the model
    // 6 to 8 as PanelEditor
    // Lights, the selected pad's panorama and output, and the labels.
    virtual void refreshPads(); // 9

    // The controls report here (user-interface thread).
    void valueChanged(DrawSurface* surface, GuiControl* control) override;

    // A kit was loaded: rewrite every label at the next refreshPads, so that
    // a changed group colour shows even where the name stayed.
    void markLabelsForRefresh() { labelsNeedRefresh_.store(true); }

    int32_t selectedPad() const { return selectedPad_; }
    bool labelsNeedRefresh() const { return labelsNeedRefresh_.load(); }
    // Null while the panel is closed.
    GuiControl* parameterControl(int32_t tag) const;
    GuiControl* padLight(int32_t pad) const;
    TextField* padLabel(int32_t pad) const;
    GuiControl* panoramaKnob() const { return panoramaKnob_; }
    OutputDisplay* outputDisplay() const { return outputDisplay_; }
    // Null until a host asked for the panel's size or opened it.
    PanelBitmap* bitmap(int32_t id) const;

  private:
    // Decodes the bitmaps and sizes the panel from them, once.
    void loadBitmaps();
    GuiControl* buildControl(const LayoutEntry& entry);
    void rememberControl(int32_t tag, GuiControl* control);
    void forgetControls();
    void refreshLabel(int32_t pad);

    PanelModel* model_;
    GuiControl* parameterControls_[kParameterControlCount] = {};
    GuiControl* padLights_[kPadCount] = {};
    TextField* padLabels_[kPadCount] = {};
    GuiControl* panoramaKnob_ = nullptr;
    OutputDisplay* outputDisplay_ = nullptr;
    GuiControl* logo_ = nullptr;
    PanelBitmap* bitmaps_[kPanelBitmapCount] = {};
    bool bitmapsLoaded_ = false;
    int32_t selectedPad_ = 0;
    std::atomic<bool> labelsNeedRefresh_{true};
};
