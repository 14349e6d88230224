// SoundFont 2 files: a RIFF "sfbk" form with an INFO list, the sample data
// list "sdta" (16-bit frames in "smpl", the low bytes of 24-bit ones in
// "sm24") and the preset data list "pdta" with nine record chunks. A preset
// has zones (pbag) naming instruments; an instrument has zones (ibag) naming
// samples; each zone carries generators (pgen, igen). A first zone without an
// instrument or sample is the global zone whose generators the others take
// as defaults. Preset generators add to the instrument's (attenuation, pan,
// tuning) or narrow them (key and velocity ranges).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "GmDrumMap.h"
#include "KitReaders.h"
#include "SampleFile.h"
#include "SourceFiles.h"

namespace kitimport {

namespace {

// The whole file is held in memory, so loadSoundFont turns down anything above this limit of 1 GiB
// before it allocates the buffer.
constexpr size_t kMaxFileBytes = size_t{1} << 30;
// The bank that findPreset searches first when the caller names no preset.
constexpr int kDrumBank = 128;

// Generator numbers.
enum Generator : uint16_t {
    // These are the numbers stored in the first two bytes of each pgen and igen record, so they
    // can't be renumbered. Offsets come in pairs, a fine one in frames and a coarse one in steps
    // of 32768 frames.
    kStartOffset = 0,
    kEndOffset = 1,
    kStartLoopOffset = 2,
    kEndLoopOffset = 3,
    kStartCoarseOffset = 4,
    kEndCoarseOffset = 12,
    kPan = 17,
    kInstrument = 41,
    kKeyRange = 43,
    kVelocityRange = 44,
    kStartLoopCoarseOffset = 45,
    kAttenuation = 48,
    kEndLoopCoarseOffset = 50,
    kCoarseTune = 51,
    kFineTune = 52,
    kSampleId = 53,
    kSampleModes = 54,
    kScaleTuning = 56,
    kExclusiveClass = 57,
    kRootKey = 58,
    // One more than the highest generator number in the name table. Numbers come straight from the
    // file, so they have to be compared with this before they index kGeneratorNames.
    kGeneratorCount = 61,
};

// Indexed by generator number, so the order matters and the unused and reserved entries must stay
// to keep later names in their places. The names end up in the kit's list of dropped features.
const char* const kGeneratorNames[kGeneratorCount] = {"startAddrsOffset",
                                                      "endAddrsOffset",
                                                      "startloopAddrsOffset",
                                                      "endloopAddrsOffset",
                                                      "startAddrsCoarseOffset",
                                                      "modLfoToPitch",
                                                      "vibLfoToPitch",
                                                      "modEnvToPitch",
                                                      "initialFilterFc",
                                                      "initialFilterQ",
                                                      "modLfoToFilterFc",
                                                      "modEnvToFilterFc",
                                                      "endAddrsCoarseOffset",
                                                      "modLfoToVolume",
                                                      "unused14",
                                                      "chorusEffectsSend",
                                                      "reverbEffectsSend",
                                                      "pan",
                                                      "unused18",
                                                      "unused19",
                                                      "unused20",
                                                      "delayModLFO",
                                                      "freqModLFO",
                                                      "delayVibLFO",
                                                      "freqVibLFO",
                                                      "delayModEnv",
                                                      "attackModEnv",
                                                      "holdModEnv",
                                                      "decayModEnv",
                                                      "sustainModEnv",
                                                      "releaseModEnv",
                                                      "keynumToModEnvHold",
                                                      "keynumToModEnvDecay",
                                                      "delayVolEnv",
                                                      "attackVolEnv",
                                                      "holdVolEnv",
                                                      "decayVolEnv",
                                                      "sustainVolEnv",
                                                      "releaseVolEnv",
                                                      "keynumToVolEnvHold",
                                                      "keynumToVolEnvDecay",
                                                      "instrument",
                                                      "reserved42",
                                                      "keyRange",
                                                      "velRange",
                                                      "startloopAddrsCoarseOffset",
                                                      "keynum",
                                                      "velocity",
                                                      "initialAttenuation",
                                                      "reserved49",
                                                      "endloopAddrsCoarseOffset",
                                                      "coarseTune",
                                                      "fineTune",
                                                      "sampleID",
                                                      "sampleModes",
                                                      "reserved55",
                                                      "scaleTuning",
                                                      "exclusiveClass",
                                                      "overridingRootKey",
                                                      "unused59",
                                                      "endOper"};

// Generators whose meaning the import carries over, or that mean nothing
// without loops.
bool isHandledGenerator(uint16_t number) {
    // kSampleModes falls through to the default, so it can be reported. The instrument zone loop
    // in readSoundFontKit makes its own exception for values whose loop bit is clear.
    switch (number) {
    case kStartOffset:
    case kEndOffset:
    case kStartLoopOffset:
    case kEndLoopOffset:
    case kStartCoarseOffset:
    case kEndCoarseOffset:
    case kPan:
    case kInstrument:
    case kKeyRange:
    case kVelocityRange:
    case kStartLoopCoarseOffset:
    case kAttenuation:
    case kEndLoopCoarseOffset:
    case kCoarseTune:
    case kFineTune:
    case kSampleId:
    case kScaleTuning:
    case kExclusiveClass:
    case kRootKey:
        return true;
    default:
        return false;
    }
}

// Record sizes of the pdta chunks.
constexpr size_t kPresetHeaderSize = 38;
constexpr size_t kBagSize = 4;
constexpr size_t kModulatorSize = 10;
constexpr size_t kGeneratorSize = 4;
constexpr size_t kInstrumentSize = 22;
constexpr size_t kSampleHeaderSize = 46;
// This and the two sample types below are bits of the type word in a sample header, so they are
// tested with & and not compared for equality.
constexpr uint16_t kRomSample = 0x8000;
constexpr uint16_t kRightSample = 2;
constexpr uint16_t kLeftSample = 4;

// Multi-byte fields are put together from single bytes, so the result depends neither on the byte
// order of the host nor on the alignment of p. The caller must make sure that two bytes are there.
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to uint32_t before the shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Names fill a field of 20 bytes that may have no terminating zero. The copy into a string
// supplies one, so strlen stops at the first zero byte or after all 20. Trailing spaces go too,
// which findPreset relies on when it compares names.
std::string fixedName(const uint8_t* p) {
    std::string name(reinterpret_cast<const char*>(p), 20);
    name.resize(std::strlen(name.c_str()));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// A view into SoundFont::bytes that owns nothing. A null data pointer means the chunk was not
// found, while an empty chunk has a pointer and a size of 0.
struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The amount stays as raw bits here, since its reading depends on the generator: ZoneValues takes
// it as a signed number or as two bytes of a range.
struct GeneratorValue {
    uint16_t number;
    uint16_t amount;
};

// Owns the file's bytes, and the spans point into them. Resizing the vector after loading would
// leave the spans dangling, and a copy of the struct would still point into the buffer of the one
// it was copied from.
struct SoundFont {
    std::vector<uint8_t> bytes;
    Span smpl, sm24;
    Span phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

    // Counts the closing record of a list as well, so callers subtract one where they want the
    // number of real entries.
    size_t count(const Span& s, size_t recordSize) const { return s.size / recordSize; }
};

// Walks the sub-chunks of [begin, end); false when a chunk runs past it.
template <typename Visit>
bool walkChunks(const uint8_t* begin, const uint8_t* end, const Visit& visit, std::string* error,
                const std::string& where) {
    // The chunks are visited in file order. A visitor that returns false ends the walk with false,
    // and it has to have set the error itself, as nothing is added here.
    const uint8_t* p = begin;
    while (p < end) {
        if (end - p < 8) {
            *error = where + ": a chunk header is cut short";
            return false;
        }
        const std::string id(reinterpret_cast<const char*>(p), 4);
        const uint32_t size = le32(p + 4);
        // The subtraction can't go negative, since at least 8 bytes are known to remain. Comparing
        // against what is left, and not adding size to p first, keeps a huge claimed size from
        // forming a pointer past the buffer.
        if (size > static_cast<size_t>(end - p - 8)) {
            *error = where + ": chunk '" + id + "' claims " + std::to_string(size) +
                     " bytes, more than the file holds";
            return false;
        }
        if (!visit(id, Span{p + 8, size}))
            return false;
        // Chunks are padded to an even length and the pad byte is not part of the stated size. A
        // chunk of 5 bytes therefore moves p on by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return true;
}

// Reads the file, finds the chunks and checks their sizes, so that later code can index whole
// records without checking again. It does not check the indices inside the records; bagGenerators
// and readSoundFontKit do that as they follow them.
bool loadSoundFont(const std::string& path, SoundFont* sf, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // Opening at the end makes tellg give the file size. The smallest size accepted is the 12
    // bytes of "RIFF", the form size and "sfbk"; a failed tellg gives -1 and is refused by the
    // same test.
    const std::streamoff length = in.tellg();
    if (length < 12 || static_cast<size_t>(length) > kMaxFileBytes) {
        *error =
            path + " is not a SoundFont 2 file (its size is " + std::to_string(length) + " bytes)";
        return false;
    }
    sf->bytes.resize(static_cast<size_t>(length));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(sf->bytes.data()), length);
    const uint8_t* b = sf->bytes.data();
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "sfbk", 4) != 0) {
        *error = path + " is not a SoundFont 2 file (no RIFF sfbk form)";
        return false;
    }
    // The form size counts what follows the first 8 bytes, "sfbk" included, so it is at least 4.
    // In a file of 100 bytes it can be 92 at most; when it is smaller, the bytes after the form
    // are ignored.
    const uint32_t formSize = le32(b + 4);
    if (formSize < 4 || formSize > sf->bytes.size() - 8) {
        *error = path + ": the RIFF form claims " + std::to_string(formSize) +
                 " bytes, more than the file holds";
        return false;
    }
    bool sawSdta = false;
    bool sawPdta = false;
    // Walks the chunks inside one list and stores the spans of those the import knows. Chunks with
    // other names are passed over, and if a name occurs twice, the later chunk replaces the
    // earlier one.
    auto inList = [&](const std::string& listType, const Span& body) {
        const std::string where = path + " LIST " + listType;
        return walkChunks(
            body.data, body.data + body.size,
            [&](const std::string& id, const Span& chunk) {
                if (listType == "sdta") {
                    if (id == "smpl")
                        sf->smpl = chunk;
                    else if (id == "sm24")
                        sf->sm24 = chunk;
                } else if (listType == "pdta") {
                    Span* target = id == "phdr"   ? &sf->phdr
                                   : id == "pbag" ? &sf->pbag
                                   : id == "pmod" ? &sf->pmod
                                   : id == "pgen" ? &sf->pgen
                                   : id == "inst" ? &sf->inst
                                   : id == "ibag" ? &sf->ibag
                                   : id == "imod" ? &sf->imod
                                   : id == "igen" ? &sf->igen
                                   : id == "shdr" ? &sf->shdr
                                                  : nullptr;
                    if (target != nullptr)
                        *target = chunk;
                }
                return true;
            },
            error, where);
    };
    const bool walked = walkChunks(
        b + 12, b + 8 + formSize,
        [&](const std::string& id, const Span& chunk) {
            // Chunks outside a LIST, and lists too short to hold their four-byte type, are skipped
            // without an error.
            if (id != "LIST" || chunk.size < 4)
                return true;
            const std::string listType(reinterpret_cast<const char*>(chunk.data), 4);
            const Span body{chunk.data + 4, chunk.size - 4};
            sawSdta |= listType == "sdta";
            sawPdta |= listType == "pdta";
            // An INFO list is accepted without looking inside, so damage there does not stop the
            // import. Lists of other types are walked, and a broken chunk in one of them fails the
            // load with the error inList has set.
            return listType == "INFO" || inList(listType, body);
        },
        error, path);
    if (!walked)
        return false;
    if (!sawSdta || !sawPdta) {
        *error = path + ": the " + std::string(sawSdta ? "pdta" : "sdta") + " list is missing";
        return false;
    }
    struct Required {
        const char* name;
        const Span* span;
        size_t recordSize;
    };
    const Required required[] = {
        {"phdr", &sf->phdr, kPresetHeaderSize}, {"pbag", &sf->pbag, kBagSize},
        {"pmod", &sf->pmod, kModulatorSize},    {"pgen", &sf->pgen, kGeneratorSize},
        {"inst", &sf->inst, kInstrumentSize},   {"ibag", &sf->ibag, kBagSize},
        {"imod", &sf->imod, kModulatorSize},    {"igen", &sf->igen, kGeneratorSize},
        {"shdr", &sf->shdr, kSampleHeaderSize},
    };
    for (const Required& r : required) {
        // The modulus catches a chunk cut inside a record: a pbag of 10 bytes is two records of 4
        // and a rest of 2. An empty chunk has no rest, so the last test is what refuses it.
        if (r.span->data == nullptr || r.span->size % r.recordSize != 0 ||
            r.span->size / r.recordSize < 1) {
            *error = path + ": the " + r.name + " chunk is " +
                     (r.span->data == nullptr ? "missing" : "not a whole number of records");
            return false;
        }
    }
    // Presets and instruments are followed by a closing record whose bag index ends the range of
    // the last real entry. With two records at least, count - 1 is 1 or more and reading the
    // record after an entry stays inside the chunk.
    if (sf->count(sf->phdr, kPresetHeaderSize) < 2 || sf->count(sf->inst, kInstrumentSize) < 2) {
        *error = path + ": the preset or instrument list lacks its closing record";
        return false;
    }
    if (sf->smpl.data == nullptr) {
        *error = path + ": the smpl chunk is missing";
        return false;
    }
    return true;
}

// The generators of one bag; false when the indices point outside the lists.
bool bagGenerators(const Span& bags, const Span& generators, size_t bag,
                   std::vector<GeneratorValue>* out, size_t* modulators, const Span& mods) {
    // A bag record holds the index of its first generator and of its first modulator. Where they
    // end is known only from the next bag, so the last record serves as an end mark and can't be
    // asked for itself.
    const size_t bagCount = bags.size / kBagSize;
    if (bag + 1 >= bagCount)
        return false;
    const uint8_t* here = bags.data + bag * kBagSize;
    const uint8_t* next = here + kBagSize;
    const size_t first = le16(here);
    const size_t last = le16(next);
    const size_t generatorCount = generators.size / kGeneratorSize;
    // Both ends are checked before anything is read. First equal to last is valid and gives an
    // empty list, which the callers treat as a zone without an instrument or sample.
    if (first > last || last > generatorCount)
        return false;
    // Modulators are counted and not read. The count adds up over the calls, so the kit can report
    // one total for preset and instrument zones.
    const size_t modFirst = le16(here + 2);
    const size_t modLast = le16(next + 2);
    if (modFirst > modLast || modLast > mods.size / kModulatorSize)
        return false;
    *modulators += modLast - modFirst;
    // The caller passes the same vector for bag after bag, so what the previous one left has to
    // go.
    out->clear();
    for (size_t g = first; g < last; ++g) {
        const uint8_t* p = generators.data + g * kGeneratorSize;
        out->push_back({le16(p), le16(p + 2)});
    }
    return true;
}

// The generators in force for one zone, by number. Its accessors supply the value for a generator
// that is absent, so callers need not look first unless they use values.at.
struct ZoneValues {
    std::map<uint16_t, uint16_t> values;
    bool has(uint16_t n) const { return values.count(n) != 0; }
    // Reinterprets the 16 bits as two's complement: 0xFFFF is -1 and 0xFF38 is -200. The fallback
    // is returned only when the generator is absent, not when its value is 0.
    int signedValue(uint16_t n, int fallback = 0) const {
        auto it = values.find(n);
        return it == values.end() ? fallback : static_cast<int16_t>(it->second);
    }
    // The low byte is the lower bound and the high byte the upper one, so 0x3C24 means 36 to 60.
    // Without the generator the zone covers 0 to 127.
    std::pair<int, int> range(uint16_t n) const {
        auto it = values.find(n);
        if (it == values.end())
            return {0, 127};
        return {it->second & 0xFF, it->second >> 8};
    }
};

ZoneValues zoneOf(const std::vector<GeneratorValue>& generators, const ZoneValues& defaults) {
    // The defaults go in first so that the zone's own values replace them. When a generator occurs
    // twice in one bag, the later value wins.
    ZoneValues zone = defaults;
    for (const GeneratorValue& g : generators)
        zone.values[g.number] = g.amount;
    return zone;
}

// Decodes the frames from start up to but not including end into mono floats. The caller must have
// checked that start is below end and that end lies within the smpl chunk.
std::shared_ptr<SampleAudio> sampleAudio(const SoundFont& sf, uint32_t start, uint32_t end,
                                         uint32_t rate) {
    auto audio = std::make_shared<SampleAudio>();
    // A rate no int holds is no rate (the conversion refuses 0).
    audio->rate = rate <= 1000000000u ? static_cast<int>(rate) : 0;
    audio->channels = 1;
    // The low bytes are used only if there is one for each 16-bit frame; with a shorter sm24 chunk
    // the sample is read as 16-bit.
    const bool wide = sf.sm24.data != nullptr && sf.sm24.size >= sf.smpl.size / 2;
    audio->bits = wide ? 24 : 16;
    audio->frames.resize(end - start);
    for (uint32_t i = start; i < end; ++i) {
        const auto high = static_cast<int16_t>(le16(sf.smpl.data + 2 * size_t{i}));
        // Both widths are brought to the 24-bit scale, so one divisor, 2 to the 23rd, serves for
        // both. A 16-bit frame of -32768 becomes -8388608 and then -1.0. With low bytes, high -1
        // and low 255 give -256 + 255 = -1, the smallest step below zero.
        const int value = wide ? high * 256 + sf.sm24.data[i] : high * 256;
        audio->frames[i - start] = static_cast<float>(value / 8388608.0);
    }
    return audio;
}

// One instrument zone as seen through one preset zone, with ranges already intersected and levels
// added. The sample type, id and link are kept for the stereo pairing, and the key and tuning
// fields for the split into single keys.
struct FoundZone {
    Layer layer;
    int keyLow, keyHigh, rootKey;
    // Pitch of key k against the sample's own: (k - rootKey) * keyCents
    // plus tuneCents, in cents.
    double keyCents = 100.0;
    double tuneCents = 0.0;
    int exclusiveClass;
    uint16_t sampleId;
    uint16_t sampleType;
    uint16_t sampleLink;
    std::string instrumentName;
    std::string sampleName;
    // Set on a right sample once a left one has taken its audio, so that it is neither paired
    // again nor turned into a layer of its own.
    bool used = false;
};

bool findPreset(const SoundFont& sf, const std::string& choice, size_t* index, std::string* error,
                const std::string& path) {
    // The closing record is not a preset. loadSoundFont has made sure there are at least two
    // records, so this does not wrap around.
    const size_t presets = sf.count(sf.phdr, kPresetHeaderSize) - 1;
    auto bankOf = [&](size_t i) { return le16(sf.phdr.data + i * kPresetHeaderSize + 22); };
    auto programOf = [&](size_t i) { return le16(sf.phdr.data + i * kPresetHeaderSize + 20); };
    if (choice.empty()) {
        // With no choice given, the preset with the lowest program number in the drum bank is
        // taken, and the first preset in the file if that bank is empty. Testing found first keeps
        // *index from being compared before a match has set it. Among equal programs the earlier
        // one stays.
        bool found = false;
        for (size_t i = 0; i < presets; ++i)
            if (bankOf(i) == kDrumBank && (!found || programOf(i) < programOf(*index))) {
                *index = i;
                found = true;
            }
        if (!found)
            *index = 0;
        if (presets == 0) {
            *error = path + " holds no preset";
            return false;
        }
        return true;
    }
    const size_t colon = choice.find(':');
    if (colon != std::string::npos) {
        char* end = nullptr;
        const long bank = std::strtol(choice.c_str(), &end, 10);
        char* end2 = nullptr;
        const long program = std::strtol(choice.c_str() + colon + 1, &end2, 10);
        // Both numbers must be read to their ends: "128:0" is bank 128, program 0, while "128:x"
        // goes on to the search by name, so names may contain a colon. Once a pair of numbers is
        // recognised, a missing preset is an error and no name is tried.
        if (end == choice.c_str() + colon && *end2 == '\0' && end2 != choice.c_str() + colon + 1) {
            for (size_t i = 0; i < presets; ++i)
                if (bankOf(i) == bank && programOf(i) == program) {
                    *index = i;
                    return true;
                }
            *error = path + " has no preset " + choice + " (tamo-host import --list " + path +
                     " lists them)";
            return false;
        }
    }
    // Names are compared without regard to case, and the first match in file order wins. Only the
    // stored name has had its trailing spaces removed.
    for (size_t i = 0; i < presets; ++i)
        if (lowerCase(fixedName(sf.phdr.data + i * kPresetHeaderSize)) == lowerCase(choice)) {
            *index = i;
            return true;
        }
    *error = path + " has no preset named " + choice + " (tamo-host import --list " + path +
             " lists them)";
    return false;
}

} // namespace

