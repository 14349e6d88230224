/*
 * Builds the drum instrument's panel from a layout table and keeps it in step with the model.
 * Opening loads the bitmaps, makes the frame, builds one control per layout entry and files the
 * pointers needed later by tag. Values then run both ways: valueChanged sends a user's change to
 * the model, while applyUpdate, refreshPads and idle read the model back into the controls. The
 * selected pad is the shared state, since a single panorama knob and a single output display serve
 * whichever pad was pressed last. Control pointers are borrowed from the frame and cleared before
 * it goes; the bitmaps stay loaded until the editor is destroyed.
 */
#include "editor/DrumEditor.h"

#include <cstring>
#include <new>

#include "editor/OutputDisplay.h"
#include "editor/PanelModel.h"
#include "gui/DrawSurface.h"
#include "gui/MomentaryButton.h"
#include "gui/OverlayStepSwitch.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelFrame.h"
#include "gui/RotaryKnob.h"
#include "gui/TextField.h"
#include "gui/ToggleButton.h"
#include "gui/VerticalFader.h"

const RgbColor kGroupColors[kGroupColorCount] = {
    RgbColor(255, 255, 128), RgbColor(255, 255, 255), RgbColor(128, 255, 128),
    RgbColor(64, 255, 255),  RgbColor(255, 128, 128), RgbColor(200, 128, 255),
    RgbColor(255, 64, 255),  RgbColor(255, 128, 64),
};

