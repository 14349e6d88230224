// The records, opcodes, requests and flags exchanged with the host sequencer.
//
// This header is the contract with the host: it compiles on its own, pulls in
// no system header, and pins the byte layout the host reads on 32-bit builds.
// On 64-bit builds the same declarations take their natural alignment, which is
// what a 64-bit host expects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/FourCharCode.h"

// The ids are four-character codes with the first character in the most
// significant byte, so kDescriptorMagic stored little-endian reads P, x, o, M
// in memory.

constexpr int32_t kDescriptorMagic = fourCharCode("MoxP");
constexpr int32_t kDefaultUniqueId = fourCharCode("NoEf");
constexpr int32_t kIdentifyAnswer = fourCharCode("NvEf");
static_assert(kDescriptorMagic == 0x4D6F7850, "magic");
static_assert(kDefaultUniqueId == 0x4E6F4566, "default id");
static_assert(kIdentifyAnswer == 0x4E764566, "identify answer");

// The platform's default convention for exported C functions: arguments on the
// stack, last first, caller cleans up (cdecl on 32-bit x86).
#if defined(_WIN32) && defined(__i386__)
#define TAMO_CALL __cdecl
#else
#define TAMO_CALL
#endif

struct PluginDescriptor;

extern "C" {
typedef int32_t(TAMO_CALL* HostCallback)(PluginDescriptor* descriptor, int32_t request,
                                         int32_t index, int32_t value, void* ptr, float opt);
typedef int32_t(TAMO_CALL* DispatchFunction)(PluginDescriptor* descriptor, int32_t opcode,
                                             int32_t index, int32_t value, void* ptr, float opt);
typedef void(TAMO_CALL* ProcessFunction)(PluginDescriptor* descriptor, float** inputs,
                                         float** outputs, int32_t frames);
typedef void(TAMO_CALL* SetParameterFunction)(PluginDescriptor* descriptor, int32_t index,
                                              float value);
typedef float(TAMO_CALL* GetParameterFunction)(PluginDescriptor* descriptor, int32_t index);
typedef PluginDescriptor*(TAMO_CALL* PluginEntryFunction)(HostCallback host);
}

// The record the entry function returns; its address is what the host holds.
struct PluginDescriptor {
    int32_t magic;
    DispatchFunction dispatchEntry;
    ProcessFunction accumulateEntry;
    SetParameterFunction setParameterEntry;
    GetParameterFunction getParameterEntry;
    int32_t programCount;
    int32_t paramCount;
    int32_t inputCount;
    int32_t outputCount;
    int32_t flags;
    int32_t reserved1;
    int32_t reserved2;
    int32_t latencyFrames;
    int32_t realtimeQuality;
    int32_t offlineQuality;
    float ioRatio;
    void* owner;
    void* hostData;
    int32_t uniqueId;
    int32_t version;
    ProcessFunction replaceEntry;
    char reserved[60];
};

// One event of an EventList. Only type, deltaFrames and midiData[0..2] are
// read on input.
struct MidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t unused[2];
    uint8_t midiData[4];
    int32_t reserved;
};

constexpr int32_t kEventTypeMidi = 1;
constexpr int32_t kMidiEventByteSize = 24;

// A count followed by that many event pointers. The declared array holds two,
// which is the room the plug-in's own outgoing list needs; lists from the host
// are longer and are read through `events` up to `count`.
struct EventList {
    int32_t count;
    int32_t reserved;
    MidiEvent* events[2];
};

// Makes `list` hold `event` alone, and `event` a MIDI event with every other
// field zero: the list a plug-in hands on one event at a time.
inline void holdOneMidiEvent(EventList* list, MidiEvent* event) {
    *event = MidiEvent{};
    event->type = kEventTypeMidi;
    event->byteSize = kMidiEventByteSize;
    list->count = 1;
    list->reserved = 0;
    list->events[0] = event;
    list->events[1] = nullptr;
}

