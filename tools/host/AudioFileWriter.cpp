/*
 * Picks the sound file writer at compile time; both functions test the same macro, so the reported
 * name matches the writer that is created.
 */
#include "AudioFileWriter.h"

#include "WavFileWriter.h"
#if TAMO_HAVE_SNDFILE
#include "SndfileWriter.h"
#endif

namespace tamohost {

std::unique_ptr<AudioFileWriter> createAudioFileWriter() {
#if TAMO_HAVE_SNDFILE
    return std::make_unique<SndfileWriter>();
#else
    return std::make_unique<WavFileWriter>();
#endif
}

const char* audioFileWriterName() {
#if TAMO_HAVE_SNDFILE
    return "libsndfile";
#else
    return "built-in WAVE writer";
#endif
}

} // namespace tamohost
