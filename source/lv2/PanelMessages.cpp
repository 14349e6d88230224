/*
 * Turns the panel's values into LV2 atoms and the plug-in's atoms back into plain structs. Both
 * directions rely on a PanelUrids that map has filled, since its ids are what gets written and
 * compared. Outgoing messages share one builder, which forges an object into the message's own
 * bytes. Incoming ones must first prove to be a whole object of the expected type; their
 * properties are then gathered in a local struct, which is copied to the caller only once the
 * required ones were found.
 */
#include "lv2/PanelMessages.h"

#include <cstring>

#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include "lv2/AtomReader.h"
#include "lv2/Lv2Protocol.h"

namespace tamo_lv2 {

bool PanelUrids::map(const LV2_URID_Map* map) {
    if (map == nullptr || map->map == nullptr)
        return false;
    struct Entry {
        LV2_URID* urid;
        const char* uri;
    };
    const Entry entries[] = {
        {&atomObject, LV2_ATOM__Object},
        {&atomBlank, LV2_ATOM__Blank},
        {&atomInt, LV2_ATOM__Int},
        {&atomBool, LV2_ATOM__Bool},
        {&atomString, LV2_ATOM__String},
        {&atomTuple, LV2_ATOM__Tuple},
        {&atomEventTransfer, LV2_ATOM__eventTransfer},
        {&patchGet, LV2_PATCH__Get},
        {&audition, kAudition},
        {&pad, kPad},
        {&echo, kEcho},
        {&enabled, kEnabled},
        {&panelState, kPanelState},
        {&padLights, kPadLights},
        {&padLabels, kPadLabels},
        {&labels, kLabels},
        {&groups, kGroups},
    };
    for (const Entry& entry : entries) {
        *entry.urid = map->map(map->handle, entry.uri);
        // LV2 keeps 0 for a failed mapping. The ids stored before the failure stay, so after false
        // the struct is only partly filled and must not be used.
        if (*entry.urid == 0)
            return false;
    }
    return true;
}

namespace {

// The object of `type` that `size` bytes hold, when it lies whole within them.
const LV2_Atom_Object* objectOfType(const PanelUrids& urids, const void* atom, uint32_t size,
                                    LV2_URID type) {
    const LV2_Atom* whole = atomWithin(atom, size);
    const LV2_Atom_Object* object =
        whole != nullptr ? atomObject(*whole, urids.atomObject, urids.atomBlank) : nullptr;
    return object != nullptr && object->body.otype == type ? object : nullptr;
}

} // namespace

PanelMessage PanelMessage::object(const PanelUrids& urids, LV2_URID type, LV2_URID key,
                                  LV2_URID valueType, int32_t value) {
    PanelMessage message;
    LV2_Atom_Forge forge;
    // The forge is zeroed rather than set up from a URID map, so Object is the only type id it
    // knows. That is enough here, because the property below carries its own type.
    std::memset(&forge, 0, sizeof forge);
    forge.Object = urids.atomObject;
    lv2_atom_forge_set_buffer(&forge, message.bytes_, kPanelMessageCapacity);
    LV2_Atom_Forge_Frame frame;
    LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &frame, 0, type);
    // A ref of 0 means that the write did not fit. Each step runs only if the one before it
    // succeeded, so a single test at the end covers them all.
    if (ref != 0 && key != 0) {
        const LV2_Atom_Int property = {{sizeof(int32_t), valueType}, value};
        ref = lv2_atom_forge_key(&forge, key);
        ref = ref != 0 ? lv2_atom_forge_primitive(&forge, &property.atom) : 0;
    }
    if (ref == 0)
        return PanelMessage();
    lv2_atom_forge_pop(&forge, &frame);
    // The forge keeps the object's size up to date but leaves out the object's own atom header,
    // hence the addition. An audition comes to 40 bytes: 16 for the object's head, 8 for key and
    // context, and a 12-byte integer atom padded to 16.
    message.size_ = static_cast<uint32_t>(sizeof(LV2_Atom)) + message.atom()->size;
    return message;
}

PanelMessage PanelMessage::audition(const PanelUrids& urids, int32_t pad) {
    return object(urids, urids.audition, urids.pad, urids.atomInt, pad);
}