// Event pointer `index` of a list of any length. The pointers follow the
// header contiguously, so they are addressed from the start of the array
// rather than through the two-element declaration.
inline MidiEvent* eventAt(const EventList* list, int32_t index) {
    MidiEvent* const* first = reinterpret_cast<MidiEvent* const*>(
        reinterpret_cast<const char*>(list) + offsetof(EventList, events));
    return first[index];
}

constexpr size_t kOutputLabelSize = 64;

struct OutputInfo {
    char label[kOutputLabelSize];
    int32_t flags;
};

constexpr int32_t kOutputActive = 1;
constexpr int32_t kOutputStereoPair = 2;

struct EditorRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

static_assert(sizeof(MidiEvent) == 32, "MidiEvent is 32 bytes on every target");
static_assert(offsetof(MidiEvent, deltaFrames) == 8 && offsetof(MidiEvent, midiData) == 24,
              "MidiEvent layout");
static_assert(sizeof(EditorRect) == 8, "EditorRect layout");
static_assert(offsetof(OutputInfo, flags) == 64, "OutputInfo layout");

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PluginDescriptor) == 144, "descriptor is 144 bytes");
static_assert(offsetof(PluginDescriptor, dispatchEntry) == 4, "offset");
static_assert(offsetof(PluginDescriptor, accumulateEntry) == 8, "offset");
static_assert(offsetof(PluginDescriptor, setParameterEntry) == 12, "offset");
static_assert(offsetof(PluginDescriptor, getParameterEntry) == 16, "offset");
static_assert(offsetof(PluginDescriptor, programCount) == 20, "offset");
static_assert(offsetof(PluginDescriptor, paramCount) == 24, "offset");
static_assert(offsetof(PluginDescriptor, inputCount) == 28, "offset");
static_assert(offsetof(PluginDescriptor, outputCount) == 32, "offset");
static_assert(offsetof(PluginDescriptor, flags) == 36, "offset");
static_assert(offsetof(PluginDescriptor, latencyFrames) == 48, "offset");
static_assert(offsetof(PluginDescriptor, realtimeQuality) == 52, "offset");
static_assert(offsetof(PluginDescriptor, offlineQuality) == 56, "offset");
static_assert(offsetof(PluginDescriptor, ioRatio) == 60, "offset");
static_assert(offsetof(PluginDescriptor, owner) == 64, "offset");
static_assert(offsetof(PluginDescriptor, hostData) == 68, "offset");
static_assert(offsetof(PluginDescriptor, uniqueId) == 72, "offset");
static_assert(offsetof(PluginDescriptor, version) == 76, "offset");
static_assert(offsetof(PluginDescriptor, replaceEntry) == 80, "offset");
static_assert(offsetof(PluginDescriptor, reserved) == 84, "offset");
static_assert(sizeof(EventList) == 16, "EventList with room for two");
#endif

// Capability bits of PluginDescriptor::flags.
enum : int32_t {
    kFlagHasEditor = 1,
    kFlagHasClip = 2,
    kFlagHasMeter = 4,
    kFlagMonoCapable = 8,
    kFlagCanReplace = 16,
    kFlagProgramsAsState = 32,
    kFlagInstrument = 256,
    kFlagNoTail = 512,
    kFlagAsync = 1024,
    kFlagExternalBuffer = 2048,
};