// Adds the presets to what the vector already holds and then sorts all of it by bank and program.
// The stable sort keeps presets that share both numbers in file order, and that first one is also
// the one findPreset returns for "bank:program".
bool listSoundFontPresets(const std::string& file, std::vector<SoundFontPreset>* presets,
                          std::string* error) {
    SoundFont sf;
    if (!loadSoundFont(file, &sf, error))
        return false;
    const size_t count = sf.count(sf.phdr, kPresetHeaderSize) - 1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = sf.phdr.data + i * kPresetHeaderSize;
        presets->push_back({le16(p + 22), le16(p + 20), fixedName(p)});
    }
    std::stable_sort(presets->begin(), presets->end(),
                     [](const SoundFontPreset& a, const SoundFontPreset& b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
                     });
    return true;
}

// Collects the zones of one preset, pairs the stereo halves, splits the zones into single keys and
// groups those into instruments. What can't be carried over is noted in kit->dropped, while broken
// indices return false. On failure the kit may already have its name and some notes, but no
// instruments have been added.
bool readSoundFontKit(const std::string& file, const std::string& choice, Kit* kit,
                      std::string* error, SoundFontPreset* chosen) {
    SoundFont sf;
    if (!loadSoundFont(file, &sf, error))
        return false;
    size_t preset = 0;
    if (!findPreset(sf, choice, &preset, error, file))
        return false;
    const uint8_t* header = sf.phdr.data + preset * kPresetHeaderSize;
    const std::string presetName = fixedName(header);
    if (chosen != nullptr)
        *chosen = {le16(header + 22), le16(header + 20), presetName};
    kit->name = fileStem(file) + " " + presetName;
    // A preset stores only its first bag; the first bag of the next record marks the end. For the
    // last preset that next record is the closing one.
    const size_t bagFirst = le16(header + 24);
    const size_t bagLast = le16(header + kPresetHeaderSize + 24);
    const std::string broken = file + ": the preset data is broken (" + presetName + ")";
    if (bagFirst > bagLast) {
        *error = broken;
        return false;
    }
    const size_t sampleCount = sf.count(sf.shdr, kSampleHeaderSize);
    const size_t instrumentCount = sf.count(sf.inst, kInstrumentSize) - 1;
    const size_t smplFrames = sf.smpl.size / 2;

    std::map<std::string, int> unhandled;
    size_t modulators = 0;
    std::vector<FoundZone> zones;
    // Decoded audio by sample number. Zones that use the same sample share one buffer and differ
    // only in their start and end.
    std::map<uint16_t, std::shared_ptr<SampleAudio>> audioOf;
    std::vector<GeneratorValue> generators;
    ZoneValues presetGlobal;
    for (size_t bag = bagFirst; bag < bagLast; ++bag) {
        if (!bagGenerators(sf.pbag, sf.pgen, bag, &generators, &modulators, sf.pmod)) {
            *error = broken;
            return false;
        }
        // The instrument generator has to be the last in its bag for the zone to count. A bag
        // without it supplies defaults if it is the first one and is ignored anywhere else.
        const bool global = generators.empty() || generators.back().number != kInstrument;
        if (global) {
            if (bag == bagFirst)
                presetGlobal = zoneOf(generators, {});
            continue;
        }
        // The zone is built as a copy before the inner loop runs, because that loop reads the
        // instrument's bags into the same generators vector.
        const ZoneValues presetZone = zoneOf(generators, presetGlobal);
        for (const auto& [number, amount] : presetZone.values)
            if (!isHandledGenerator(number) && number < kGeneratorCount)
                ++unhandled[kGeneratorNames[number]];
        // The at call can't throw: the test above has found the instrument generator at the end of
        // this bag.
        const size_t instrument = presetZone.values.at(kInstrument);
        if (instrument >= instrumentCount) {
            *error = broken;
            return false;
        }
        const uint8_t* inst = sf.inst.data + instrument * kInstrumentSize;
        const std::string instrumentName = fixedName(inst);
        const size_t iFirst = le16(inst + 20);
        const size_t iLast = le16(inst + kInstrumentSize + 20);
        if (iFirst > iLast) {
            *error = broken;
            return false;
        }
        ZoneValues instrumentGlobal;
        for (size_t ibag = iFirst; ibag < iLast; ++ibag) {
            if (!bagGenerators(sf.ibag, sf.igen, ibag, &generators, &modulators, sf.imod)) {
                *error = broken;
                return false;
            }
            if (generators.empty() || generators.back().number != kSampleId) {
                if (ibag == iFirst)
                    instrumentGlobal = zoneOf(generators, {});
                continue;
            }
            const ZoneValues z = zoneOf(generators, instrumentGlobal);
            // A note has to pass both the preset's and the instrument's ranges, so the zone gets
            // their intersection. Preset keys 36 to 60 and instrument keys 48 to 127 leave 48 to
            // 60; if nothing is left, the zone can't sound and is skipped without a note.
            const auto [pkLow, pkHigh] = presetZone.range(kKeyRange);
            const auto [ikLow, ikHigh] = z.range(kKeyRange);
            const auto [pvLow, pvHigh] = presetZone.range(kVelocityRange);
            const auto [ivLow, ivHigh] = z.range(kVelocityRange);
            const int keyLow = std::max(pkLow, ikLow);
            const int keyHigh = std::min(pkHigh, ikHigh);
            const int velocityLow = std::max(pvLow, ivLow);
            const int velocityHigh = std::min(pvHigh, ivHigh);
            if (keyLow > keyHigh || velocityLow > velocityHigh)
                continue;
            // Defaults from the global zone are in z.values too, so such a generator is counted
            // once for each zone that inherits it. sampleModes counts only when its lowest bit
            // asks for a loop.
            for (const auto& [number, amount] : z.values)
                if (!isHandledGenerator(number) && number < kGeneratorCount &&
                    !(number == kSampleModes && (amount & 1) == 0))
                    ++unhandled[number == kSampleModes ? "sampleModes (loop)"
                                                       : kGeneratorNames[number]];
            const uint16_t sampleId = z.values.at(kSampleId);
            // The last sample header is the closing record and no valid target. With 5 records,
            // the ids 0 to 3 are accepted.
            if (sampleId + 1u >= sampleCount) {
                *error = broken;
                return false;
            }
            const uint8_t* s = sf.shdr.data + size_t{sampleId} * kSampleHeaderSize;
            const std::string sampleName = fixedName(s);
            const uint32_t sampleStart = le32(s + 20);
            const uint32_t sampleEnd = le32(s + 24);
            const uint32_t rate = le32(s + 36);
            const uint16_t sampleType = le16(s + 44);
            // This comes before the bounds check because the positions of a ROM sample do not
            // refer to the smpl chunk. Such a zone is noted and skipped, and the rest of the
            // preset is still imported.
            if (sampleType & kRomSample) {
                kit->dropped.push_back(instrumentName + ": ROM sample " + sampleName +
                                       " not imported");
                continue;
            }
            if (sampleStart >= sampleEnd || sampleEnd > smplFrames || rate == 0) {
                *error = file + ": sample " + sampleName + " lies outside the sample data";
                return false;
            }
            // Start and end are counted from the beginning of the sample, not of the smpl chunk. A
            // coarse offset of 1 with a fine one of -100 gives 32768 - 100 = 32668. The sums use
            // 64 bits, since a coarse offset can reach 32767 steps.
            const int64_t start = int64_t{z.signedValue(kStartOffset)} +
                                  32768 * int64_t{z.signedValue(kStartCoarseOffset)};
            // The end offset is applied to the sample's length: 1000 frames with an offset of -200
            // play up to frame 800. A positive sum would reach past the decoded audio, so the next
            // test drops that zone.
            const int64_t end = int64_t{sampleEnd - sampleStart} + z.signedValue(kEndOffset) +
                                32768 * int64_t{z.signedValue(kEndCoarseOffset)};
            if (start < 0 || end <= start || end > int64_t{sampleEnd - sampleStart}) {
                kit->dropped.push_back(instrumentName + ": zone of sample " + sampleName +
                                       " has offsets outside its sample");
                continue;
            }
            // The whole sample is decoded at its first use, not just this zone's part, as another
            // zone may need a different stretch of it.
            auto& audio = audioOf[sampleId];
            if (audio == nullptr)
                audio = sampleAudio(sf, sampleStart, sampleEnd, rate);
            FoundZone found;
            found.layer.sample.audio = audio;
            found.layer.sample.start = start;
            found.layer.sample.end = end;
            found.layer.sample.name = sampleName;
            // Velocity 0 is a note-off in MIDI, so a range that starts there is raised to 1.
            found.layer.velocityLow = std::max(velocityLow, 1);
            found.layer.velocityHigh = velocityHigh;
            // Attenuation is in tenths of a decibel and both levels add up. A sum of 200 is 20 dB,
            // hence a gain of 0.1. Negative sums count as 0, so a zone is not made louder than its
            // sample.
            const int attenuation =
                z.signedValue(kAttenuation) + presetZone.signedValue(kAttenuation);
            found.layer.gain = std::pow(10.0, -std::max(attenuation, 0) / 200.0);
            // Pan runs from -500 to 500, which maps to -1 to 1. The preset's share can push the
            // sum beyond that, as -300 and -250 give -1.1, so it is clamped.
            found.layer.pan =
                std::clamp((z.signedValue(kPan) + presetZone.signedValue(kPan)) / 500.0, -1.0, 1.0);
            found.keyLow = keyLow;
            found.keyHigh = keyHigh;
            // A root key generator that is absent or negative leaves the choice to the original
            // key in the sample header.
            const int root = z.signedValue(kRootKey, -1) >= 0 ? z.signedValue(kRootKey)
                                                              : static_cast<int>(s[40]);
            found.rootKey = std::clamp(root, 0, 127);
            found.keyCents = z.signedValue(kScaleTuning, 100);
            // Coarse tuning is in semitones and the rest in cents. The header's correction is a
            // signed byte, hence the cast. Coarse 1, fine -20 and a correction of 5, with no
            // preset tuning, give 100 - 20 + 5 = 85 cents.
            found.tuneCents = 100.0 * z.signedValue(kCoarseTune) + z.signedValue(kFineTune) +
                              100.0 * presetZone.signedValue(kCoarseTune) +
                              presetZone.signedValue(kFineTune) + static_cast<int8_t>(s[41]);
            found.exclusiveClass = z.signedValue(kExclusiveClass);
            found.sampleId = sampleId;
            found.sampleType = sampleType;
            found.sampleLink = le16(s + 42);
            found.instrumentName = instrumentName;
            found.sampleName = sampleName;
            zones.push_back(std::move(found));
        }
    }
    if (zones.empty()) {
        *error = file + ": preset " + presetName + " has no zone with a sample";
        return false;
    }

    // A left sample and the right one it links to, on the same keys and
    // velocities, become one stereo layer.
    for (FoundZone& left : zones) {
        // A left sample that finds no partner stays a mono layer with its own pan, and so does a
        // right one that no left sample claims.
        if (left.used || (left.sampleType & kLeftSample) == 0)
            continue;
        for (FoundZone& right : zones) {
            // The link is followed from left to right only; the right sample's own link is not
            // looked at. The ranges must be equal, since the merged layer has just one set of keys
            // and velocities.
            if (right.used || &right == &left || (right.sampleType & kRightSample) == 0 ||
                right.sampleId != left.sampleLink || right.keyLow != left.keyLow ||
                right.keyHigh != left.keyHigh ||
                right.layer.velocityLow != left.layer.velocityLow ||
                right.layer.velocityHigh != left.layer.velocityHigh)
                continue;
            left.layer.sample.rightAudio = right.layer.sample.audio;
            left.layer.sample.rightStart = right.layer.sample.start;
            left.layer.sample.rightEnd = right.layer.sample.end;
            // Each side now has its own channel, so the pan that used to separate them is reset to
            // the centre. The two gains become one by their geometric mean: 1.0 and 0.25 give 0.5.
            left.layer.pan = 0.0;
            left.layer.gain = std::sqrt(left.layer.gain * right.layer.gain);
            right.used = true;
            break;
        }
    }

    // The module plays a sample at its own pitch on every key, so a zone
    // whose keys sound transposed (any key but the root, or a tuning) becomes
    // one zone per key, each with its sample declared at the rate that plays
    // it at that key's pitch. The frames are copied only when the kit is
    // written.
    auto retuned = [](const SampleSource& sample, double cents) {
        // The copy named plain is taken before make is replaced, so the function reads the source
        // as it was and does not call itself. It is captured by value because it runs long after
        // this call has returned.
        SampleSource plain = sample;
        SampleSource shifted = sample;
        shifted.make = [plain, cents](SampleAudio* audio, std::string* error) {
            if (!readSample(plain, audio, error))
                return false;
            // Raising the declared rate raises the pitch: 1200 cents double it, from 44100 to
            // 88200, and -1200 halve it. The clamp keeps the rounded value positive and within an
            // int.
            const double rate = audio->rate * std::pow(2.0, cents / 1200.0);
            audio->rate = static_cast<int>(std::lround(std::clamp(rate, 1.0, 1e7)));
            return true;
        };
        return shifted;
    };
    std::vector<FoundZone> keyed;
    for (const FoundZone& zone : zones) {
        if (zone.used)
            continue;
        // Scale tuning needs no test here, as it has no effect on the root key itself. Such a zone
        // keeps its sample source unchanged.
        const bool atItsPitch =
            zone.keyLow == zone.keyHigh && zone.rootKey == zone.keyLow && zone.tuneCents == 0.0;
        if (atItsPitch) {
            keyed.push_back(zone);
            continue;
        }
        // The zone is still imported in full; the entry only tells the user that the sample plays
        // transposed on all of its keys.
        if (zone.rootKey < zone.keyLow || zone.rootKey > zone.keyHigh)
            kit->dropped.push_back(zone.instrumentName + ": sample " + zone.sampleName +
                                   " has root key " + std::to_string(zone.rootKey) +
                                   " outside keys " + keyText(zone.keyLow, zone.keyHigh) +
                                   "; each key keeps its pitch");
        for (int key = zone.keyLow; key <= zone.keyHigh; ++key) {
            FoundZone one = zone;
            // With root 60, 50 cents per key and a tuning of 10, key 64 gets 4 * 50 + 10 = 210
            // cents. A scale tuning of 0 gives all keys the same pitch.
            const double cents = (key - zone.rootKey) * zone.keyCents + zone.tuneCents;
            one.layer.sample = retuned(zone.layer.sample, cents);
            // The transposition now lies in the sample's rate, so the key becomes its own root;
            // keeping the old root would describe the shift a second time.
            one.keyLow = one.keyHigh = one.rootKey = key;
            keyed.push_back(std::move(one));
        }
    }

    // Holds positions in kit->instruments and not pointers, because the vector may move its
    // elements as it grows.
    std::map<std::pair<int, int>, size_t> instrumentOf;
    for (const FoundZone& zone : keyed) {
        const auto range = std::make_pair(zone.keyLow, zone.keyHigh);
        auto found = instrumentOf.find(range);
        // By now each zone covers a single key, so this makes one instrument per key. The first
        // zone on a key decides the name, label and choke group; later ones add just their layers.
        if (found == instrumentOf.end()) {
            Instrument instrument;
            const GmDrum* gm = gmDrum(zone.rootKey);
            instrument.name = zone.sampleName.empty() ? zone.instrumentName : zone.sampleName;
            if (gm != nullptr && zone.keyLow == zone.keyHigh)
                instrument.label = gm->label;
            instrument.rootKey = zone.rootKey;
            instrument.keyLow = zone.keyLow;
            instrument.keyHigh = zone.keyHigh;
            // Exclusive class 0 means that the zone belongs to no group, which the kit writes as
            // -1.
            instrument.chokeGroup = zone.exclusiveClass != 0 ? zone.exclusiveClass : -1;
            // The size is taken before push_back, so it is the index the new instrument is about
            // to get.
            found = instrumentOf.emplace(range, kit->instruments.size()).first;
            kit->instruments.push_back(instrument);
        }
        kit->instruments[found->second].layers.push_back(zone.layer);
    }
    // The map is ordered by name, so the notes come out in the same order for the same file.
    for (const auto& [name, count] : unhandled)
        kit->dropped.push_back("generator " + name + " not imported (" + std::to_string(count) +
                               (count == 1 ? " zone)" : " zones)"));
    if (modulators > 0)
        kit->dropped.push_back(std::to_string(modulators) + " modulators not imported");
    return true;
}

} // namespace kitimport
