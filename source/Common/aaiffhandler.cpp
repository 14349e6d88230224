// AIFF: a "FORM" container of type "AIFF" or "AIFC" holding a "COMM" chunk
// (channels, frames, bits, rate) and an "SSND" chunk (the sample data). The
// chunks may come in any order; other chunks are skipped, with the pad byte
// that follows an odd size.
#include "Common/aaiffhandler.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Common/FourCharCode.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kFormId = fourCharCode("FORM");
constexpr uint32_t kCommonId = fourCharCode("COMM");
constexpr uint32_t kSoundId = fourCharCode("SSND");
constexpr uint32_t kAiffType = fourCharCode("AIFF");
constexpr uint32_t kAifcType = fourCharCode("AIFC");

// AIFC compression types that are plain PCM: big-endian, and the
// little-endian variant.
constexpr uint32_t kNoCompression = fourCharCode("NONE");
constexpr uint32_t kTwosCompression = fourCharCode("twos");
constexpr uint32_t kSowtCompression = fourCharCode("sowt");
// Floating-point compression types, refused with their own reason.
constexpr uint32_t kFloat32Compression = fourCharCode("fl32");
constexpr uint32_t kFloat32UpperCompression = fourCharCode("FL32");
constexpr uint32_t kFloat64Compression = fourCharCode("fl64");
constexpr uint32_t kFloat64UpperCompression = fourCharCode("FL64");

bool isFloatCompression(uint32_t compression) {
    return compression == kFloat32Compression || compression == kFloat32UpperCompression ||
           compression == kFloat64Compression || compression == kFloat64UpperCompression;
}

constexpr uint32_t kFoundForm = 1;
constexpr uint32_t kFoundCommon = 2;
constexpr uint32_t kFoundSound = 4;

// channels (2), frames (4), bits (2), rate (10)
constexpr uint32_t kCommonSize = 18;
// ... then the AIFC compression type (4)
constexpr uint32_t kCompressedCommonSize = 22;
// offset (4), block size (4)
constexpr uint32_t kSoundHeaderSize = 8;

// Written whenever an AIFC header is read. The whole line, path and number
// included, is a fixed message that users and their scripts know: the path
// and the number are not this file's name and line, and stay as they are
// when this file is renamed or edited.
void reportCompressedForm() {
    char line[128];
    std::snprintf(line, sizeof line, "%s(%d) : %s\n", "source/Common/aaiffhandler", 441,
                  "Check for compression not implemented");
    platformWriteError(line);
}

} // namespace

double extendedToDouble(const uint8_t (&bytes)[10]) {
    const bool negative = (bytes[0] & 0x80) != 0;
    const int exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | bytes[i];
    double value = 0.0;
    if (exponent == 0x7fff)
        value = HUGE_VAL;
    else if (exponent != 0 || mantissa != 0)
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

bool AiffHandler::readHeader() {
    stream->setBigEndian(true);
    AudioFormat& f = format();
    f.byteSwap = 1;

    uint32_t found = 0;
    bool compressedForm = false;
    uint32_t frames = 0;
    int64_t dataBytes = 0;
    int64_t pos = 0;
    while ((found & (kFoundCommon | kFoundSound)) != (kFoundCommon | kFoundSound)) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!readChunkHeader(pos, id, size))
            return false;
        if (pos == 0 && id != kFormId)
            return refuse(AudioFileFailure::NotAiffOrWave);
        if (id == kFormId) {
            if ((found & kFoundForm) != 0)
                return refuse(AudioFileFailure::RepeatedChunk);
            if (!readFormChunk(compressedForm))
                return false;
            found |= kFoundForm;
            pos += 12; // only the form type belongs to this chunk's own data
            continue;
        }
        if (id == kCommonId) {
            if ((found & kFoundCommon) != 0)
                return refuse(AudioFileFailure::RepeatedChunk);
            if (!readCommonChunk(size, compressedForm, frames))
                return false;
            found |= kFoundCommon;
        } else if (id == kSoundId) {
            if ((found & kFoundSound) != 0)
                return refuse(AudioFileFailure::RepeatedChunk);
            if (!readSoundChunk(pos, size, dataBytes))
                return false;
            found |= kFoundSound;
        }
        pos += int64_t{8} + size + (size & 1);
    }
    return finishHeader(frames, dataBytes);
}

bool AiffHandler::readFormChunk(bool& compressedForm) {
    uint8_t type[4];
    if (!stream->readExact(type, 4))
        return refuse(AudioFileFailure::HeaderCutShort);
    const uint32_t formType = fourCharCode(type);
    if (formType == kAifcType) {
        reportCompressedForm();
        compressedForm = true;
        return true;
    }
    return formType == kAiffType || refuse(AudioFileFailure::UnknownFormType);
}

bool AiffHandler::readCommonChunk(uint32_t size, bool compressedForm, uint32_t& frames) {
    AudioFormat& f = format();
    int16_t channels = 0;
    int32_t frameValue = 0;
    int16_t bits = 0;
    uint8_t rate[10];
    if (size < kCommonSize)
        return refuse(AudioFileFailure::ShortChunk);
    if (!stream->readInt16(channels) || !stream->readInt32(frameValue) ||
        !stream->readInt16(bits) || !stream->readExact(rate, 10))
        return refuse(AudioFileFailure::HeaderCutShort);
    f.channelCount = channels;
    frames = static_cast<uint32_t>(frameValue);
    f.bitsPerSample = bits;
    const double sampleRate = extendedToDouble(rate);
    // Out of float range would be undefined as a conversion; it is infinite.
    f.sampleRate = std::fabs(sampleRate) > FLT_MAX
                       ? static_cast<float>(std::copysign(HUGE_VAL, sampleRate))
                       : static_cast<float>(sampleRate);
    if (compressedForm && size >= kCompressedCommonSize) {
        uint8_t type[4];
        if (!stream->readExact(type, 4))
            return refuse(AudioFileFailure::HeaderCutShort);
        // Compressed sample data would play as noise: only PCM is accepted.
        const uint32_t compression = fourCharCode(type);
        if (compression == kSowtCompression)
            f.byteSwap = 0;
        else if (isFloatCompression(compression))
            return refuse(AudioFileFailure::FloatingPoint);
        else if (compression != kNoCompression && compression != kTwosCompression)
            return refuse(AudioFileFailure::Compressed);
    }
    return true;
}

bool AiffHandler::readSoundChunk(int64_t pos, uint32_t size, int64_t& dataBytes) {
    int32_t offsetValue = 0;
    if (size < kSoundHeaderSize)
        return refuse(AudioFileFailure::ShortChunk);
    if (!stream->readInt32(offsetValue))
        return refuse(AudioFileFailure::HeaderCutShort);
    const uint32_t offset = static_cast<uint32_t>(offsetValue);
    format().dataOffset = pos + 16 + offset;
    const int64_t bytes = int64_t{size} - kSoundHeaderSize - offset;
    dataBytes = bytes > 0 ? bytes : 0;
    return true;
}