// Host-to-plug-in opcodes.
enum : int32_t {
    kOpOpen = 0,
    kOpClose = 1,
    kOpSetProgram = 2,
    kOpGetProgram = 3,
    kOpSetProgramName = 4,
    kOpGetProgramName = 5,
    kOpGetParamLabel = 6,
    kOpGetParamText = 7,
    kOpGetParamName = 8,
    kOpGetMeter = 9,
    kOpSetSampleRate = 10,
    kOpSetBlockSize = 11,
    kOpSetActive = 12,
    kOpEditorRect = 13,
    kOpEditorOpen = 14,
    kOpEditorClose = 15,
    kOpEditorIdle = 19,
    kOpIdentify = 22,
    kOpGetState = 23,
    kOpSetState = 24,
    kOpEvents = 25,
    kOpParamAutomatable = 26,
    kOpParamFromText = 27,
    kOpCategoryCount = 28,
    kOpProgramNameAt = 29,
    kOpCopyProgram = 30,
    kOpInputConnected = 31,
    kOpOutputConnected = 32,
    kOpInputInfo = 33,
    kOpOutputInfo = 34,
    kOpGetKind = 35,
    kOpOfflinePosition = 36,
    kOpOfflineBuffer = 37,
    kOpOfflineAnnounce = 38,
    kOpOfflinePrepare = 39,
    kOpOfflineExecute = 40,
    kOpVariableIo = 41,
    kOpSetSpeakers = 42,
    kOpSetBlockAndRate = 43,
    kOpSetBypass = 44,
    kOpGetEffectName = 45,
    kOpGetErrorText = 46,
    kOpGetVendorName = 47,
    kOpGetProductName = 48,
    kOpGetVendorVersion = 49,
    kOpVendorCall = 50,
    kOpCanDo = 51,
    kOpGetTailLength = 52,
    kOpIdle = 53,
    kOpGetIcon = 54,
    kOpSetViewPos = 55,
    kOpParamProperties = 56,
    kOpNeedsKeys = 57,
    kOpInterfaceVersion = 58,
};

// Plug-in-to-host requests.
enum : int32_t {
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostCurrentId = 2,
    kHostIdle = 3,
    kHostIsConnected = 4,
    kHostWantEvents = 6,
    kHostGetTime = 7,
    kHostSendEvents = 8,
    kHostTempoAt = 10,
    kHostAutomatableCount = 11,
    kHostParamQuantization = 12,
    kHostIoChanged = 13,
    kHostNeedIdle = 14,
    kHostResizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostInputLatency = 18,
    kHostOutputLatency = 19,
    kHostPreviousPlugin = 20,
    kHostNextPlugin = 21,
    kHostReplaceOrAdd = 22,
    kHostProcessLevel = 23,
    kHostAutomationState = 24,
    kHostOfflineStart = 25,
    kHostOfflineRead = 26,
    kHostOfflineWrite = 27,
    kHostOfflinePass = 28,
    kHostOfflineMetaPass = 29,
    kHostSetOutputRate = 30,
    kHostSpeakerLayout = 31,
    kHostVendorName = 32,
    kHostProductName = 33,
    kHostVendorVersion = 34,
    kHostVendorCall = 35,
    kHostCanDo = 37,
    kHostLanguage = 38,
    kHostOpenWindow = 39,
    kHostCloseWindow = 40,
    kHostDirectory = 41,
    kHostUpdateDisplay = 42,
};

// Capability names of the interface, in its order: what a host may say it can
// do, and what a plug-in may be asked about (kOpCanDo).
inline constexpr const char* kHostCapabilityNames[13] = {"sendMoxEvents",
                                                         "sendMoxMidiEvent",
                                                         "sendMoxTimeInfo",
                                                         "receiveMoxEvents",
                                                         "receiveMoxMidiEvent",
                                                         "receiveMoxTimeInfo",
                                                         "reportConnectionChanges",
                                                         "acceptIOChanges",
                                                         "sizeWindow",
                                                         "asyncProcessing",
                                                         "offline",
                                                         "supplyIdle",
                                                         "supportShell"};
inline constexpr const char* kPluginCapabilityNames[23] = {"sendMoxEvents",
                                                           "sendMoxMidiEvent",
                                                           "sendMoxTimeInfo",
                                                           "receiveMoxEvents",
                                                           "receiveMoxMidiEvent",
                                                           "receiveMoxTimeInfo",
                                                           "offline",
                                                           "plugAsChannelInsert",
                                                           "plugAsSend",
                                                           "mixDryWet",
                                                           "noRealTime",
                                                           "multipass",
                                                           "metapass",
                                                           "1in1out",
                                                           "1in2out",
                                                           "2in1out",
                                                           "2in2out",
                                                           "2in4out",
                                                           "4in2out",
                                                           "4in4out",
                                                           "4in8out",
                                                           "8in4out",
                                                           "8in8out"};
