// Reading atoms that a host handed over. A host passes on whatever arrived
// (from a panel, a sequencer, a damaged project file), so nothing here trusts
// a size it finds: a record is read only once its header and its body are
// known to lie inside the container it came in, texts only once they end
// within their own size. Records are walked by their own sizes, padded to 8
// bytes as atoms are.
//
// The containers are bytes the caller knows the length of: the body of a
// port's sequence (its size taken from the sequence header), the body of an
// object or a tuple found inside it, or a state item the host retrieved.
// Nothing allocates, locks or waits, so run() may use every function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <lv2/atom/atom.h>

namespace tamo_lv2 {

// Walks records laid end to end in `size` bytes: each a header of
// `headerSize` bytes whose last 8 are an LV2_Atom, then that atom's body,
// then padding to a multiple of 8. Calls visit(record, atom) for each record
// that lies whole within the bytes. False when the walk stopped at bytes that
// are no whole record: a record that claims more bytes than remain, or a
// tail too short for a header (what came before it was visited).
template <typename Visit>
bool walkAtomRecords(const void* bytes, size_t size, size_t headerSize, Visit visit) {
    const auto* base = static_cast<const uint8_t*>(bytes);
    size_t at = 0;
    while (at < size) {
        const size_t room = size - at;
        if (room < headerSize)
            return false;
        const auto* atom =
            reinterpret_cast<const LV2_Atom*>(base + at + headerSize - sizeof(LV2_Atom));
        if (atom->size > room - headerSize)
            return false;
        visit(base + at, *atom);
        const size_t step = (headerSize + atom->size + 7) & ~size_t{7};
        if (step >= room)
            return true; // the last record, whose padding may be left out
        at += step;
    }
    return true;
}

// The events of a sequence whose header tells the truth about its own size
// (the port buffer's length is known to the host only): visit(event) for each
// event that lies whole within the sequence. A sequence of another type, or
// too short for its body header, has no events.
template <typename Visit>
bool forEachEvent(const LV2_Atom_Sequence& sequence, LV2_URID sequenceType, Visit visit) {
    if (sequence.atom.type != sequenceType || sequence.atom.size < sizeof(LV2_Atom_Sequence_Body))
        return false;
    return walkAtomRecords(&sequence.body + 1, sequence.atom.size - sizeof(LV2_Atom_Sequence_Body),
                           sizeof(LV2_Atom_Event), [&](const uint8_t* record, const LV2_Atom&) {
                               visit(*reinterpret_cast<const LV2_Atom_Event*>(record));
                           });
}

// `atom` as an object (atom:Object or atom:Blank) that holds at least its
// body header; null otherwise. Its properties are then read with
// forEachProperty.
inline const LV2_Atom_Object* atomObject(const LV2_Atom& atom, LV2_URID objectType,
                                         LV2_URID blankType) {
    if ((atom.type != objectType && (blankType == 0 || atom.type != blankType)) ||
        atom.size < sizeof(LV2_Atom_Object_Body))
        return nullptr;
    return reinterpret_cast<const LV2_Atom_Object*>(&atom);
}

// visit(key, value) for each property of an object from atomObject whose
// header and value lie inside the object.
template <typename Visit> bool forEachProperty(const LV2_Atom_Object& object, Visit visit) {
    return walkAtomRecords(
        &object.body + 1, object.atom.size - sizeof(LV2_Atom_Object_Body),
        sizeof(LV2_Atom_Property_Body), [&](const uint8_t* record, const LV2_Atom& value) {
            visit(reinterpret_cast<const LV2_Atom_Property_Body*>(record)->key, value);
        });
}

// visit(item) for each item of a tuple's body (`size` bytes) that lies whole
// within it: the body of a tuple atom, or a tuple as a state item.
template <typename Visit> bool forEachTupleItem(const void* body, size_t size, Visit visit) {
    return walkAtomRecords(body, size, sizeof(LV2_Atom),
                           [&](const uint8_t*, const LV2_Atom& item) { visit(item); });
}
template <typename Visit> bool forEachTupleItem(const LV2_Atom& tuple, Visit visit) {
    return forEachTupleItem(&tuple + 1, tuple.size, visit);
}

// The first atom of `size` bytes when its body lies within them; else null.
inline const LV2_Atom* atomWithin(const void* bytes, size_t size) {
    if (bytes == nullptr || size < sizeof(LV2_Atom))
        return nullptr;
    const auto* atom = static_cast<const LV2_Atom*>(bytes);
    return atom->size <= size - sizeof(LV2_Atom) ? atom : nullptr;
}

// `size` bytes as a text that ends within them; null when no terminator
// comes before their end.
inline const char* terminatedText(const void* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || std::memchr(bytes, '\0', size) == nullptr)
        return nullptr;
    return static_cast<const char*>(bytes);
}

// The text of a string-like atom of `type` (atom:String, atom:Path), when it
// ends within the atom; else null.
inline const char* atomText(const LV2_Atom& atom, LV2_URID type) {
    return atom.type == type ? terminatedText(&atom + 1, atom.size) : nullptr;
}

// The value of a 32-bit atom of `type` (atom:Int, atom:Bool, atom:URID).
inline bool atomInt32(const LV2_Atom& atom, LV2_URID type, int32_t* value) {
    if (atom.type != type || atom.size < sizeof(int32_t))
        return false;
    std::memcpy(value, &atom + 1, sizeof *value);
    return true;
}

} // namespace tamo_lv2
