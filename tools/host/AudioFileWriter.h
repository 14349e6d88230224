// Writing rendered audio to WAVE files. One interface with two makers: the
// libsndfile writer where the build has it (Linux), our own small writer
// everywhere else; both write the same kind of file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tamohost {

enum class SampleFormat {
    Float32, // IEEE float, the module's own sample format
    Int24,   // integer PCM, clipped to full scale
};

class AudioFileWriter {
  public:
    virtual ~AudioFileWriter() = default;

    // Creates or replaces the file. False with a message on failure.
    virtual bool open(const std::string& path, int channels, uint32_t sampleRate,
                      SampleFormat format, std::string* error) = 0;
    // `frames` frames of `channels` interleaved samples.
    virtual bool write(const float* interleaved, size_t frames, std::string* error) = 0;
    // Completes the header and closes; a writer destroyed unclosed closes too,
    // but cannot report a failure.
    virtual bool close(std::string* error) = 0;
};

std::unique_ptr<AudioFileWriter> createAudioFileWriter();

// Name of the library behind createAudioFileWriter, for the summary.
const char* audioFileWriterName();

} // namespace tamohost
