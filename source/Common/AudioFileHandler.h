// Base of the format readers. A handler walks the chunks of its owner's file
// and fills in the owner's format description; it holds the file stream only
// while the file is open.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "Common/AudioFileFailure.h"
#include "Common/AudioFormat.h"
#include "Common/FileStream.h"

class AudioFile;

class AudioFileHandler {
  public:
    explicit AudioFileHandler(AudioFile& owner) : owner(owner) {}
    AudioFileHandler(const AudioFileHandler&) = delete;
    AudioFileHandler& operator=(const AudioFileHandler&) = delete;

    // slot 0: opens the owner's file and reads its header; false (and closed)
    // when the file is missing, empty or not readable in this format.
    virtual bool open(int32_t mode);
    // slot 1: discards the stream, closing the file. Always true.
    virtual bool close();
    // slot 2: walks the chunks from byte 0 and fills the owner's format.
    virtual bool readHeader() = 0;
    // slot 3
    virtual ~AudioFileHandler();

    FileStream* fileStream() { return stream; }
    // Reads the header from `opened`, an open stream the caller keeps: the
    // readers of several formats try one opening of a file in turn. The
    // handler is closed afterwards either way.
    bool readHeaderOf(FileStream& opened);

  protected:
    AudioFormat& format();
    // Records why the file is refused on the owner; always false.
    bool refuse(AudioFileFailure failure);

    // Reads the id (in file order) and the size of the chunk at pos; a file
    // that ends first is refused as cut short.
    bool readChunkHeader(int64_t pos, uint32_t& id, uint32_t& size);

    // Checks the shape found by the walk and bounds the frame count by the
    // bytes that the data chunk and the file really hold, so no caller reads
    // past the sample data or allocates more than the file can fill.
    bool finishHeader(uint32_t headerFrames, int64_t dataBytes);

    AudioFile& owner;
    FileStream* stream = nullptr;

  private:
    // The size check of open, then readHeader.
    bool readHeaderOfOpenStream();

    bool streamBorrowed = false;
};
