// The drum panel's model in an LV2 UI: what the plug-in last reported
// through its ports and messages, and every change the panel makes sent back
// through the host. Parameter moves go to the host's write function on their
// control port, so the host records them as automation; pad clicks and the
// logo switch go as messages on the control input; the lights, the echo
// switch and the labels come from the notify output.
//
// Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>

#include "editor/PanelModel.h"
#include "instrument/DrumKit.h"
#include "lv2/PanelMessages.h"

namespace tamo_lv2 {

class Lv2PanelModel final : public PanelModel {
  public:
    Lv2PanelModel(LV2UI_Write_Function write, LV2UI_Controller controller, const PanelUrids& urids);

    float parameterValue(int32_t index) override;
    void changeParameter(int32_t index, float value) override;
    bool padSounding(int32_t pad) override;
    bool padLabel(int32_t pad, PadLabel* label) override;
    void playPad(int32_t pad) override;
    bool echoEnabled() override;
    void setEchoEnabled(bool enabled) override;

    // What a report from the host changed.
    enum class Change { None, Parameter, PanelState, Labels };
    // A value of control port `port`: a parameter port moves its parameter.
    Change portValue(uint32_t port, float value);
    // An atom from the notify port, `size` bytes with its header.
    Change message(const void* atom, uint32_t size);
    // Asks the plug-in for everything the panel shows (patch:Get).
    void requestState();

  private:
    void send(const PanelMessage& message);

    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const PanelUrids& urids_;
    float values_[kKitParameterCount] = {};
    PanelState state_;
    PadLabels labels_;
    bool labelsKnown_ = false; // a PadLabels message has arrived
};

} // namespace tamo_lv2
