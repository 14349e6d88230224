// RIFF WAVE: a "RIFF" container of type "WAVE" holding a "fmt " chunk and,
// after it, a "data" chunk. Other chunks, and any second "data" chunk, are
// skipped, with the pad byte that follows an odd size.
#include "Common/WaveHandler.h"

#include <cstring>

#include "Common/FourCharCode.h"

namespace {

constexpr uint32_t kRiffId = fourCharCode("RIFF");
constexpr uint32_t kFormatId = fourCharCode("fmt ");
constexpr uint32_t kDataId = fourCharCode("data");
constexpr uint32_t kWaveType = fourCharCode("WAVE");

constexpr int16_t kFormatPcm = 1;
constexpr int16_t kFormatFloat = 3;
// Multichannel and wide PCM is written with this tag and a sub-format id.
constexpr int16_t kFormatExtensible = -2; // 0xfffe

constexpr uint32_t kFoundRiff = 1;
constexpr uint32_t kFoundFormat = 2;
constexpr uint32_t kFoundData = 4;

// tag (2), channels (2), rate (4), byte rate (4), block alignment (2)
constexpr uint32_t kFormatBaseSize = 14;
// ... bits (2)
constexpr uint32_t kFormatPcmSize = 16;
// ... extension size (2), valid bits (2), channel mask (4), sub-format (16)
constexpr uint32_t kFormatExtensibleSize = 40;

// The sub-format id of integer PCM; the float one differs in its first byte.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
constexpr uint8_t kFloatSubFormatTag = 0x03;

SampleEncoding encodingOfTag(int32_t tag) {
    if (tag == kFormatPcm)
        return SampleEncoding::Integer;
    return tag == kFormatFloat ? SampleEncoding::FloatingPoint : SampleEncoding::Compressed;
}

// Sample widths other than integer PCM are recorded as this, which the frame
// reader refuses.
constexpr int16_t kUnconvertedBits = 8;

} // namespace

bool WaveHandler::readHeader() {
    stream->setBigEndian(false);
    format().byteSwap = 0;

    uint32_t found = 0;
    int32_t blockAlign = 0;
    uint32_t dataSize = 0;
    int64_t pos = 0;
    while ((found & (kFoundFormat | kFoundData)) != (kFoundFormat | kFoundData)) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!readChunkHeader(pos, id, size))
            return false;
        if (pos == 0 && id != kRiffId)
            return refuse(AudioFileFailure::NotAiffOrWave);
        if (id == kRiffId) {
            if ((found & kFoundRiff) != 0)
                return refuse(AudioFileFailure::RepeatedChunk);
            if (!readRiffChunk())
                return false;
            found |= kFoundRiff;
            pos += 12; // only the form type belongs to this chunk's own data
            continue;
        }
        if (id == kFormatId) {
            if ((found & kFoundFormat) != 0)
                return refuse(AudioFileFailure::RepeatedChunk);
            if (!readFormatChunk(size, blockAlign))
                return false;
            found |= kFoundFormat;
        } else if (id == kDataId && (found & kFoundData) == 0) {
            // Without the format first the frame count has no meaning.
            if ((found & kFoundFormat) == 0)
                return refuse(AudioFileFailure::DataBeforeFormat);
            dataSize = size;
            format().dataOffset = pos + 8;
            found |= kFoundData;
        }
        pos += int64_t{8} + size + (size & 1);
    }
    return finishHeader(dataSize / static_cast<uint32_t>(blockAlign), dataSize);
}

bool WaveHandler::readRiffChunk() {
    uint8_t type[4];
    if (!stream->readExact(type, 4))
        return refuse(AudioFileFailure::HeaderCutShort);
    return fourCharCode(type) == kWaveType || refuse(AudioFileFailure::UnknownFormType);
}

bool WaveHandler::readFormatChunk(uint32_t size, int32_t& blockAlign) {
    AudioFormat& f = format();
    int16_t tag = 0;
    int16_t channels = 0;
    int32_t rate = 0;
    int32_t byteRate = 0;
    int16_t align = 0;
    if (size < kFormatBaseSize)
        return refuse(AudioFileFailure::ShortChunk);
    if (!stream->readInt16(tag) || !stream->readInt16(channels) || !stream->readInt32(rate) ||
        !stream->readInt32(byteRate) || !stream->readInt16(align))
        return refuse(AudioFileFailure::HeaderCutShort);
    if (channels <= 0 || align == 0)
        return refuse(AudioFileFailure::InvalidFormat);
    f.channelCount = channels;
    f.sampleRate = static_cast<float>(static_cast<uint32_t>(rate));
    blockAlign = static_cast<uint16_t>(align);
    f.bitsPerSample = kUnconvertedBits;
    f.encoding = encodingOfTag(tag);

    if (tag == kFormatPcm || tag == kFormatExtensible) {
        int16_t bits = 0;
        if (size < kFormatPcmSize)
            return refuse(AudioFileFailure::ShortChunk);
        if (!stream->readInt16(bits))
            return refuse(AudioFileFailure::HeaderCutShort);
        if (tag == kFormatPcm) {
            f.bitsPerSample = bits;
            return true;
        }
        uint8_t extension[8];
        uint8_t subFormat[16];
        if (size < kFormatExtensibleSize)
            return refuse(AudioFileFailure::ShortChunk);
        if (!stream->readExact(extension, 8) || !stream->readExact(subFormat, 16))
            return refuse(AudioFileFailure::HeaderCutShort);
        const bool sameFamily = std::memcmp(subFormat + 1, kPcmSubFormat + 1, 15) == 0;
        if (sameFamily && subFormat[0] == kPcmSubFormat[0]) {
            f.bitsPerSample = bits;
            f.encoding = SampleEncoding::Integer;
        } else if (sameFamily && subFormat[0] == kFloatSubFormatTag) {
            f.encoding = SampleEncoding::FloatingPoint;
        } else {
            f.encoding = SampleEncoding::Compressed;
        }
    }
    return true;
}
