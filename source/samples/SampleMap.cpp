// Map layout: four header fields (the text "mox samples", free text, the
// sample folder, free text), then zone records of 14 fields each, until one
// cannot be read: pad (1-based), start frame, length, root key, name, sample
// file, velocity low and high, key low and high, gain left and right, voice
// group, group limit.
#include "samples/SampleMap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Common/AudioFile.h"
#include "Common/FileStream.h"
#include "Common/Limits.h"
#include "Common/RateConverter.h"
#include "platform/Platform.h"
#include "samples/MapFieldReader.h"

namespace {

constexpr char kMapHeader[] = "mox samples";
constexpr size_t kHeaderLimit = 128;
constexpr size_t kFreeTextLimit = 256;
constexpr size_t kFolderLimit = 256;
constexpr size_t kFileNameLimit = 128;

constexpr int32_t kMaxKey = 127;
constexpr int32_t kMaxVelocity = 127;
constexpr float kMaxGain = 8.0f;
// Headroom of every conversion buffer beyond the expected length.
constexpr int64_t kConversionHeadroom = 1024;

// folder, a backslash and name; false when that does not fit.
bool joinPath(char* out, size_t capacity, const char* folder, const char* name) {
    const size_t folderLength = std::strlen(folder);
    const size_t nameLength = std::strlen(name);
    if (folderLength + 1 + nameLength >= capacity)
        return false;
    std::memcpy(out, folder, folderLength);
    out[folderLength] = '\\';
    std::memcpy(out + folderLength + 1, name, nameLength + 1);
    return true;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A drive path (letter, colon, backslash) or a network path (two backslashes).
bool isAbsoluteFolder(const char* folder) {
    if (isLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\')
        return true;
    return folder[0] == '\\' && folder[1] == '\\';
}

// A buffer of `count` floats, or null when the count is out of reach.
float* allocateFloats(int64_t count) {
    if (count <= 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(float))
        return nullptr;
    return new (std::nothrow) float[static_cast<size_t>(count)];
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

// Converts the zone's samples from fileRate to hostRate. Whenever the ratio
// is out of range or a buffer cannot be had, the samples stay as they are.
void convertZoneRate(SampleZone& zone, double fileRate, double hostRate) {
    if (fileRate == hostRate)
        return;
    RateConverter left;
    left.setRates(fileRate, hostRate);
    if (left.stepSize() == 0.0)
        return;
    const int32_t frames = zone.frameCount;
    const double expected = std::floor(hostRate / fileRate * static_cast<double>(frames));
    int64_t capacity = static_cast<int64_t>(expected) + kConversionHeadroom;
    if (capacity < left.maxOutput(frames))
        capacity = left.maxOutput(frames);
    if (capacity > INT32_MAX / 2)
        return;
    const auto outputCapacity = static_cast<int32_t>(capacity);

    if (!zone.stereo) {
        FloatBuffer converted(capacity);
        if (converted.data == nullptr)
            return;
        const int32_t count = left.process(zone.samples, converted.data, frames, outputCapacity);
        if (count <= 0)
            return;
        delete[] zone.samples;
        zone.samples = converted.release();
        zone.frameCount = count;
        return;
    }

    FloatBuffer work(frames);
    FloatBuffer leftOut(capacity);
    FloatBuffer rightOut(capacity);
    if (work.data == nullptr || leftOut.data == nullptr || rightOut.data == nullptr)
        return;
    for (int32_t i = 0; i < frames; ++i)
        work.data[i] = zone.samples[2 * i];
    const int32_t leftCount = left.process(work.data, leftOut.data, frames, outputCapacity);
    for (int32_t i = 0; i < frames; ++i)
        work.data[i] = zone.samples[2 * i + 1];
    // A fresh converter, so the right channel starts from the same state.
    RateConverter right;
    right.setRates(fileRate, hostRate);
    const int32_t rightCount = right.process(work.data, rightOut.data, frames, outputCapacity);
    if (leftCount <= 0 || rightCount <= 0)
        return;
    const int32_t count = leftCount < rightCount ? leftCount : rightCount;
    FloatBuffer interleaved(int64_t{count} * 2);
    if (interleaved.data == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        interleaved.data[2 * i] = leftOut.data[i];
        interleaved.data[2 * i + 1] = rightOut.data[i];
    }
    delete[] zone.samples;
    zone.samples = interleaved.release();
    zone.frameCount = count;
}

struct MapContext {
    MapFieldReader& reader;
    const char* sampleFolder; // null when the folder did not fit
    double hostRate;
};

// Reads the sample file field and loads the sample: frames from startFrame
// to the end of the file's sample data, as floats at the host's rate. False
// (and no samples) when the file cannot be opened, has a shape that is not
// converted, holds no frames from startFrame on, or fails to deliver a block.
bool loadZoneSample(MapContext& map, SampleZone& zone) {
    char fileField[kFileNameLimit + 1];
    if (!map.reader.readText(fileField, kFileNameLimit))
        return false;
    char path[kPathSize];
    if (map.sampleFolder == nullptr || !joinPath(path, sizeof path, map.sampleFolder, fileField))
        return false;

    AudioFile file(path);
    if (!file.open(FileStream::kModeRead))
        return false;
    const int32_t channels = file.channelCount();
    if (file.bytesPerFrame() < 2 || file.bytesPerFrame() > 6 || channels < 1 || channels > 2 ||
        !file.isConvertible())
        return false;
    file.seekFrame(zone.startFrame);
    // Only the frames from startFrame to the end of the sample data exist.
    const int32_t frames = file.frameCount() - zone.startFrame;
    if (frames <= 0)
        return false;

    FloatBuffer samples(int64_t{frames} * channels);
    if (samples.data == nullptr)
        return false;
    for (int32_t done = 0; done < frames;) {
        const int32_t block = frames - done < kReadBlockFrames ? frames - done : kReadBlockFrames;
        if (file.readFrames(block, samples.data + static_cast<size_t>(done) * channels) != block)
            return false;
        done += block;
    }
    file.close();

    zone.stereo = channels == 2;
    zone.frameCount = frames;
    zone.samples = samples.release();
    convertZoneRate(zone, static_cast<double>(file.sampleRate()), map.hostRate);
    return true;
}

// Reads one zone record, applying each field's rule. False when the record
// breaks a rule or its sample could not be loaded; all fields after the name
// are read either way.
bool readZone(MapContext& map, SampleZone& zone) {
    MapFieldReader& reader = map.reader;
    const int32_t padValue = reader.readInteger();
    if (padValue < 1)
        return false;
    zone.pad = padValue - 1;
    const int32_t start = reader.readInteger();
    if (start < 0)
        return false;
    zone.startFrame = start;
    // The length field is checked by nobody: the file decides the length.
    reader.readInteger();
    const int32_t root = reader.readInteger();
    if (root < 1 || root > kMaxKey)
        return false;
    zone.rootKey = static_cast<int8_t>(root);
    if (!reader.readText(zone.name, kZoneNameLimit))
        return false;

    const bool loaded = loadZoneSample(map, zone);

    const int32_t velocityLow = reader.readInteger();
    const int32_t velocityHigh = reader.readInteger();
    const bool velocitiesKept =
        velocityLow >= 1 && velocityHigh <= kMaxVelocity && velocityLow <= velocityHigh;
    zone.velocityLow = static_cast<int8_t>(velocitiesKept ? velocityLow : 1);
    zone.velocityHigh = static_cast<int8_t>(velocitiesKept ? velocityHigh : kMaxVelocity);

    const int32_t keyLow = reader.readInteger();
    int32_t keyHigh = reader.readInteger();
    // The table has no key above 127.
    if (keyHigh > kMaxKey)
        keyHigh = kMaxKey;
    const bool keysKept = keyLow >= 1 && keyLow <= root && root <= keyHigh;
    zone.keyLow = static_cast<int8_t>(keysKept ? keyLow : root);
    zone.keyHigh = static_cast<int8_t>(keysKept ? keyHigh : root);

    const float gainLeft = reader.readReal();
    zone.gainLeft = gainLeft > 0.0f && gainLeft < kMaxGain ? gainLeft : 1.0;
    const float gainRight = reader.readReal();
    zone.gainRight = gainRight > 0.0f && gainRight < kMaxGain ? gainRight : 1.0;

    const int32_t group = reader.readInteger();
    zone.group = group < 0 ? 0 : group;
    const int32_t limit = reader.readInteger();
    zone.groupLimit = limit < 0 ? 0 : limit;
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

int32_t readMap(FileStream& stream, const char* moduleFolder, SampleZone** table, double hostRate) {
    MapFieldReader reader(stream);
    char header[kHeaderLimit + 1];
    char freeText[kFreeTextLimit + 1];
    char folderField[kFolderLimit + 1];
    if (!reader.readText(header, kHeaderLimit) || !reader.readText(freeText, kFreeTextLimit) ||
        !reader.readText(folderField, kFolderLimit) || !reader.readText(freeText, kFreeTextLimit) ||
        std::strcmp(header, kMapHeader) != 0)
        return 0;

    char sampleFolder[kPathSize];
    bool folderFits = false;
    if (isAbsoluteFolder(folderField)) {
        std::memcpy(sampleFolder, folderField, std::strlen(folderField) + 1);
        folderFits = true;
    } else if (moduleFolder != nullptr) {
        folderFits = joinPath(sampleFolder, sizeof sampleFolder, moduleFolder, folderField);
    }
    MapContext map{reader, folderFits ? sampleFolder : nullptr, hostRate};

    int32_t count = 0;
    SampleZone* accepted = nullptr;
    for (;;) {
        auto* zone = new (std::nothrow) SampleZone;
        if (zone == nullptr)
            break;
        if (!readZone(map, *zone)) {
            delete zone;
            break;
        }
        enterZone(table, zone);
        zone->releaseNext = accepted;
        accepted = zone;
        ++count;
    }
    releaseHiddenZones(table, accepted);
    return count;
}

} // namespace

int32_t loadSampleMap(const char* mapFileName, SampleZone** zoneTable, double hostSampleRate) {
    if (zoneTable == nullptr)
        return 0;
    releaseZones(zoneTable);
    if (mapFileName == nullptr)
        return 0;
    char moduleFolder[kPathSize];
    if (!platformModulePath(moduleFolder, sizeof moduleFolder))
        return 0;
    char* lastSeparator = std::strrchr(moduleFolder, '\\');
    if (lastSeparator == nullptr)
        return 0;
    *lastSeparator = '\0';
    char mapPath[kPathSize];
    if (!joinPath(mapPath, sizeof mapPath, moduleFolder, mapFileName))
        return 0;
    FileStream stream(mapPath);
    if (!stream.open(FileStream::kModeRead))
        return 0;
    return readMap(stream, moduleFolder, zoneTable, hostSampleRate);
}

int32_t loadSampleMapFromText(const char* text, size_t length, const char* moduleFolder,
                              SampleZone** zoneTable, double hostSampleRate) {
    if (zoneTable == nullptr)
        return 0;
    releaseZones(zoneTable);
    if (text == nullptr)
        return 0;
    FileStream stream(text, length);
    if (!stream.open(FileStream::kModeRead))
        return 0;
    return readMap(stream, moduleFolder, zoneTable, hostSampleRate);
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
