// The panel's side of the messages in Lv2Protocol.h: the URIDs it needs,
// the messages it sends to the plug-in's control port (Audition, Echo,
// patch:Get) and the readers of what the plug-in's notify port carries
// (PanelState, PadLabels). Every reader checks the sizes it is given before
// it looks inside an atom: a host passes whatever arrived.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "instrument/DrumKit.h"
#include "samples/SampleZone.h"

namespace tamo_lv2 {

struct PanelUrids {
    LV2_URID atomObject = 0;
    LV2_URID atomBlank = 0;
    LV2_URID atomInt = 0;
    LV2_URID atomBool = 0;
    LV2_URID atomString = 0;
    LV2_URID atomTuple = 0;
    LV2_URID atomEventTransfer = 0;
    LV2_URID patchGet = 0;
    LV2_URID audition = 0;
    LV2_URID pad = 0;
    LV2_URID echo = 0;
    LV2_URID enabled = 0;
    LV2_URID panelState = 0;
    LV2_URID padLights = 0;
    LV2_URID padLabels = 0;
    LV2_URID labels = 0;
    LV2_URID groups = 0;

    // False when the host maps none of them (every one is needed).
    bool map(const LV2_URID_Map* map);
};

// Room for any message the panel sends.
constexpr uint32_t kPanelMessageCapacity = 128;

// A message to the control port: the atom, kPanelMessageCapacity bytes at
// most, with its header. size() is 0 when it could not be written.
class PanelMessage {
  public:
    static PanelMessage audition(const PanelUrids& urids, int32_t pad);
    static PanelMessage echo(const PanelUrids& urids, bool enabled);
    static PanelMessage patchGet(const PanelUrids& urids);

    const LV2_Atom* atom() const { return reinterpret_cast<const LV2_Atom*>(bytes_); }
    uint32_t size() const { return size_; }

  private:
    // An object of `type` with one 32-bit property (atom:Int or atom:Bool),
    // or with none for a `key` of 0.
    static PanelMessage object(const PanelUrids& urids, LV2_URID type, LV2_URID key,
                               LV2_URID valueType, int32_t value);

    alignas(8) uint8_t bytes_[kPanelMessageCapacity] = {};
    uint32_t size_ = 0;
};

struct PanelState {
    uint32_t padLights = 0; // bit p: pad p sounds
    bool echo = false;
};

// A label holds a sample's name as the kit keeps it.
constexpr int32_t kPadLabelCapacity = kZoneNameSize;
struct PadLabels {
    char text[kPadCount][kPadLabelCapacity] = {};
    int32_t group[kPadCount] = {}; // 0 when the message gives none
};

// The atom in `size` bytes as a message of that kind: true and `out` filled
// when it is one and complete. A label too long is cut at the capacity; a
// message whose groups are missing or incomplete gives group 0 everywhere.
bool readPanelState(const PanelUrids& urids, const void* atom, uint32_t size, PanelState* out);
bool readPadLabels(const PanelUrids& urids, const void* atom, uint32_t size, PadLabels* out);

} // namespace tamo_lv2
