/*
 * Writes interleaved float samples to a WAVE file through libsndfile. The calls go open, write as
 * often as needed, then close; `file_` is null outside that span, and each call checks it.
 * Failures return false with a message through one helper.
 */
#include "SndfileWriter.h"

#include <sndfile.h>

namespace tamohost {

namespace {

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

} // namespace

// A close failure goes unreported here; call close to learn of it.
SndfileWriter::~SndfileWriter() {
    if (file_ != nullptr)
        sf_close(static_cast<SNDFILE*>(file_));
}

bool SndfileWriter::open(const std::string& path, int channels, uint32_t sampleRate,
                         SampleFormat format, std::string* error) {
    if (file_ != nullptr)
        return fail(error, "writer already open");
    SF_INFO info = {};
    info.samplerate = int(sampleRate);
    info.channels = channels;
    info.format =
        SF_FORMAT_WAV | (format == SampleFormat::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return fail(error, "cannot create " + path + ": " + sf_strerror(nullptr));
    // Integer output clips instead of wrapping round at full scale.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = file;
    path_ = path;
    return true;
}

// Counts frames, not samples: 100 stereo frames read 200 floats.
bool SndfileWriter::write(const float* interleaved, size_t frames, std::string* error) {
    if (file_ == nullptr)
        return fail(error, "cannot write " + path_);
    auto* file = static_cast<SNDFILE*>(file_);
    if (sf_writef_float(file, interleaved, sf_count_t(frames)) != sf_count_t(frames))
        return fail(error, "cannot write " + path_ + ": " + sf_strerror(file));
    return true;
}

bool SndfileWriter::close(std::string* error) {
    if (file_ == nullptr)
        return fail(error, "writer not open");
    const int result = sf_close(static_cast<SNDFILE*>(file_));
    // Cleared before the result is checked, as the handle is gone either way and the destructor
    // must not close it again.
    file_ = nullptr;
    if (result != 0)
        return fail(error, "cannot finish " + path_);
    return true;
}

} // namespace tamohost
