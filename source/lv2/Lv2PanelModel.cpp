/*
 * Answers the panel from local copies of the parameter values, panel state and pad labels, without
 * waiting for the plug-in. portValue() and message() refresh these copies from the host's reports;
 * changes leave through the host's write function. A parameter move or echo switch also updates
 * its copy at once, whereas a pad click only sends a message, and its light waits for a later
 * panel state.
 */
#include "lv2/Lv2PanelModel.h"

#include <cstring>

#include "lv2/Lv2Protocol.h"
#include "lv2/PortValues.h"

namespace tamo_lv2 {

// `urids` is kept by reference and must outlive the model.
Lv2PanelModel::Lv2PanelModel(LV2UI_Write_Function write, LV2UI_Controller controller,
                             const PanelUrids& urids)
    : write_(write), controller_(controller), urids_(urids) {}

float Lv2PanelModel::parameterValue(int32_t index) {
    return index >= 0 && index < kKitParameterCount ? values_[index] : 0.0f;
}

void Lv2PanelModel::changeParameter(int32_t index, float value) {
    if (index < 0 || index >= kKitParameterCount)
        return;
    values_[index] = value;
    // Protocol 0 is LV2's plain float control value, hence the size of one float.
    if (write_ != nullptr)
        write_(controller_, kFirstParameterPort + static_cast<uint32_t>(index), sizeof(float), 0,
               &value);
}

bool Lv2PanelModel::padSounding(int32_t pad) {
    return pad >= 0 && pad < kPadCount && (state_.padLights >> pad & 1u) != 0;
}

bool Lv2PanelModel::padLabel(int32_t pad, PadLabel* label) {
    if (pad < 0 || pad >= kPadCount || label == nullptr)
        return false;
    // Until the plug-in has named its kit, nothing is known to be missing:
    // the label stays empty rather than showing the mark of a pad without
    // a sound.
    if (!labelsKnown_) {
        label->name[0] = '\0';
        label->group = 0;
        return true;
    }
    if (labels_.text[pad][0] == '\0')
        return false;
    // The copy takes the whole array, terminator included, so both sizes must match.
    static_assert(sizeof label->name == sizeof labels_.text[pad], "a label holds a sample name");
    std::memcpy(label->name, labels_.text[pad], sizeof label->name);
    label->group = labels_.group[pad];
    return true;
}

void Lv2PanelModel::playPad(int32_t pad) {
    if (pad >= 0 && pad < kPadCount)
        send(PanelMessage::audition(urids_, pad));
}

bool Lv2PanelModel::echoEnabled() {
    return state_.echo;
}

void Lv2PanelModel::setEchoEnabled(bool enabled) {
    // Shown at once; the plug-in's next panel state overwrites it.
    state_.echo = enabled;
    send(PanelMessage::echo(urids_, enabled));
}

Lv2PanelModel::Change Lv2PanelModel::portValue(uint32_t port, float value) {
    if (port < kFirstParameterPort || port >= kFirstParameterPort + kParameterPortCount)
        return Change::None;
    float& held = values_[port - kFirstParameterPort];
    // The plug-in passes its port values through the same function, with the value held so far as
    // second argument.
    held = heldParameterValue(value, held);
    return Change::Parameter;
}

Lv2PanelModel::Change Lv2PanelModel::message(const void* atom, uint32_t size) {
    if (readPanelState(urids_, atom, size, &state_))
        return Change::PanelState;
    if (readPadLabels(urids_, atom, size, &labels_)) {
        labelsKnown_ = true;
        return Change::Labels;
    }
    return Change::None;
}

void Lv2PanelModel::requestState() {
    send(PanelMessage::patchGet(urids_));
}

void Lv2PanelModel::send(const PanelMessage& message) {
    // A message of size 0 is dropped here.
    if (write_ != nullptr && message.size() != 0)
        write_(controller_, kControlInPort, message.size(), urids_.atomEventTransfer,
               message.atom());
}

} // namespace tamo_lv2
