// What the LV2 plug-in and its panel agree on: the plug-in's URIs, its port
// indices and the atom messages that pass between them. The panel never
// reaches into the plug-in's instance; everything it shows or changes goes
// through these ports and messages, so it works in hosts that offer no
// instance access.
#pragma once

#include <cstdint>

namespace tamo_lv2 {

// --- identity ----------------------------------------------------------------
#define TAMO_LV2_URI "urn:tamo-drums:lv2:drums"
#define TAMO_LV2_PREFIX TAMO_LV2_URI "#"
constexpr const char* kPluginUri = TAMO_LV2_URI;
constexpr const char* kUiUri = TAMO_LV2_PREFIX "ui";

// --- ports -------------------------------------------------------------------
// 0: atom:Sequence input, lv2:control designation: midi:MidiEvent and
//    patch:Message / panel messages.
// 1: atom:Sequence output, lv2:control designation: echoed pad notes as
//    midi:MidiEvent, patch:Set replies and panel messages.
// 2..7: audio outputs out1..out6 (1 and 2 a stereo group, 3 to 6 mono).
// 8: the Kit port, an integer enumeration of the 20 programs.
// 9..82: the 74 parameters, port = kFirstParameterPort + parameter index.
constexpr uint32_t kControlInPort = 0;
constexpr uint32_t kNotifyOutPort = 1;
constexpr uint32_t kFirstAudioPort = 2;
constexpr uint32_t kAudioPortCount = 6;
constexpr uint32_t kKitPort = 8;
constexpr uint32_t kFirstParameterPort = 9;
constexpr uint32_t kParameterPortCount = 74;
constexpr uint32_t kPortCount = kFirstParameterPort + kParameterPortCount; // 83
// Every parameter port's declared range (the values exchanged with the host).
constexpr float kParameterPortMinimum = 0.0f;
constexpr float kParameterPortMaximum = 1.0f;

// --- messages ----------------------------------------------------------------
// patch:Set { patch:property kSampleMap, patch:value atom:Path }
//   host or panel -> plug-in: load that sample map (on the worker);
//   plug-in -> notify: the map now loaded (after each load, and in reply to
//   patch:Get).
constexpr const char* kSampleMap = TAMO_LV2_PREFIX "sampleMap";

// kAudition { kPad atom:Int 0..17 }: panel -> plug-in, play the pad as a pad
// click on the panel does (velocity 96, echoed to the host when echo is on).
constexpr const char* kAudition = TAMO_LV2_PREFIX "Audition";
constexpr const char* kPad = TAMO_LV2_PREFIX "pad";

// kEcho { kEnabled atom:Bool }: panel -> plug-in, the logo switch.
constexpr const char* kEcho = TAMO_LV2_PREFIX "Echo";
constexpr const char* kEnabled = TAMO_LV2_PREFIX "enabled";

// kPanelState { kPadLights atom:Int, kEnabled atom:Bool }: plug-in -> notify,
// bit p of kPadLights set while pad p sounds; sent when either changes and in
// reply to patch:Get.
constexpr const char* kPanelState = TAMO_LV2_PREFIX "PanelState";
constexpr const char* kPadLights = TAMO_LV2_PREFIX "padLights";

// kPadLabels { kLabels atom:Tuple of 18 atom:String }: plug-in -> notify, the
// loaded kit's sample names per pad ("" for a pad without a sound); sent after
// every kit load and in reply to patch:Get.
constexpr const char* kPadLabels = TAMO_LV2_PREFIX "PadLabels";
constexpr const char* kLabels = TAMO_LV2_PREFIX "labels";
// kPadLabels may also carry kGroups { atom:Tuple of 18 atom:Int }: each pad's
// voice group (0 for none), which gives its label its colour. Without it the
// labels take the plain label colour.
constexpr const char* kGroups = TAMO_LV2_PREFIX "groups";

// patch:Get (no subject needed): panel -> plug-in, answer with patch:Set of
// kSampleMap, kPadLabels and kPanelState. The panel sends it when it opens.

// --- state -------------------------------------------------------------------
// Keys under which the plug-in saves the kit with the host's project.
constexpr const char* kStateProgram = TAMO_LV2_PREFIX "program"; // atom:Int
constexpr const char* kStateProgramNames =
    TAMO_LV2_PREFIX "programNames";                 // atom:Tuple of atom:String
constexpr const char* kStateSampleMap = kSampleMap; // atom:Path, map-path mapped

} // namespace tamo_lv2
