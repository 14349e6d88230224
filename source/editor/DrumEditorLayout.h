// Where the drum panel's controls sit: one entry per control, in the order
// they are added to the frame (later entries lie on top), ended by an entry
// whose tag is kLayoutEnd. The tags are what the editor's listener switches
// on: parameter indices for the knobs and faders, private numbers above the
// parameters for everything else.
#pragma once

#include <cstdint>

#include "instrument/DrumKit.h"

enum LayoutKind : int32_t {
    kindFader = 0,
    kindKnob = 1,
    kindPad = 2,
    kindOutputDisplay = 3,
    kindArrowUp = 4,
    kindArrowDown = 5,
    kindPadLight = 6,
    kindLogo = 7,
    kindPadLabel = 8,
};

struct LayoutEntry {
    int32_t tag;
    int32_t kind;
    int32_t x;
    int32_t y;
};

constexpr int32_t kLayoutEnd = -1;

// Tags 0..37 are the parameters the knobs and faders edit (kParamVolume,
// kParamVelocity, kParamPadVolume + pad, kParamPadTune + pad).
constexpr int32_t kParameterControlCount = kParamPadPan; // 38
// First tag of each per-pad family; pad p adds p.
constexpr int32_t tagPadButton = 74;
constexpr int32_t tagPadLight = 92;
constexpr int32_t tagPadLabel = 110;
constexpr int32_t tagPanorama = 128;
constexpr int32_t tagOutputDisplay = 129;
constexpr int32_t tagOutputUp = 130;
constexpr int32_t tagOutputDown = 131;
constexpr int32_t tagLogo = 132;

// Pads stand in two rows of nine, pad 0 at the top left.
constexpr int32_t kPadColumns = 9;

// Seven single controls and five families of 18, without the end entry.
constexpr int32_t kLayoutEntryCount = 7 + 5 * kPadCount;

// The table, kLayoutEntryCount entries and the end entry.
const LayoutEntry* drumEditorLayout();
