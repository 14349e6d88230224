// Any bytes as what a host hands the LV2 plug-in: the events of run()'s
// control sequence, the items restore() retrieves, or a value on every
// control port. The plug-in plays a small kit of its own folder; every
// buffer is a heap allocation of exactly the bytes given, so a read beyond
// shows, and the outputs must stay finite.
//
// Input: the first byte chooses what the rest is.
//   0: the body of the control sequence after its header (events);
//   1: state items, each [key][type][size: 2 bytes, little-endian][bytes],
//      key 0 program, 1 program names, 2 sample map; type an index into
//      kTypes;
//   2: a float (4 bytes) written to the Kit port and every parameter port,
//      then the rest as events.
// URIs are mapped to fixed numbers in the order of kUris, so that inputs
// (and the seeds) name types by number: 1 atom:Bool ... see kUris.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/Lv2Plugin.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

using tamo_lv2::Lv2Plugin;

const char* const kUris[] = {
    LV2_ATOM__Bool,          LV2_ATOM__Int,
    LV2_ATOM__Float,         LV2_ATOM__Path,
    LV2_ATOM__String,        LV2_ATOM__Tuple,
    LV2_ATOM__Object,        LV2_ATOM__Blank,
    LV2_ATOM__Sequence,      LV2_ATOM__URID,
    LV2_MIDI__MidiEvent,     LV2_PATCH__Set,
    LV2_PATCH__Get,          LV2_PATCH__property,
    LV2_PATCH__value,        tamo_lv2::kSampleMap,
    tamo_lv2::kAudition,     tamo_lv2::kPad,
    tamo_lv2::kEcho,         tamo_lv2::kEnabled,
    tamo_lv2::kStateProgram, tamo_lv2::kStateProgramNames,
};
// The state items' keys and types, by the input's indices.
const char* const kKeys[] = {tamo_lv2::kStateProgram, tamo_lv2::kStateProgramNames,
                             tamo_lv2::kSampleMap};
const char* const kTypes[] = {LV2_ATOM__Int, LV2_ATOM__Tuple, LV2_ATOM__Path, LV2_ATOM__String};

std::map<std::string, LV2_URID> ids;

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    auto found = ids.emplace(uri, LV2_URID(ids.size() + 1));
    return found.first->second;
}

struct Answer {
    std::vector<uint8_t> bytes;
};
std::vector<Answer> answers;

LV2_Worker_Status respond(LV2_Worker_Respond_Handle, uint32_t size, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    answers.push_back({std::vector<uint8_t>(bytes, bytes + size)});
    return LV2_WORKER_SUCCESS;
}

Lv2Plugin* plugin = nullptr;

// As an offline host does it: the work at once, inside run().
LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle, uint32_t size, const void* data) {
    return plugin->work(respond, nullptr, size, data);
}

LV2_URID_Map uridMap{nullptr, mapUri};
LV2_Worker_Schedule workerSchedule{nullptr, schedule};
const LV2_Feature mapFeature{LV2_URID__map, &uridMap};
const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &workerSchedule};
const LV2_Feature* const features[] = {&mapFeature, &scheduleFeature, nullptr};

constexpr uint32_t kBlock = 64;
float audio[tamo_lv2::kAudioPortCount][kBlock];
float kitPort = 0.0f;
float parameters[tamo_lv2::kParameterPortCount];
alignas(8) uint8_t notify[16384];

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A copy of `size` bytes in an allocation of exactly that size.
std::unique_ptr<uint8_t[]> exact(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}

void runBlock(const uint8_t* events, size_t size) {
    // The sequence header tells the truth about the bytes that follow it.
    const size_t total = sizeof(LV2_Atom_Sequence) + size;
    std::unique_ptr<uint8_t[]> sequence(new uint8_t[total]);
    auto* header = reinterpret_cast<LV2_Atom_Sequence*>(sequence.get());
    header->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + size);
    header->atom.type = mapUri(nullptr, LV2_ATOM__Sequence);
    header->body.unit = 0;
    header->body.pad = 0;
    if (size > 0)
        std::memcpy(sequence.get() + sizeof(LV2_Atom_Sequence), events, size);
    plugin->connectPort(tamo_lv2::kControlInPort, sequence.get());
    auto* out = reinterpret_cast<LV2_Atom*>(notify);
    out->type = mapUri(nullptr, LV2_ATOM__Chunk);
    out->size = sizeof notify - sizeof(LV2_Atom);
    plugin->run(kBlock);
    std::vector<Answer> delivered;
    delivered.swap(answers);
    for (const Answer& answer : delivered)
        plugin->workResponse(static_cast<uint32_t>(answer.bytes.size()), answer.bytes.data());
    for (const auto& bus : audio)
        for (float sample : bus)
            check(std::isfinite(sample));
}

void restoreItems(const uint8_t* data, size_t size) {
    struct Item {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size;
        LV2_URID type;
    };
    std::map<LV2_URID, Item> items;
    size_t at = 0;
    while (size - at >= 4) {
        const LV2_URID key = mapUri(nullptr, kKeys[data[at] % 3]);
        const LV2_URID type = mapUri(nullptr, kTypes[data[at + 1] % 4]);
        size_t length = data[at + 2] | size_t{data[at + 3]} << 8;
        at += 4;
        if (length > size - at)
            length = size - at;
        items[key] = {exact(data + at, length), length, type};
        at += length;
    }
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key,
                                                    size_t* itemSize, uint32_t* type,
                                                    uint32_t* flags) -> const void* {
        auto& found = *static_cast<std::map<LV2_URID, Item>*>(handle);
        auto it = found.find(key);
        if (it == found.end())
            return nullptr;
        *itemSize = it->second.size;
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.bytes.get();
    };
    plugin->restore(retrieve, &items, features);
    runBlock(nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* uri : kUris)
        mapUri(nullptr, uri);
    // A kit folder of this process's own: a small kit as every program's map.
    static const testfiles::ScratchFolder folder("lv2fuzz");
    std::vector<int16_t> hit;
    for (int i = 0; i < 400; ++i)
        hit.push_back(static_cast<int16_t>((i * 37 % 2000) - 1000));
    folder.write("Samples/hit.wav", testfiles::wave16(hit, 1, 44100));
    const std::string kit =
        testfiles::sampleMap("Samples", testfiles::padZones(2, [](int) { return "hit.wav"; }));
    for (const char* name : {"Drums.smps", "GM Real Drumset.txt", "GM Jazz Drumset.txt"})
        folder.write(name, kit);
    plugin = Lv2Plugin::create(48000.0, (folder.path().string() + "/").c_str(), features);
    if (plugin == nullptr)
        std::abort();
    for (uint32_t bus = 0; bus < tamo_lv2::kAudioPortCount; ++bus)
        plugin->connectPort(tamo_lv2::kFirstAudioPort + bus, audio[bus]);
    plugin->connectPort(tamo_lv2::kNotifyOutPort, notify);
    plugin->connectPort(tamo_lv2::kKitPort, &kitPort);
    for (uint32_t i = 0; i < tamo_lv2::kParameterPortCount; ++i) {
        parameters[i] = 0.5f;
        plugin->connectPort(tamo_lv2::kFirstParameterPort + i, &parameters[i]);
    }
    plugin->activate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 1) {
        restoreItems(data, size);
        return 0;
    }
    if (mode == 2 && size >= sizeof(float)) {
        float value;
        std::memcpy(&value, data, sizeof value);
        kitPort = value;
        for (float& parameter : parameters)
            parameter = value;
        data += sizeof value;
        size -= sizeof value;
    }
    runBlock(data, size);
    return 0;
}
