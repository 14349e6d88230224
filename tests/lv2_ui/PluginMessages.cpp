/*
 * Builds LV2 atom objects in memory and returns their bytes, ready to be handed to a UI as an atom
 * event. Each function opens an object frame on a local forge, appends key and value pairs, pops
 * the frame and takes the trimmed buffer. Keys and types are numbered through the caller's URID
 * map, so the bytes make sense only to a UI that was given that same map.
 */
#include "PluginMessages.h"

#include <lv2/atom/forge.h>

#include "lv2/Lv2Protocol.h"

namespace {

// A forge writing into `bytes`, cut to the object's size by finish().
class Forge {
  public:
    // The forge keeps a raw pointer into bytes_, so the vector must not be resized before
    // finish(), and a copied Forge would still write into the first one's buffer.
    explicit Forge(LV2_URID_Map* map) : map_(map), bytes_(4096) {
        lv2_atom_forge_init(&forge_, map);
        lv2_atom_forge_set_buffer(&forge_, bytes_.data(), bytes_.size());
    }
    LV2_Atom_Forge* operator->() { return &forge_; }
    LV2_Atom_Forge* get() { return &forge_; }
    LV2_URID urid(const char* uri) { return map_->map(map_->handle, uri); }
    std::vector<uint8_t> finish() {
        // An atom's size leaves out its own 8-byte header, hence the addition. A panel state has
        // an 8-byte object body and two padded 24-byte properties: size 56, so 64 bytes are kept.
        bytes_.resize(sizeof(LV2_Atom) + reinterpret_cast<const LV2_Atom*>(bytes_.data())->size);
        return bytes_;
    }

  private:
    LV2_URID_Map* map_;
    std::vector<uint8_t> bytes_;
    LV2_Atom_Forge forge_;
};

} // namespace

std::vector<uint8_t> forgePanelState(LV2_URID_Map* map, uint32_t lights, bool echo) {
    using namespace tamo_lv2;
    Forge forge(map);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(forge.get(), &frame, 0, forge.urid(kPanelState));
    lv2_atom_forge_key(forge.get(), forge.urid(kPadLights));
    // The mask travels bit for bit in a signed atom: bits 4 and 7 set give 144.
    lv2_atom_forge_int(forge.get(), static_cast<int32_t>(lights));
    lv2_atom_forge_key(forge.get(), forge.urid(kEnabled));
    lv2_atom_forge_bool(forge.get(), echo);
    lv2_atom_forge_pop(forge.get(), &frame);
    return forge.finish();
}

std::vector<uint8_t> forgePadLabels(LV2_URID_Map* map, const std::vector<std::string>& names,
                                    const std::vector<int32_t>& groups) {
    using namespace tamo_lv2;
    Forge forge(map);
    LV2_Atom_Forge_Frame frame;
    LV2_Atom_Forge_Frame tuple;
    lv2_atom_forge_object(forge.get(), &frame, 0, forge.urid(kPadLabels));
    lv2_atom_forge_key(forge.get(), forge.urid(kLabels));
    lv2_atom_forge_tuple(forge.get(), &tuple);
    // An empty name still adds an element, so that a label's place in the tuple stays its pad's
    // index.
    for (const std::string& name : names)
        lv2_atom_forge_string(forge.get(), name.c_str(), static_cast<uint32_t>(name.size()));
    lv2_atom_forge_pop(forge.get(), &tuple);
    // Without groups the property is left out altogether instead of being sent as an empty tuple.
    if (!groups.empty()) {
        lv2_atom_forge_key(forge.get(), forge.urid(kGroups));
        lv2_atom_forge_tuple(forge.get(), &tuple);
        for (int32_t group : groups)
            lv2_atom_forge_int(forge.get(), group);
        lv2_atom_forge_pop(forge.get(), &tuple);
    }
    // Frames close innermost first; the tuple was popped above, so this pop ends the object
    // itself.
    lv2_atom_forge_pop(forge.get(), &frame);
    return forge.finish();
}
