/*
 * Opens a stream on the owner's file, or borrows one, checks that it holds bytes and hands over to
 * the format's own readHeader, which has readChunkHeader and finishHeader to build on. Results go
 * into the owner's format, refusal reasons onto the owner. After a successful open the stream
 * stays for reading; readHeaderOf detaches it whatever the outcome.
 */
#include "Common/AudioFileHandler.h"

#include <new>

#include "Common/AudioFile.h"
#include "Common/FourCharCode.h"

AudioFileHandler::~AudioFileHandler() {
    close();
}

AudioFormat& AudioFileHandler::format() {
    return owner.formatForHandler();
}

bool AudioFileHandler::refuse(AudioFileFailure failure) {
    owner.recordFailure(failure);
    return false;
}

bool AudioFileHandler::open(int32_t mode) {
    close();
    stream = owner.createStream();
    if (stream == nullptr)
        return refuse(AudioFileFailure::OutOfMemory);
    if (!stream->open(mode)) {
        close();
        return refuse(AudioFileFailure::CannotOpen);
    }
    if (!readHeaderOfOpenStream()) {
        close();
        return false;
    }
    return true;
}

bool AudioFileHandler::readHeaderOf(FileStream& opened) {
    close();
    stream = &opened;
    // Set only after the close above, which must still delete a stream of the handler's own; from
    // here on close just forgets the pointer and the caller's stream stays open.
    streamBorrowed = true;
    const bool read = readHeaderOfOpenStream();
    close();
    return read;
}

bool AudioFileHandler::readHeaderOfOpenStream() {
    const int64_t size = stream->size();
    if (size <= 0)
        return refuse(size == 0 ? AudioFileFailure::EmptyFile : AudioFileFailure::CannotOpen);
    return readHeader();
}

bool AudioFileHandler::close() {
    if (!streamBorrowed)
        delete stream;
    stream = nullptr;
    streamBorrowed = false;
    return true;
}

bool AudioFileHandler::readChunkHeader(int64_t pos, uint32_t& id, uint32_t& size) {
    uint8_t idBytes[4];
    int32_t sizeValue = 0;
    if (stream->seek(pos, 0) != pos || !stream->readExact(idBytes, 4) ||
        !stream->readInt32(sizeValue))
        return refuse(AudioFileFailure::HeaderCutShort);
    id = fourCharCode(idBytes);
    size = static_cast<uint32_t>(sizeValue);
    return true;
}

bool AudioFileHandler::finishHeader(uint32_t headerFrames, int64_t dataBytes) {
    AudioFormat& f = format();
    if (f.channelCount <= 0 || f.bitsPerSample <= 0)
        return refuse(AudioFileFailure::InvalidFormat);
    // Counts whole bytes per sample: 24-bit stereo gives 2 * 3 = 6, while a width of 4 bits gives
    // 0 and is refused before it can become a divisor below.
    const int32_t bytesPerFrame = f.channelCount * (f.bitsPerSample / 8);
    if (bytesPerFrame <= 0 || bytesPerFrame > INT16_MAX)
        return refuse(AudioFileFailure::UnsupportedBits);
    f.bytesPerFrame = static_cast<int16_t>(bytesPerFrame);

    const int64_t fileSize = stream->size();
    int64_t inFile = fileSize > f.dataOffset ? fileSize - f.dataOffset : 0;
    if (dataBytes < inFile)
        inFile = dataBytes < 0 ? 0 : dataBytes;
    // Division drops a partial last frame: 1002 bytes at 4 per frame give 250. A header claiming
    // 300 frames is cut to 250, one claiming 200 keeps 200.
    int64_t frames = inFile / bytesPerFrame;
    if (frames > static_cast<int64_t>(headerFrames))
        frames = headerFrames;
    if (frames > INT32_MAX)
        frames = INT32_MAX;
    f.frameCount = static_cast<int32_t>(frames);
    return true;
}