PanelMessage PanelMessage::echo(const PanelUrids& urids, bool enabled) {
    // An atom:Bool has a 32-bit integer body, so it goes through the same builder as atom:Int.
    return object(urids, urids.echo, urids.enabled, urids.atomBool, enabled ? 1 : 0);
}

PanelMessage PanelMessage::patchGet(const PanelUrids& urids) {
    return object(urids, urids.patchGet, 0, 0, 0);
}

bool readPanelState(const PanelUrids& urids, const void* atom, uint32_t size, PanelState* out) {
    const LV2_Atom_Object* object = objectOfType(urids, atom, size, urids.panelState);
    if (object == nullptr || out == nullptr)
        return false;
    bool haveLights = false;
    bool haveEcho = false;
    // Filled apart from the caller's struct, so that a false answer leaves *out as it was.
    PanelState state;
    forEachProperty(*object, [&](LV2_URID key, const LV2_Atom& value) {
        int32_t number = 0;
        if (key == urids.padLights && atomInt32(value, urids.atomInt, &number)) {
            state.padLights = static_cast<uint32_t>(number);
            haveLights = true;
        } else if (key == urids.enabled && atomInt32(value, urids.atomBool, &number)) {
            state.echo = number != 0;
            haveEcho = true;
        }
    });
    // Both properties are required: a missing one would otherwise look like dark pads or a
    // switched-off echo.
    if (!haveLights || !haveEcho)
        return false;
    *out = state;
    return true;
}

namespace {

// Visits the items of a tuple of `kPadCount` atoms of type `type`: false,
// with some visited, when it holds another count, another type or an item
// that claims more bytes than the tuple has.
template <typename Visit> bool forEachPadItem(const LV2_Atom& tuple, LV2_URID type, Visit visit) {
    int32_t pad = 0;
    bool matching = true;
    const bool whole = forEachTupleItem(tuple, [&](const LV2_Atom& item) {
        // An item beyond the last pad clears the flag before visit could index past the per-pad
        // arrays. The flag is not set again, so nothing is visited after the first mismatch.
        if (pad == kPadCount || item.type != type)
            matching = false;
        if (matching)
            visit(pad++, item);
    });
    return whole && matching && pad == kPadCount;
}

} // namespace

bool readPadLabels(const PanelUrids& urids, const void* atom, uint32_t size, PadLabels* out) {
    const LV2_Atom_Object* object = objectOfType(urids, atom, size, urids.padLabels);
    if (object == nullptr || out == nullptr)
        return false;
    const LV2_Atom* names = nullptr;
    const LV2_Atom* groups = nullptr;
    forEachProperty(*object, [&](LV2_URID key, const LV2_Atom& value) {
        // A property with a known key but no tuple counts as absent: fatal for the labels,
        // harmless for the groups.
        if (value.type != urids.atomTuple)
            return;
        if (key == urids.labels)
            names = &value;
        else if (key == urids.groups)
            groups = &value;
    });
    if (names == nullptr)
        return false;

    PadLabels labels;
    const bool named =
        forEachPadItem(*names, urids.atomString, [&](int32_t pad, const LV2_Atom& item) {
            // The string's own bytes up to its terminator, within the atom.
            const char* text = reinterpret_cast<const char*>(&item + 1);
            uint32_t length = 0;
            // The size bound comes first, because a string atom from outside may lack its
            // terminator.
            while (length < item.size && text[length] != '\0')
                ++length;
            if (length > static_cast<uint32_t>(kPadLabelCapacity - 1))
                length = kPadLabelCapacity - 1;
            std::memcpy(labels.text[pad], text, length);
            labels.text[pad][length] = '\0';
        });
    if (!named)
        return false;
    // The visit may stop after filling some entries, so the groups are collected here and copied
    // only when complete. Otherwise labels.group keeps its zeros.
    int32_t group[kPadCount] = {};
    const bool grouped =
        groups != nullptr &&
        forEachPadItem(*groups, urids.atomInt, [&](int32_t pad, const LV2_Atom& item) {
            atomInt32(item, urids.atomInt, &group[pad]);
        });
    if (grouped)
        std::memcpy(labels.group, group, sizeof group);
    *out = labels;
    return true;
}

} // namespace tamo_lv2
