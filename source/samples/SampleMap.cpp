// Map layout: four header fields (the text "mox samples", free text, the
// sample folder, free text), then zone records of 14 fields each, until one
// cannot be read: pad (1-based), start frame, length, root key, name, sample
// file, velocity low and high, key low and high, gain left and right, voice
// group, group limit. A map whose fourth header field holds the word
// "alternatives" adds two fields to every record: the zone's set (0: none)
// and the set's mode (1 round robin, 2 random).
#include "samples/SampleMap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Common/AudioFile.h"
#include "Common/BoundedText.h"
#include "Common/FileStream.h"
#include "Common/Limits.h"
#include "Common/RateConverter.h"
#include "platform/Platform.h"
#include "samples/KitMapSearch.h"
#include "samples/MapFieldReader.h"

namespace {

constexpr char kMapHeader[] = "mox samples";
constexpr char kAlternativesWord[] = "alternatives";
constexpr size_t kHeaderLimit = 128;
constexpr size_t kFreeTextLimit = 256;
constexpr size_t kFolderLimit = 256;
constexpr size_t kFileNameLimit = 128;

constexpr int32_t kMaxKey = 127;
constexpr int32_t kMaxVelocity = 127;
constexpr float kMaxGain = static_cast<float>(kZoneGainLimit);
// Headroom of every conversion buffer beyond the expected length.
constexpr int64_t kConversionHeadroom = 1024;

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A drive path (letter, colon, backslash) or a network path (two backslashes).
bool isAbsoluteFolder(const char* folder) {
    if (isLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\')
        return true;
    return folder[0] == '\\' && folder[1] == '\\';
}

// A buffer of `count` floats about to be filled, or null when the count is
// out of reach.
float* allocateFloats(int64_t count) {
    if (count <= 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(float))
        return nullptr;
    float* floats = new (std::nothrow) float[static_cast<size_t>(count)];
    if (floats != nullptr)
        platformPrepareFill(floats, static_cast<size_t>(count) * sizeof(float));
    return floats;
}

// Owns a float buffer until released.
struct FloatBuffer {
    explicit FloatBuffer(int64_t count) : data(allocateFloats(count)) {}
    ~FloatBuffer() { delete[] data; }
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    float* release() {
        float* taken = data;
        data = nullptr;
        return taken;
    }
    float* data;
};

// The block a file that needs converting is read into, kept from zone to
// zone: the loader touches fresh memory only for the zones' own buffers.
struct ScratchBuffer {
    ScratchBuffer() = default;
    ~ScratchBuffer() { delete[] data; }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    // Room for `count` floats; null when it cannot be had.
    float* reserve(int64_t count) {
        if (count > size) {
            delete[] data;
            data = allocateFloats(count);
            size = data != nullptr ? count : 0;
        }
        return data;
    }
    float* data = nullptr;
    int64_t size = 0;
};

// The bytes every sample file of a map is read ahead through: one block for
// all of them, so that each file does not take fresh memory for its own.
struct ReadAheadBlock {
    ReadAheadBlock() = default;
    ~ReadAheadBlock() { delete[] bytes; }
    ReadAheadBlock(const ReadAheadBlock&) = delete;
    ReadAheadBlock& operator=(const ReadAheadBlock&) = delete;
    // Lends the block to `file`; without memory for it the file uses its own.
    void lendTo(AudioFile& file) {
        if (bytes == nullptr) {
            bytes = new (std::nothrow) uint8_t[AudioFile::kReadAheadBytes];
            if (bytes == nullptr)
                return;
            platformPrepareFill(bytes, AudioFile::kReadAheadBytes);
        }
        file.useReadAheadBuffer(bytes);
    }
    uint8_t* bytes = nullptr;
};

// Frames of output the conversion of `frames` frames at `converter`'s rates
// is given room for; 0 when that is out of reach.
int32_t conversionCapacity(const RateConverter& converter, int32_t frames, double fileRate,
                           double hostRate) {
    const double expected = std::floor(hostRate / fileRate * static_cast<double>(frames));
    int64_t capacity = static_cast<int64_t>(expected) + kConversionHeadroom;
    if (capacity < converter.maxOutput(frames))
        capacity = converter.maxOutput(frames);
    return capacity > INT32_MAX / 2 ? 0 : static_cast<int32_t>(capacity);
}

// Field numbers of a zone record, 1-based as a map's reader counts them.
enum RecordField : int32_t {
    kFieldPad = 1,
    kFieldStart,
    kFieldLength,
    kFieldRootKey,
    kFieldName,
    kFieldSample,
    kFieldVelocityLow,
    kFieldVelocityHigh,
    kFieldKeyLow,
    kFieldKeyHigh,
    kFieldGainLeft,
    kFieldGainRight,
    kFieldGroup,
    kFieldGroupLimit,
    kFieldSet, // these two only in maps that declare alternatives
    kFieldSetMode,
};

struct MapContext {
    MapFieldReader& reader;
    const char* sampleFolder; // null when the folder did not fit
    double hostRate;
    SampleMapObserver* observer; // null when nobody watches (the module)
    bool alternatives = false;   // the records carry a set and a mode
    int32_t zone = -1;           // the record being read; -1 in the header
    int64_t fieldBegin = 0;      // the first byte of the latest field
    MapStop stop;
    ScratchBuffer scratch; // files that need converting are read into it
    ReadAheadBlock readAhead;

    // Each read notes where its field begins and tells the observer.
    int32_t readInteger(int32_t field) {
        const int32_t value = reader.readInteger();
        report(field, value, -1.0f, nullptr);
        return value;
    }
    float readReal(int32_t field) {
        const float value = reader.readReal();
        report(field, -1, value, nullptr);
        return value;
    }
    bool readText(int32_t field, char* out, size_t limit) {
        const bool read = reader.readText(out, limit);
        report(field, -1, -1.0f, out);
        return read;
    }
    void report(int32_t field, int32_t integer, float real, const char* text) {
        fieldBegin = reader.fieldStart();
        if (observer != nullptr)
            observer->fieldRead(
                {zone, field, fieldBegin, reader.offset(), reader.lastEnd(), integer, real, text});
    }

    // Records the first reason the map stops for, at the latest field; false.
    bool fail(MapFailure reason, int32_t field, AudioFileFailure sample = AudioFileFailure::None) {
        if (stop.reason == MapFailure::None)
            stop = {reason, zone, field, fieldBegin, sample};
        return false;
    }
    // A number field that gave -1: no digits, a '-', an eleventh digit, or the end.
    bool failNumber(int32_t field) {
        return fail(reader.lastEnd() == MapFieldEnd::EndOfText ? MapFailure::TextEnded
                                                               : MapFailure::NotANumber,
                    field);
    }
    // A text field that kept nothing, or met the end of the text.
    bool failText(int32_t field, MapFailure empty) {
        return fail(reader.lastEnd() == MapFieldEnd::EndOfText ? MapFailure::TextEnded : empty,
                    field);
    }
};

// Reads `frames` frames into `target` in blocks; false (the reason on the
// map) when a block does not come whole.
bool readBlocks(MapContext& map, AudioFile& file, int32_t frames, int32_t channels, float* target) {
    for (int32_t done = 0; done < frames;) {
        const int32_t block = frames - done < kReadBlockFrames ? frames - done : kReadBlockFrames;
        if (file.readFrames(block, target + static_cast<size_t>(done) * channels) != block)
            return map.fail(MapFailure::SampleRefused, kFieldSample, file.failure());
        done += block;
    }
    return true;
}

// Reads `frames` frames block by block through the scratch block and converts
// each into `converted` as it comes, exactly as the whole signal at once
// would convert. Answers the frames converted; -1 (the reason on the map)
// when a block does not come whole or the scratch block cannot be had.
int32_t readConverting(MapContext& map, AudioFile& file, RateConverter& converter, int32_t frames,
                       int32_t channels, float* converted, int32_t capacity) {
    float* block = map.scratch.reserve(int64_t{kReadBlockFrames} * channels);
    if (block == nullptr) {
        map.fail(MapFailure::OutOfMemory, kFieldSample);
        return -1;
    }
    int32_t written = 0;
    for (int32_t done = 0; done < frames;) {
        const int32_t count = frames - done < kReadBlockFrames ? frames - done : kReadBlockFrames;
        if (file.readFrames(count, block) != count) {
            map.fail(MapFailure::SampleRefused, kFieldSample, file.failure());
            return -1;
        }
        written += converter.processPiece(block, count, channels,
                                          converted + static_cast<size_t>(written) * channels,
                                          capacity - written);
        done += count;
    }
    return written;
}

// Frames from startFrame to the end of the file's sample data, as floats at
// the host's rate. A file at another rate is converted block by block into
// the zone's own buffer as it is read; one at the host's rate, or one whose
// ratio cannot be converted, is read straight into the zone's buffer. False
// (and no samples) when the file cannot be opened, has a shape that is not
// converted, holds no frames from startFrame on, or fails to deliver a block.
bool readZoneSample(MapContext& map, SampleZone& zone, AudioFile& file) {
    if (!file.open(FileStream::kModeRead))
        return map.fail(MapFailure::SampleRefused, kFieldSample, file.failure());
    const int32_t channels = file.channelCount();
    if (file.bytesPerFrame() < 2 || file.bytesPerFrame() > 6 || channels < 1 || channels > 2 ||
        !file.isConvertible())
        return map.fail(MapFailure::SampleRefused, kFieldSample, file.shapeFailure());
    file.seekFrame(zone.startFrame);
    // Only the frames from startFrame to the end of the sample data exist.
    const int32_t frames = file.frameCount() - zone.startFrame;
    if (frames <= 0)
        return map.fail(MapFailure::NoFrames, kFieldSample);

    const double fileRate = static_cast<double>(file.sampleRate());
    RateConverter converter;
    converter.setRates(fileRate, map.hostRate);
    const bool convertible = fileRate != map.hostRate && converter.stepSize() != 0.0;
    const int32_t capacity =
        convertible ? conversionCapacity(converter, frames, fileRate, map.hostRate) : 0;
    // Without room for the converted samples the zone keeps them at the
    // file's rate, as it does with a ratio out of range.
    FloatBuffer converted(int64_t{capacity} * channels);
    if (converted.data != nullptr) {
        const int32_t written =
            readConverting(map, file, converter, frames, channels, converted.data, capacity);
        if (written < 0)
            return false;
        file.close();
        zone.stereo = channels == 2;
        if (written > 0) {
            zone.frameCount = written;
            zone.samples = converted.release();
            return true;
        }
        // A single frame converts into none when down-sampling: the zone
        // keeps that frame, which is still in the scratch block.
        if (frames > kReadBlockFrames)
            return map.fail(MapFailure::NoFrames, kFieldSample);
        FloatBuffer own(int64_t{frames} * channels);
        if (own.data == nullptr)
            return map.fail(MapFailure::OutOfMemory, kFieldSample);
        std::memcpy(own.data, map.scratch.data,
                    static_cast<size_t>(frames) * channels * sizeof(float));
        zone.frameCount = frames;
        zone.samples = own.release();
        return true;
    }
    FloatBuffer own(int64_t{frames} * channels);
    if (own.data == nullptr)
        return map.fail(MapFailure::OutOfMemory, kFieldSample);
    if (!readBlocks(map, file, frames, channels, own.data))
        return false;
    file.close();
    zone.stereo = channels == 2;
    zone.frameCount = frames;
    zone.samples = own.release();
    return true;
}

// Reads the sample file field and loads that file's sample.
bool loadZoneSample(MapContext& map, SampleZone& zone) {
    char fileField[kFileNameLimit + 1];
    if (!map.readText(kFieldSample, fileField, kFileNameLimit))
        return map.failText(kFieldSample, MapFailure::EmptySampleField);
    if (map.sampleFolder == nullptr)
        return map.fail(MapFailure::SampleFolderTooLong, kFieldSample);
    char path[kPathSize];
    if (!joinPath(path, sizeof path, map.sampleFolder, fileField))
        return map.fail(MapFailure::SamplePathTooLong, kFieldSample);
    AudioFile file(path);
    map.readAhead.lendTo(file);
    const bool loaded = readZoneSample(map, zone, file);
    if (map.observer != nullptr)
        map.observer->sampleOpened(map.zone, path, file);
    return loaded;
}

// Reads one zone record, applying each field's rule. False when the record
// breaks a rule or its sample could not be loaded; all fields after the name
// are read either way.
bool readZone(MapContext& map, SampleZone& zone) {
    const int32_t padValue = map.readInteger(kFieldPad);
    if (padValue < 0)
        return map.failNumber(kFieldPad);
    if (padValue < 1)
        return map.fail(MapFailure::PadBelowOne, kFieldPad);
    zone.pad = padValue - 1;
    const int32_t start = map.readInteger(kFieldStart);
    if (start < 0)
        return map.failNumber(kFieldStart);
    zone.startFrame = start;
    // The length field is checked by nobody: the file decides the length.
    map.readInteger(kFieldLength);
    const int32_t root = map.readInteger(kFieldRootKey);
    if (root < 0)
        return map.failNumber(kFieldRootKey);
    if (root < 1 || root > kMaxKey)
        return map.fail(MapFailure::RootKeyOutOfRange, kFieldRootKey);
    zone.rootKey = static_cast<int8_t>(root);
    if (!map.readText(kFieldName, zone.name, kZoneNameLimit))
        return map.failText(kFieldName, MapFailure::EmptyName);

    const bool loaded = loadZoneSample(map, zone);

    const int32_t velocityLow = map.readInteger(kFieldVelocityLow);
    const int32_t velocityHigh = map.readInteger(kFieldVelocityHigh);
    const bool velocitiesKept =
        velocityLow >= 1 && velocityHigh <= kMaxVelocity && velocityLow <= velocityHigh;
    zone.velocityLow = static_cast<int8_t>(velocitiesKept ? velocityLow : 1);
    zone.velocityHigh = static_cast<int8_t>(velocitiesKept ? velocityHigh : kMaxVelocity);

    const int32_t keyLow = map.readInteger(kFieldKeyLow);
    int32_t keyHigh = map.readInteger(kFieldKeyHigh);
    // The table has no key above 127.
    if (keyHigh > kMaxKey)
        keyHigh = kMaxKey;
    const bool keysKept = keyLow >= 1 && keyLow <= root && root <= keyHigh;
    zone.keyLow = static_cast<int8_t>(keysKept ? keyLow : root);
    zone.keyHigh = static_cast<int8_t>(keysKept ? keyHigh : root);

    const float gainLeft = map.readReal(kFieldGainLeft);
    zone.gainLeft = gainLeft > 0.0f && gainLeft < kMaxGain ? gainLeft : 1.0;
    const float gainRight = map.readReal(kFieldGainRight);
    zone.gainRight = gainRight > 0.0f && gainRight < kMaxGain ? gainRight : 1.0;

    const int32_t group = map.readInteger(kFieldGroup);
    zone.group = group < 0 ? 0 : group;
    const int32_t limit = map.readInteger(kFieldGroupLimit);
    zone.groupLimit = limit < 0 ? 0 : limit;

    if (map.alternatives) {
        const int32_t set = map.readInteger(kFieldSet);
        zone.setNumber = set < 0 ? 0 : set;
        const int32_t mode = map.readInteger(kFieldSetMode);
        zone.setMode = mode == static_cast<int32_t>(AlternativeMode::Random)
                           ? AlternativeMode::Random
                           : AlternativeMode::RoundRobin;
    }
    return loaded && zone.samples != nullptr;
}

void enterZone(SampleZone** table, SampleZone* zone) {
    for (int key = zone->keyLow; key <= zone->keyHigh; ++key)
        for (int velocity = zone->velocityLow; velocity <= zone->velocityHigh; ++velocity)
            table[key * kMidiVelocityCount + velocity] = zone;
}

// Zones that later zones hid from every cell can never be played or
// released through the table; they go now. `accepted` is linked through
// releaseNext.
void releaseHiddenZones(SampleZone** table, SampleZone* accepted) {
    for (int i = 0; i < kKeyMapCells; ++i)
        if (table[i] != nullptr)
            table[i]->releaseListed = true;
    while (accepted != nullptr) {
        SampleZone* next = accepted->releaseNext;
        accepted->releaseNext = nullptr;
        if (accepted->releaseListed)
            accepted->releaseListed = false;
        else
            delete accepted;
        accepted = next;
    }
}

bool isWordCharacter(char c) {
    return isLetter(c) || (c >= '0' && c <= '9');
}

// The word stands in the text on its own: not as part of a longer word.
bool holdsWord(const char* text, const char* word) {
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(text, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == text || !isWordCharacter(at[-1]);
        if (startsWord && !isWordCharacter(at[length]))
            return true;
    }
    return false;
}

bool readHeader(MapContext& map, char (&folderField)[kFolderLimit + 1]) {
    char header[kHeaderLimit + 1];
    char freeText[kFreeTextLimit + 1];
    if (!map.readText(1, header, kHeaderLimit))
        return map.failText(1, MapFailure::EmptyHeaderField);
    if (!map.readText(2, freeText, kFreeTextLimit))
        return map.failText(2, MapFailure::EmptyHeaderField);
    if (!map.readText(3, folderField, kFolderLimit))
        return map.failText(3, MapFailure::EmptyHeaderField);
    if (!map.readText(4, freeText, kFreeTextLimit))
        return map.failText(4, MapFailure::EmptyHeaderField);
    map.alternatives = holdsWord(freeText, kAlternativesWord);
    if (std::strcmp(header, kMapHeader) != 0) {
        map.fieldBegin = 0;
        return map.fail(MapFailure::NotASampleMap, 1);
    }
    return true;
}

// The leader of set `number` among the zones accepted so far; null when the
// set has none yet.
SampleZone* leaderOf(SampleZone* accepted, int32_t number) {
    for (SampleZone* zone = accepted; zone != nullptr; zone = zone->releaseNext)
        if (zone->setRole == SetRole::Leader && zone->setNumber == number)
            return zone;
    return nullptr;
}

// Decides the zone's place among the sets before anybody is told about it:
// the first zone of a set leads it, later ones join it while it has room.
// False when the leader's set cannot be had.
bool placeInSet(MapContext& map, SampleZone* accepted, SampleZone& zone) {
    if (zone.setNumber == 0)
        return true;
    SampleZone* leader = leaderOf(accepted, zone.setNumber);
    if (leader == nullptr) {
        zone.set = new (std::nothrow) ZoneSet;
        if (zone.set == nullptr)
            return map.fail(MapFailure::OutOfMemory, kFieldSet);
        zone.set->members[0] = &zone;
        zone.set->count = 1;
        zone.set->declared = 1;
        zone.set->mode = zone.setMode;
        zone.setRole = SetRole::Leader;
        return true;
    }
    zone.leader = leader;
    ++leader->set->declared;
    zone.setRole = leader->set->count < kMaxAlternatives ? SetRole::Alternative : SetRole::LeftOut;
    return true;
}

int32_t readZones(MapContext& map, SampleZone** table) {
    int32_t count = 0;
    SampleZone* accepted = nullptr;
    for (;;) {
        auto* zone = new (std::nothrow) SampleZone;
        if (zone == nullptr) {
            map.fail(MapFailure::OutOfMemory, 0);
            break;
        }
        ++map.zone;
        const bool read = readZone(map, *zone) && placeInSet(map, accepted, *zone);
        // The text ending where a record would begin is the map's own end.
        const bool mapEnd = map.stop.reason == MapFailure::TextEnded && map.stop.field == kFieldPad;
        if (mapEnd)
            map.stop.reason = MapFailure::None;
        if (map.observer != nullptr && !mapEnd)
            map.observer->zoneRead(map.zone, *zone, read);
        if (!read || zone->setRole == SetRole::LeftOut) {
            delete zone;
            if (!read)
                break;
            continue;
        }
        if (zone->setRole == SetRole::Alternative) {
            ZoneSet& set = *zone->leader->set;
            set.members[set.count++] = zone; // the leader's set owns it from here
            ++count;
            continue;
        }
        enterZone(table, zone);
        zone->releaseNext = accepted;
        accepted = zone;
        ++count;
    }
    releaseHiddenZones(table, accepted);
    return count;
}

int32_t readMap(FileStream& stream, const char* moduleFolder, SampleZone** table, double hostRate,
                SampleMapObserver* observer) {
    MapFieldReader reader(stream);
    MapContext map{reader, nullptr, hostRate, observer, false, -1, 0, MapStop{}, {}, {}};
    char folderField[kFolderLimit + 1];
    int32_t count = 0;
    if (readHeader(map, folderField)) {
        char sampleFolder[kPathSize];
        bool folderFits = false;
        if (isAbsoluteFolder(folderField)) {
            std::memcpy(sampleFolder, folderField, std::strlen(folderField) + 1);
            folderFits = true;
        } else if (moduleFolder != nullptr) {
            folderFits = joinPath(sampleFolder, sizeof sampleFolder, moduleFolder, folderField);
        }
        map.sampleFolder = folderFits ? sampleFolder : nullptr;
        count = readZones(map, table);
    }
    if (observer != nullptr)
        observer->mapEnded(map.stop, count);
    return count;
}

// A map that could not even be opened.
int32_t refuseMap(MapFailure reason, SampleMapObserver* observer) {
    if (observer != nullptr)
        observer->mapEnded({reason, -1, 0, 0, AudioFileFailure::None}, 0);
    return 0;
}

} // namespace

const char* mapFailureText(MapFailure failure) {
    struct FailureText {
        MapFailure failure;
        const char* text;
    };
    // Every reason once, in the enumeration's order.
    static constexpr FailureText kTexts[] = {
        {MapFailure::None, "the map was read to its end"},
        {MapFailure::NoModuleFolder, "the module's folder is not known"},
        {MapFailure::MapPathTooLong, "the map's path is too long"},
        {MapFailure::CannotOpenMap, "the map file is missing or cannot be read"},
        {MapFailure::TextEnded, "the text ends inside the field"},
        {MapFailure::EmptyHeaderField, "a header field is empty"},
        {MapFailure::NotASampleMap, "the first field is not \"mox samples\""},
        {MapFailure::NotANumber, "not a number"},
        {MapFailure::PadBelowOne, "pad 0 (pads count from 1)"},
        {MapFailure::RootKeyOutOfRange, "the root key lies outside 1..127"},
        {MapFailure::EmptyName, "the zone name is empty"},
        {MapFailure::EmptySampleField, "the sample file name is empty"},
        {MapFailure::SampleFolderTooLong, "the sample folder's path is too long"},
        {MapFailure::SamplePathTooLong, "the sample file's path is too long"},
        {MapFailure::SampleRefused, "the sample file cannot be used"},
        {MapFailure::NoFrames, "the sample holds no frames from the start frame on"},
        {MapFailure::OutOfMemory, "out of memory"},
    };
    static_assert(sizeof kTexts / sizeof kTexts[0] ==
                      static_cast<size_t>(MapFailure::OutOfMemory) + 1,
                  "one text per reason");
    const auto index = static_cast<size_t>(failure);
    if (index >= sizeof kTexts / sizeof kTexts[0] || kTexts[index].failure != failure)
        return "unknown reason";
    return kTexts[index].text;
}

int32_t loadSampleMap(const char* mapFileName, SampleZone** zoneTable, double hostSampleRate,
                      SampleMapObserver* observer) {
    if (zoneTable == nullptr)
        return 0;
    releaseZones(zoneTable);
    if (mapFileName == nullptr)
        return refuseMap(MapFailure::CannotOpenMap, observer);
    // An absolute path stands as it is; its folder is where relative sample
    // folders start.
    char moduleFolder[kPathSize];
    const bool absolute = isAbsoluteFolder(mapFileName);
    if (absolute) {
        if (std::strlen(mapFileName) >= sizeof moduleFolder)
            return refuseMap(MapFailure::MapPathTooLong, observer);
        copyBounded(moduleFolder, mapFileName, sizeof moduleFolder);
    } else if (!platformModulePath(moduleFolder, sizeof moduleFolder)) {
        return refuseMap(MapFailure::NoModuleFolder, observer);
    }
    char* lastSeparator = std::strrchr(moduleFolder, '\\');
    if (lastSeparator == nullptr)
        return refuseMap(MapFailure::NoModuleFolder, observer);
    *lastSeparator = '\0';
    if (absolute)
        return loadSampleMapFile(mapFileName, moduleFolder, zoneTable, hostSampleRate, observer);
    // Beside the module, else in the user's kit folder, whose maps take their
    // sample folders from there.
    char mapPath[kPathSize];
    char mapFolder[kPathSize];
    if (findKitMap(mapFileName, moduleFolder, mapPath, sizeof mapPath, mapFolder,
                   sizeof mapFolder) != KitMapPlace::None)
        return loadSampleMapFile(mapPath, mapFolder, zoneTable, hostSampleRate, observer);
    if (!joinPath(mapPath, sizeof mapPath, moduleFolder, mapFileName))
        return refuseMap(MapFailure::MapPathTooLong, observer);
    return loadSampleMapFile(mapPath, moduleFolder, zoneTable, hostSampleRate, observer);
}

int32_t loadSampleMapFile(const char* mapPath, const char* moduleFolder, SampleZone** zoneTable,
                          double hostSampleRate, SampleMapObserver* observer) {
    if (zoneTable == nullptr)
        return 0;
    releaseZones(zoneTable);
    if (mapPath == nullptr)
        return refuseMap(MapFailure::CannotOpenMap, observer);
    if (std::strlen(mapPath) >= kPathSize)
        return refuseMap(MapFailure::MapPathTooLong, observer);
    FileStream stream(mapPath);
    if (!stream.open(FileStream::kModeRead))
        return refuseMap(MapFailure::CannotOpenMap, observer);
    return readMap(stream, moduleFolder, zoneTable, hostSampleRate, observer);
}

int32_t loadSampleMapFromText(const char* text, size_t length, const char* moduleFolder,
                              SampleZone** zoneTable, double hostSampleRate,
                              SampleMapObserver* observer) {
    if (zoneTable == nullptr)
        return 0;
    releaseZones(zoneTable);
    if (text == nullptr)
        return refuseMap(MapFailure::CannotOpenMap, observer);
    FileStream stream(text, length);
    if (!stream.open(FileStream::kModeRead))
        return refuseMap(MapFailure::CannotOpenMap, observer);
    return readMap(stream, moduleFolder, zoneTable, hostSampleRate, observer);
}

void releaseZones(SampleZone** zoneTable) {
    if (zoneTable == nullptr)
        return;
    SampleZone* listed = nullptr;
    for (int i = 0; i < kKeyMapCells; ++i) {
        SampleZone* zone = zoneTable[i];
        if (zone != nullptr && !zone->releaseListed) {
            zone->releaseListed = true;
            zone->releaseNext = listed;
            listed = zone;
        }
        zoneTable[i] = nullptr;
    }
    while (listed != nullptr) {
        SampleZone* next = listed->releaseNext;
        delete listed;
        listed = next;
    }
}