namespace {

// Loaded at construction, in this order.
constexpr int32_t kBitmapIds[kPanelBitmapCount] = {
    kBitmapPanel,     kBitmapKnobHandle, kBitmapVolumeHandle, kBitmapTuneHandle,
    kBitmapPadButton, kBitmapPadLight,   kBitmapDigits,       kBitmapArrowUp,
    kBitmapArrowDown, kBitmapStereo,     kBitmapLogo,
};

// The panel's size when its background cannot be had, so that the host
// still gets a sensible window.
constexpr int32_t kPanelWidth = 575;
constexpr int32_t kPanelHeight = 380;

// Control geometry around a layout entry's (x, y).
constexpr int32_t kFaderLength = 61;
constexpr int32_t kFaderHandleWidth = 8; // when the handle bitmap is missing
constexpr int32_t kFaderHandleHeight = 16;
// A knob's layout entry is its centre, so its view reaches 11 pixels to each side; the other kinds
// take (x, y) as their top left corner.
constexpr int32_t kKnobRadius = 11;
constexpr int32_t kPadSize = 35;
constexpr int32_t kPadStateHeight = 36;
constexpr int32_t kArrowWidth = 12;
constexpr int32_t kArrowHeight = 13;
constexpr int32_t kArrowStateHeight = 14;
constexpr int32_t kLightWidth = 13;
constexpr int32_t kLightHeight = 11;
constexpr int32_t kLightSteps = 4;
constexpr int32_t kLightExtra = 4; // stored by the switch, never read
constexpr int32_t kLogoWidth = 210;
constexpr int32_t kLogoHeight = 35;
constexpr int32_t kLabelWidth = 42;
constexpr int32_t kLabelHeight = 9;
constexpr int32_t kLabelFont = 5; // the small label face, 9 pixels

// The output display: indices 0..5, two digits of 10 x 20 pixels, 13 apart.
constexpr int32_t kHighestOutputIndex = 5;
constexpr int32_t kOutputDigits = 2;
constexpr int32_t kOutputDigitPitch = 13;
constexpr int32_t kOutputDigitWidth = 10;
constexpr int32_t kOutputDigitHeight = 20;

// Output values step by 0.2, except that 0.2 (the second output alone) is
// skipped: 0.0 is the stereo pair of outputs 1 and 2.
constexpr float kOutputStep = 0.2f;
constexpr float kFirstSingleOutput = kOutputStep + kOutputStep; // 0.4

bool sameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

// Groups count from 1; 0 or less means no group and gets the plain label colour. Higher numbers
// wrap around the table: with eight colours, group 8 takes index 7 and group 9 takes index 0
// again.
RgbColor labelColorForGroup(int32_t group) {
    if (group <= 0)
        return kLabelColor;
    return kGroupColors[(group - 1) % kGroupColorCount];
}

// idle and refreshPads both take the light's value from here, so an idle pass right after a
// refresh finds nothing to change unless a pad has started or stopped sounding.
float padLightValue(bool selected, bool sounding) {
    if (selected)
        return sounding ? kLightSelectedSounding : kLightSelected;
    return sounding ? kLightSounding : kLightOff;
}

// Climbs 0.0, 0.4, 0.6, 0.8, 1.0 and stays there, as 1.2 is cut to 1.0. The exact comparison with
// 0.0 holds because outputStepDown returns a literal 0.0 at the bottom, not the remainder of a
// subtraction.
float outputStepUp(float current) {
    float next = current == 0.0f ? kFirstSingleOutput : current + kOutputStep;
    if (next > 1.0f)
        next = 1.0f;
    return next;
}

// The way back: 1.0, 0.8, 0.6, 0.4, then 0.0, because 0.4 - 0.2 falls below the first single
// output. The same test keeps 0.0 at 0.0 instead of letting it go negative.
float outputStepDown(float current) {
    float next = current - kOutputStep;
    if (next < kFirstSingleOutput)
        next = 0.0f;
    return next;
}

// The model is borrowed: the destructor does not delete it. It is used without a null test, so it
// must be valid whenever the panel is updated.
DrumEditor::DrumEditor(PanelModel* model, EffectBase* plugin)
    : PanelEditor(plugin), model_(model) {}

// Every instance of the plug-in has an editor, most never show it: the
// bitmaps are decoded when a host first asks for the panel's size or opens it.
void DrumEditor::loadBitmaps() {
    if (bitmapsLoaded_)
        return;
    // Set before loading, so there is one attempt per editor. A bitmap that could not be allocated
    // stays null, and openPanel keeps answering 0 because of it.
    bitmapsLoaded_ = true;
    for (int32_t i = 0; i < kPanelBitmapCount; ++i)
        bitmaps_[i] = new (std::nothrow) PanelBitmap(kBitmapIds[i]);
    const PanelBitmap* panel = bitmap(kBitmapPanel);
    // The bitmap object can exist without a usable picture, so its size is tested as well as the
    // pointer.
    const bool sized = panel != nullptr && panel->width() > 0 && panel->height() > 0;
    panelRect_.top = 0;
    panelRect_.left = 0;
    panelRect_.bottom = static_cast<int16_t>(sized ? panel->height() : kPanelHeight);
    panelRect_.right = static_cast<int16_t>(sized ? panel->width() : kPanelWidth);
}

// loadBitmaps sets panelRect_, so it has to run before the base class answers; a host may ask for
// the size before it opens the panel.
int32_t DrumEditor::getPanelRect(void** rect) {
    loadBitmaps();
    return PanelEditor::getPanelRect(rect);
}

// The controls were built with pointers to these bitmaps, so the panel is closed before the
// bitmaps are released.
DrumEditor::~DrumEditor() {
    closePanel();
    for (PanelBitmap*& b : bitmaps_)
        releaseBitmap(b);
}

// kBitmapIds and bitmaps_ run in parallel, one index for both. Null means either an unknown id or
// a bitmap that could not be allocated.
PanelBitmap* DrumEditor::bitmap(int32_t id) const {
    for (int32_t i = 0; i < kPanelBitmapCount; ++i)
        if (kBitmapIds[i] == id)
            return bitmaps_[i];
    return nullptr;
}

// Null for a tag out of range, but also while the panel is closed or when the control could not be
// built, so callers must test the result.
GuiControl* DrumEditor::parameterControl(int32_t tag) const {
    return tag >= 0 && tag < kParameterControlCount ? parameterControls_[tag] : nullptr;
}

GuiControl* DrumEditor::padLight(int32_t pad) const {
    return pad >= 0 && pad < kPadCount ? padLights_[pad] : nullptr;
}

TextField* DrumEditor::padLabel(int32_t pad) const {
    return pad >= 0 && pad < kPadCount ? padLabels_[pad] : nullptr;
}

int32_t DrumEditor::openPanel(void* parent) {
    // A host that opens twice without closing gets one fresh panel.
    closePanel();
    PanelEditor::openPanel(parent);
    loadBitmaps();
    // Nothing is built unless every bitmap object exists; buildControl relies on this when it
    // reads the volume handle's size without a null test.
    for (PanelBitmap* b : bitmaps_)
        if (b == nullptr)
            return 0;

    PanelBitmap* panel = bitmap(kBitmapPanel);
    const ViewRect rect(0, 0, panelRect_.right, panelRect_.bottom);
    frame_ = new (std::nothrow) PanelFrame(rect, parent, this);
    if (frame_ == nullptr)
        return 0;
    frame_->setBackground(panel);

    for (const LayoutEntry* entry = drumEditorLayout(); entry->tag != kLayoutEnd; ++entry) {
        GuiControl* control = buildControl(*entry);
        if (control == nullptr)
            continue;
        // An answer of 0 means the frame did not take the control, so it is still ours to delete.
        // It must not be remembered either, or later updates would write to freed memory.
        if (frame_->addView(control) == 0) {
            delete control;
            continue;
        }
        rememberControl(entry->tag, control);
    }
    // The controls were built without the model's values; they get them here, once all of them are
    // remembered.
    applyUpdate();
    return 1;
}

// Answers a control that belongs to the caller until the frame takes it, or null for an unknown
// kind or a failed allocation. openPanel skips a null and carries on, so a panel can be open with
// controls missing; that is why the update methods test each pointer.
GuiControl* DrumEditor::buildControl(const LayoutEntry& entry) {
    const int32_t x = entry.x;
    const int32_t y = entry.y;
    const int32_t tag = entry.tag;
    PanelBitmap* panel = bitmap(kBitmapPanel);
    switch (entry.kind) {
    case kindFader: {
        // The volume handle's size fixes the geometry of both fader kinds.
        const PanelBitmap* sizer = bitmap(kBitmapVolumeHandle);
        const int32_t handleWidth = sizer->width() > 0 ? sizer->width() : kFaderHandleWidth;
        const int32_t handleHeight = sizer->height() > 0 ? sizer->height() : kFaderHandleHeight;
        // Fader tags are parameter indices, and those below kParamPadTune are volumes; the rest
        // are tunings, with another handle and default.
        const bool volume = tag < kParamPadTune;
        // The handle's travel is the fader's length less the handle's height. With a handle 16
        // pixels high at y = 100 it runs from 100 to 145, so the handle's lower edge stops at 161,
        // the bottom of the view.
        auto* fader = new (std::nothrow)
            VerticalFader(ViewRect(x, y, x + handleWidth, y + kFaderLength), this, tag, y,
                          y + kFaderLength - handleHeight,
                          bitmap(volume ? kBitmapVolumeHandle : kBitmapTuneHandle), panel,
                          ViewPoint(x, y), kFaderMouseBottomZero);
        if (fader != nullptr) {
            fader->setDefaultValue(volume ? kVolumeFaderDefault : kTuneFaderDefault);
            fader->setTransparentHandle(false);
        }
        return fader;
    }
    case kindKnob:
        return new (std::nothrow) RotaryKnob(
            ViewRect(x - kKnobRadius, y - kKnobRadius, x + kKnobRadius, y + kKnobRadius), this, tag,
            panel, bitmap(kBitmapKnobHandle), ViewPoint(x - kKnobRadius, y - kKnobRadius));
    case kindPad:
        return new (std::nothrow)
            MomentaryButton(ViewRect(x, y, x + kPadSize, y + kPadSize), this, tag, kPadStateHeight,
                            bitmap(kBitmapPadButton), ViewPoint(0, 0));
    case kindOutputDisplay:
        return new (std::nothrow)
            OutputDisplay(ViewRect(x, y, x + kOutputDigitWidth, y + kOutputDigitHeight), this, tag,
                          kHighestOutputIndex, kOutputDigits, kOutputDigitPitch, kOutputDigitWidth,
                          kOutputDigitHeight, bitmap(kBitmapDigits), bitmap(kBitmapStereo));
    case kindArrowUp:
    case kindArrowDown:
        return new (std::nothrow) MomentaryButton(
            ViewRect(x, y, x + kArrowWidth, y + kArrowHeight), this, tag, kArrowStateHeight,
            bitmap(entry.kind == kindArrowUp ? kBitmapArrowUp : kBitmapArrowDown), ViewPoint(0, 0));
    case kindPadLight: {
        auto* light = new (std::nothrow) OverlayStepSwitch(
            ViewRect(x, y, x + kLightWidth, y + kLightHeight), this, tag, kLightExtra, kLightHeight,
            kLightSteps, bitmap(kBitmapPadLight), ViewPoint(0, 0), panel);
        // The light only shows state: idle and refreshPads set it, and clicks are not for it.
        if (light != nullptr)
            light->setAcceptsMouse(false);
        return light;
    }
    case kindLogo: {
        // Its value comes from the model with the other controls'.
        return new (std::nothrow) ToggleButton(ViewRect(x, y, x + kLogoWidth, y + kLogoHeight),
                                               this, tag, bitmap(kBitmapLogo));
    }
    case kindPadLabel: {
        // Starts without text; refreshLabel fills in the zone name and the group's colour.
        auto* label = new (std::nothrow) TextField(
            ViewRect(x, y, x + kLabelWidth, y + kLabelHeight), this, tag, nullptr, panel, 0);
        if (label != nullptr) {
            label->setDisplayFont(kLabelFont);
            label->setAcceptsMouse(false);
            label->setDisplayTextColor(kLabelColor);
            const ViewPoint offset(x, y);
            label->setDisplayBackgroundOffset(&offset);
        }
        return label;
    }
    default:
        return nullptr;
    }
}

// Keeps only the controls that are written to later. Pad buttons and arrows have no branch, as
// they only report presses. The casts depend on the layout pairing the display's tag with
// kindOutputDisplay and the label tags with kindPadLabel.
void DrumEditor::rememberControl(int32_t tag, GuiControl* control) {
    if (tag >= 0 && tag < kParameterControlCount)
        parameterControls_[tag] = control;
    else if (tag == tagPanorama)
        panoramaKnob_ = control;
    else if (tag == tagOutputDisplay)
        outputDisplay_ = static_cast<OutputDisplay*>(control);
    else if (tag == tagLogo)
        logo_ = control;
    else if (tag >= tagPadLight && tag < tagPadLight + kPadCount)
        padLights_[tag - tagPadLight] = control;
    else if (tag >= tagPadLabel && tag < tagPadLabel + kPadCount)
        padLabels_[tag - tagPadLabel] = static_cast<TextField*>(control);
}

void DrumEditor::forgetControls() {
    for (GuiControl*& c : parameterControls_)
        c = nullptr;
    for (GuiControl*& c : padLights_)
        c = nullptr;
    for (TextField*& c : padLabels_)
        c = nullptr;
    panoramaKnob_ = nullptr;
    outputDisplay_ = nullptr;
    logo_ = nullptr;
}

// Also called with no panel open, by openPanel and the destructor. Clearing the pointers first
// means that an update arriving after the frame is gone finds nulls and does nothing.
void DrumEditor::closePanel() {
    // The frame owns the controls and destroys them with its window.
    forgetControls();
    destroyFrame();
}

void DrumEditor::idle() {
    PanelEditor::idle();
    for (int32_t pad = 0; pad < kPadCount; ++pad) {
        GuiControl* light = padLights_[pad];
        if (light == nullptr)
            continue;
        // Pads start and stop sounding without any control being touched, so the model is polled
        // here. A light is set only when its value differs, which leaves an unchanged panel alone.
        const float wanted = padLightValue(pad == selectedPad_, model_->padSounding(pad));
        if (light->getValue() != wanted)
            light->setValue(wanted);
    }
}

void DrumEditor::applyUpdate() {
    for (int32_t tag = 0; tag < kParameterControlCount; ++tag)
        if (parameterControls_[tag] != nullptr)
            parameterControls_[tag]->setValue(model_->parameterValue(tag));
    // The knob's parameter is the first pan index plus the selected pad: with pad 3 selected it
    // shows kParamPadPan + 3. The output display works the same way.
    if (panoramaKnob_ != nullptr)
        panoramaKnob_->setValue(model_->parameterValue(kParamPadPan + selectedPad_));
    if (outputDisplay_ != nullptr)
        outputDisplay_->setValue(model_->parameterValue(kParamPadOutput + selectedPad_));
    // The echo may change apart from the logo (a panel that runs beside its
    // plug-in hears it from there).
    if (logo_ != nullptr)
        logo_->setValue(model_->echoEnabled() ? 1.0f : 0.0f);
    refreshPads();
}

void DrumEditor::refreshPads() {
    for (int32_t pad = 0; pad < kPadCount; ++pad) {
        const bool selected = pad == selectedPad_;
        if (padLights_[pad] != nullptr)
            padLights_[pad]->setValue(padLightValue(selected, model_->padSounding(pad)));
        // The selection may have just moved in valueChanged, so the shared knob and display are
        // reloaded for the new pad.
        if (selected) {
            if (panoramaKnob_ != nullptr)
                panoramaKnob_->setValue(model_->parameterValue(kParamPadPan + pad));
            if (outputDisplay_ != nullptr)
                outputDisplay_->setValue(model_->parameterValue(kParamPadOutput + pad));
        }
        // The refresh flag is cleared after this loop, not in refreshLabel, where the first pad
        // would use it up and the other labels would stay as they were.
        refreshLabel(pad);
    }
    // Only an open panel has labels to rewrite; a kit load while the panel
    // is closed is seen when it opens.
    if (frame_ != nullptr)
        labelsNeedRefresh_.store(false);
}

void DrumEditor::refreshLabel(int32_t pad) {
    TextField* label = padLabels_[pad];
    if (label == nullptr)
        return;
    PadLabel wanted = {};
    const bool playable = model_->padLabel(pad, &wanted);
    if (!playable) {
        // Copies no terminator: the zeroed structure supplies it, provided that padLabel leaves
        // the name alone when it answers false.
        std::memcpy(wanted.name, kNoZoneLabel, std::strlen(kNoZoneLabel));
        wanted.group = 0;
    }
    // Ends the name whatever the model wrote, since the comparison below reads up to a terminator.
    wanted.name[sizeof wanted.name - 1] = '\0';
    char current[kDisplayTextCapacity] = {};
    label->copyText(current);
    // Comparing names is not enough after a kit load: a zone may keep its name but change group,
    // and the label would keep the old colour. The flag forces the rewrite.
    if (!sameText(current, wanted.name) || labelsNeedRefresh_.load()) {
        label->storeText(wanted.name);
        label->setDisplayTextColor(labelColorForGroup(wanted.group));
    }
}

void DrumEditor::valueChanged(DrawSurface* surface, GuiControl* control) {
    if (control == nullptr)
        return;
    // Bring the control on screen at once. Its last drawn value then matches
    // its value, so the tracking loop reports each change once: a held pad
    // plays once and an arrow press steps once, and the host gets one
    // automation message per move instead of one per pass of the loop.
    if (surface != nullptr)
        control->draw(surface);

    const int32_t tag = control->tag();
    const float value = control->getValue();
    // Tags below the pad buttons are parameter indices and go to the model as they are. Everything
    // is then read back, so the controls show what the model holds.
    if (tag < tagPadButton) {
        model_->changeParameter(tag, value);
        applyUpdate();
        return;
    }
    if (tag == tagPanorama) {
        model_->changeParameter(kParamPadPan + selectedPad_, value);
    } else if (tag == tagOutputUp || tag == tagOutputDown) {
        // A value of 0.0 is ignored, so letting go of an arrow does not step a second time. The
        // step starts from the model's value, not from the display's.
        if (value != 0.0f) {
            const int32_t index = kParamPadOutput + selectedPad_;
            const float current = model_->parameterValue(index);
            model_->changeParameter(index, tag == tagOutputUp ? outputStepUp(current)
                                                              : outputStepDown(current));
        }
    } else if (tag >= tagPadButton && tag < tagPadButton + kPadCount) {
        if (value != 0.0f) {
            // Selected before refreshPads runs below, so the lights, knob and display already
            // follow the pad just pressed.
            selectedPad_ = tag - tagPadButton;
            model_->playPad(selectedPad_);
        }
    } else if (tag == tagLogo) {
        // Toggles the model's state and writes the result to the logo, ignoring the value the logo
        // reported; the two agree afterwards even if they had drifted apart.
        const bool echo = !model_->echoEnabled();
        model_->setEchoEnabled(echo);
        control->setValue(echo ? 1.0f : 0.0f);
    }
    refreshPads();
}
