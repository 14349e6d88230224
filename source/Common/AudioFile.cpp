/*
 * Recognizes a sample file as AIFF or WAVE, from a path or from memory, and delivers its frames as
 * interleaved floats. The constructors do the recognizing: the reader that accepts the header
 * becomes the handler and stays for the object's life, while open() and close() only start and
 * stop its stream. readFrames() then moves bytes from that stream through one read-ahead buffer
 * into a loop for the width and byte order. The stream's position and the bytes still waiting in
 * the buffer belong together, so whatever moves the one drops the other. When a step fails, the
 * reason is kept in failure_.
 */
#include "Common/AudioFile.h"

#include <cstring>
#include <new>

#include "Common/FileStream.h"
#include "Common/WaveHandler.h"
#include "Common/aaiffhandler.h"

namespace {

constexpr double kScale16 = 1.0 / 32766.0;
constexpr double kScale24 = 1.0 / 8388607.0;

// One loop per width and byte order, so the inner loops hold no branch or
// call, and the compiler runs them on vectors: each sample gets the same
// operations (a double product rounded to float) as one at a time would.
void convert16(const uint8_t* __restrict in, float* __restrict out, size_t samples,
               bool bigEndian) {
    // The two bytes are joined as an int, and the cast to int16_t brings the sign back: big-endian
    // FF FE becomes 0xFFFE, which is -2.
    if (bigEndian) {
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<float>(static_cast<int16_t>((in[2 * i] << 8) | in[2 * i + 1]) *
                                        kScale16);
    } else {
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<float>(static_cast<int16_t>((in[2 * i + 1] << 8) | in[2 * i]) *
                                        kScale16);
    }
}

// Expects the top eight bits clear. Flipping the sign bit and subtracting its weight extends the
// sign without a branch: 0xFFFFFF becomes 0x7FFFFF - 0x800000 = -1, and 0x800000 becomes -8388608.
int32_t signed24(uint32_t value) {
    return static_cast<int32_t>(value ^ 0x800000u) - 0x800000;
}

int32_t signed24(uint32_t high, uint32_t middle, uint32_t low) {
    return signed24((high << 16) | (middle << 8) | low);
}

// On a little-endian machine a sample's three bytes and the next one are
// taken in one 32-bit load; only the last sample, which has no next byte,
// is assembled byte by byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordLoads = true;
#else
constexpr bool kWordLoads = false;
#endif

// Samples of three bytes start at odd addresses too, and memcpy makes such a load defined. All
// four bytes from `at` must be readable.
uint32_t loadWord(const uint8_t* at) {
    uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// 24-bit samples are assembled into a small block of integers first: the
// scaling then runs on vectors, which the three-byte loads would prevent.
constexpr size_t kWideBlock = 256;

void scale24(const int32_t* __restrict values, float* __restrict out, size_t samples) {
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<float>(values[i] * kScale24);
}

void convert24(const uint8_t* __restrict in, float* __restrict out, size_t samples,
               bool bigEndian) {
    int32_t values[kWideBlock];
    for (size_t done = 0; done < samples; done += kWideBlock) {
        const size_t count = samples - done < kWideBlock ? samples - done : kWideBlock;
        const uint8_t* bytes = in + 3 * done;
        // Only the very last sample of the request lacks a following byte, not the last one of
        // each block. With 300 samples, the first block loads all 256 as words, and the second
        // loads 43 of its 44.
        const size_t words = !kWordLoads ? 0 : done + count < samples ? count : count - 1;
        if (bigEndian) {
            // After the swap the sample's first byte is on top and the neighbour's byte is lowest,
            // so the shift drops the neighbour and leaves the 24-bit value.
            for (size_t i = 0; i < words; ++i)
                values[i] = signed24(__builtin_bswap32(loadWord(bytes + 3 * i)) >> 8);
            for (size_t i = words; i < count; ++i)
                values[i] = signed24(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
        } else {
            for (size_t i = 0; i < words; ++i)
                values[i] = signed24(loadWord(bytes + 3 * i) & 0xffffffu);
            for (size_t i = words; i < count; ++i)
                values[i] = signed24(bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]);
        }
        scale24(values, out + done, count);
    }
}

} // namespace

AudioFile::AudioFile(const char* path) {
    if (path != nullptr) {
        const size_t length = std::strlen(path);
        if (length < sizeof fileName)
            std::memcpy(fileName, path, length + 1);
        else
            pathFits = false;
    }
    if (!pathFits)
        failure_ = AudioFileFailure::PathTooLong;
    recognize();
}

// Only the pointer is stored here, and createStream() reads it later. Null data clears pathFits,
// which keeps recognize() from falling back to the empty path.
AudioFile::AudioFile(const void* data, size_t size) : memoryData(data), memorySize(size) {
    if (data == nullptr) {
        pathFits = false;
        failure_ = size == 0 ? AudioFileFailure::EmptyFile : AudioFileFailure::CannotOpen;
    }
    recognize();
}

// The handler is closed before it is deleted, and a buffer handed in by the caller is left to the
// caller.
AudioFile::~AudioFile() {
    close();
    delete handler;
    if (ownsBlockBuffer)
        delete[] blockBuffer;
}

// The buffer must hold kReadAheadBytes, since readFrames() fills it that far. Bytes waiting in the
// old buffer are not carried over, so in the middle of reading a seekFrame() has to follow. After
// a null buffer, readFrames() allocates its own.
void AudioFile::useReadAheadBuffer(uint8_t* buffer) {
    if (ownsBlockBuffer)
        delete[] blockBuffer;
    blockBuffer = buffer;
    ownsBlockBuffer = false;
    dropReadAhead();
}

void AudioFile::recognize() {
    if (!pathFits)
        return;
    // Both readers walk the same opening of the file.
    FileStream* stream = createStream();
    if (stream == nullptr) {
        failure_ = AudioFileFailure::OutOfMemory;
        return;
    }
    if (!stream->open(FileStream::kModeRead)) {
        delete stream;
        failure_ = AudioFileFailure::CannotOpen;
        return;
    }
    handler = new (std::nothrow) AiffHandler(*this);
    if (handler != nullptr && !handler->readHeaderOf(*stream)) {
        delete handler;
        // Clears whatever the refused reader had already entered, so that the next one starts from
        // defaults.
        format = AudioFormat{};
        // A file that is not AIFF at all is explained by the WAVE reader.
        const AudioFileFailure aiffFailure = failure_;
        handler = new (std::nothrow) WaveHandler(*this);
        if (handler != nullptr && !handler->readHeaderOf(*stream)) {
            delete handler;
            format = AudioFormat{};
            handler = nullptr;
            // A file that was AIFF but had a fault of its own keeps that reason rather than the
            // WAVE reader's.
            if (aiffFailure != AudioFileFailure::NotAiffOrWave)
                failure_ = aiffFailure;
        }
    }
    delete stream;
    if (handler == nullptr) {
        if (failure_ == AudioFileFailure::None)
            failure_ = AudioFileFailure::OutOfMemory;
        return;
    }
    // Needed after a WAVE success, because the AIFF attempt before it may have left its reason
    // behind.
    failure_ = AudioFileFailure::None;
}

// The caller owns the stream. Null means that memory ran out, not that the file is missing.
FileStream* AudioFile::createStream() const {
    if (memoryData != nullptr)
        return new (std::nothrow) FileStream(memoryData, memorySize);
    return new (std::nothrow) FileStream(fileName);
}

// Without a handler, failure_ still tells why recognition failed.
bool AudioFile::open(int32_t mode) {
    if (handler == nullptr)
        return false;
    dropReadAhead();
    isOpen = handler->open(mode);
    if (isOpen)
        failure_ = AudioFileFailure::None;
    return isOpen;
}

bool AudioFile::close() {
    const bool wasOpen = isOpen;
    isOpen = false;
    dropReadAhead();
    if (handler != nullptr)
        handler->close();
    return wasOpen;
}

// Returns the frame, not the byte offset. With data at byte 44 and 6 bytes per frame, frame 100
// lies at byte 644; the product is taken in 64 bits so that it can't overflow.
int32_t AudioFile::seekFrame(int32_t frame) {
    if (handler == nullptr || handler->fileStream() == nullptr)
        return -1;
    dropReadAhead();
    const int64_t offset = format.dataOffset + int64_t{frame} * format.bytesPerFrame;
    const int64_t result = handler->fileStream()->seek(offset, 0);
    if (result < 0)
        return static_cast<int32_t>(result);
    return frame;
}

// The order decides which reason is given: 32-bit floating point is reported as such, not as an
// unsupported width. Samples must also be packed, so 24-bit stereo needs exactly 6 bytes per
// frame.
AudioFileFailure AudioFile::shapeFailure() const {
    if (handler == nullptr)
        return failure_ != AudioFileFailure::None ? failure_ : AudioFileFailure::NotAiffOrWave;
    if (format.encoding == SampleEncoding::FloatingPoint)
        return AudioFileFailure::FloatingPoint;
    if (format.encoding == SampleEncoding::Compressed)
        return AudioFileFailure::Compressed;
    if (format.channelCount < 1)
        return AudioFileFailure::InvalidFormat;
    if (format.channelCount > 2)
        return AudioFileFailure::TooManyChannels;
    if (format.bitsPerSample == 8)
        return AudioFileFailure::EightBit;
    if ((format.bitsPerSample != 16 && format.bitsPerSample != 24) ||
        format.bytesPerFrame != format.channelCount * (format.bitsPerSample / 8))
        return AudioFileFailure::UnsupportedBits;
    return AudioFileFailure::None;
}

// Returns -1 when the request can't be served and 0 when no data is left at its start. Otherwise
// it returns `count`, even if the end had to be filled with silence, so the result doesn't show
// where the file ended.
int32_t AudioFile::readFrames(int32_t count, float* out) {
    if (count <= 0 || out == nullptr)
        return -1;
    if (handler == nullptr || !isOpen || handler->fileStream() == nullptr) {
        failure_ = handler == nullptr ? shapeFailure() : AudioFileFailure::NotOpen;
        return -1;
    }
    // From 2 bytes (16-bit mono) to 6 (24-bit stereo). This bounds a block at 6 * kReadBlockFrames
    // bytes, which the buffer must be able to hold.
    if (!isConvertible() || format.bytesPerFrame < 2 || format.bytesPerFrame > 6) {
        failure_ = shapeFailure();
        return -1;
    }
    if (blockBuffer == nullptr) {
        blockBuffer = new (std::nothrow) uint8_t[kReadAheadBytes];
        if (blockBuffer == nullptr) {
            failure_ = AudioFileFailure::OutOfMemory;
            return -1;
        }
        ownsBlockBuffer = true;
    }
    FileStream& stream = *handler->fileStream();
    const int32_t bytesPerFrame = format.bytesPerFrame;
    const size_t samplesPerFrame = static_cast<size_t>(format.channelCount);
    const bool bigEndian = format.byteSwap != 0;
    const bool wide = format.bitsPerSample == 24;

    // Larger requests are served block by block from the one buffer, which
    // the file fills as far as it can whenever a block is not all there.
    int32_t done = 0;
    bool fileEnded = false;
    while (done < count) {
        const int32_t frames = count - done < kReadBlockFrames ? count - done : kReadBlockFrames;
        const int32_t wanted = frames * bytesPerFrame;
        int32_t available = aheadEnd - aheadStart;
        if (available < wanted) {
            // The unread rest moves to the front, so that the refill joins it without a gap, even
            // in the middle of a frame. The two ranges may overlap, hence memmove.
            std::memmove(blockBuffer, blockBuffer + aheadStart, static_cast<size_t>(available));
            aheadStart = 0;
            aheadEnd = available;
            // After one short block the stream isn't asked again during this call; the remaining
            // blocks become silence.
            if (!fileEnded) {
                const int32_t got =
                    stream.read(blockBuffer + available, kReadAheadBytes - available);
                aheadEnd += got > 0 ? got : 0;
                available = aheadEnd;
            }
        }
        const int32_t taken = available < wanted ? available : wanted;
        if (taken <= 0 && done == 0) {
            failure_ = AudioFileFailure::NoData;
            return 0;
        }
        uint8_t* block = blockBuffer + aheadStart;
        // If a 100-frame block of 24-bit stereo wants 600 bytes and 360 are left, the last 240 are
        // zeroed and 40 frames are silent.
        if (taken < wanted) {
            // What the file did not supply reads as silence.
            std::memset(block + taken, 0, static_cast<size_t>(wanted - taken));
            fileEnded = true;
        }
        const size_t samples = static_cast<size_t>(frames) * samplesPerFrame;
        float* target = out + static_cast<size_t>(done) * samplesPerFrame;
        if (wide)
            convert24(block, target, samples, bigEndian);
        else
            convert16(block, target, samples, bigEndian);
        // Advances by the bytes really taken, not by those wanted, so aheadStart never passes
        // aheadEnd.
        aheadStart += taken;
        done += frames;
    }
    return count;
}

int32_t AudioFile::frameCount() const {
    return handler != nullptr ? format.frameCount : 0;
}
float AudioFile::sampleRate() const {
    return handler != nullptr ? format.sampleRate : 0.0f;
}
int32_t AudioFile::channelCount() const {
    return handler != nullptr ? format.channelCount : 0;
}
// Unlike the other getters, this one gives 2 rather than zero when no reader accepted the file.
int32_t AudioFile::bytesPerFrame() const {
    return handler != nullptr ? format.bytesPerFrame : 2;
}
int32_t AudioFile::bitsPerSample() const {
    return handler != nullptr ? format.bitsPerSample : 0;
}
