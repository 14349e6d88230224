/*
 * Moves a kit's samples from their source into frames the module can load. readSample takes them
 * from a maker function, from memory or from a file through libsndfile, fitSample brings channels
 * and rate into range in place, and writeWave stores the result as PCM. writeWave uses the
 * channels and rate it is given without checking them, so fitSample has to run before it.
 * dropUnreadableSamples instead thins out a whole kit description, looking at file headers alone.
 * A SampleAudio carries the interleaved floats, rate and bit depth from step to step; failures
 * come back as false with a message.
 */
#include "SampleFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace kitimport {

namespace {

constexpr int kMaxChannels = 2;
// A sample longer than this is not a drum hit; it is refused rather than
// filling memory (about 45 minutes at 44100 Hz).
constexpr int64_t kMaxFrames = 120'000'000;

// Picks the depth writeWave will store, not the depth of the source: 8-bit sources answer 16,
// while 32-bit integers, floats and doubles answer 24.
int bitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return 24;
    default:
        return 16; // compressed formats (Ogg Vorbis, ADPCM, ...): 16 bits are plenty
    }
}

// The frames [start, end) of `all` with `channels` interleaved samples each.
bool cutExtent(const std::vector<float>& all, int channels, int64_t start, int64_t end,
               std::vector<float>* out) {
    // The vector counts floats, not frames: 9600 floats in two channels are 4800 frames.
    // `channels` must be at least 1.
    const int64_t frames = static_cast<int64_t>(all.size()) / channels;
    // A negative end stands for the end of the sample, and one past it is pulled back: start 100
    // and end -1 of 4800 frames give 4700 frames.
    if (end < 0 || end > frames)
        end = frames;
    // Tested once `end` is settled, so a start beyond the last frame is refused even when no end
    // was given.
    if (start < 0 || start >= end)
        return false;
    out->assign(all.begin() + start * channels, all.begin() + end * channels);
    return true;
}

// Decodes the whole file before cutting. The copy into `audio` brings rate, channels and bits
// along; its frames are then replaced by the extent.
bool readFile(const SampleSource& source, SampleAudio* audio, std::string* error) {
    SampleAudio whole;
    if (!readSoundFile(source.path, &whole, error))
        return false;
    *audio = whole;
    if (!cutExtent(whole.frames, whole.channels, source.start, source.end, &audio->frames)) {
        *error = "sample " + source.path + " holds no frames in the part the kit plays";
        return false;
    }
    return true;
}

} // namespace

bool readSoundFile(const std::string& path, SampleAudio* audio, std::string* error) {
    // libsndfile wants the format field at 0 when it opens a file for reading, hence the zeroed
    // struct.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        *error = "cannot read sample " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Checked before the vector is sized from the header, so an absurd frame count allocates
    // nothing. A file of 0 frames passes here and is refused by cutExtent in readFile.
    if (info.channels < 1 || info.frames < 0 || info.frames > kMaxFrames || info.samplerate <= 0) {
        sf_close(file);
        *error = "sample " + path + " has a shape that cannot be imported (" +
                 std::to_string(info.channels) + " channels, " + std::to_string(info.frames) +
                 " frames at " + std::to_string(info.samplerate) + " Hz)";
        return false;
    }
    audio->frames.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, audio->frames.data(), info.frames);
    sf_close(file);
    // A damaged file can hold fewer frames than its header claims. The vector shrinks to what was
    // decoded, and a negative count is taken as 0.
    audio->frames.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
    audio->rate = info.samplerate;
    audio->channels = info.channels;
    audio->bits = bitsOf(info.format);
    return true;
}

namespace {

// libsamplerate converts by at most 256 times either way; beyond that (or
// for a rate of 0 or less, which a file may claim) there is no conversion,
// and the frames it would make are bounded as read frames are.
bool convertibleRate(int rate) {
    return rate >= kResampleRate / 256 && rate <= kResampleRate * 256;
}

// Empty when libsndfile opens the file and finds frames of a shape a kit
// sample may have; else why not.
std::string unreadableBecause(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return sf_strerror(nullptr);
    sf_close(file);
    // Stricter than readSoundFile: a file of 0 frames is refused here, so its layer is dropped now
    // and does not fail later in readSample.
    if (info.channels < 1 || info.frames <= 0 || info.frames > kMaxFrames || info.samplerate <= 0)
        return "it holds no frames a kit can play";
    // Rates in the kept range are not converted, so the length test above is enough for them. For
    // others the converted length counts as well: 60000000 frames at 8000 Hz would become
    // 330750000 and are refused. fitSample applies the same limit.
    if ((info.samplerate < kLowestKeptRate || info.samplerate > kHighestKeptRate) &&
        (!convertibleRate(info.samplerate) ||
         static_cast<double>(info.frames) * kResampleRate / info.samplerate > kMaxFrames))
        return "its rate of " + std::to_string(info.samplerate) + " Hz cannot be converted";
    return "";
}

// False when the layer's own sample cannot be read; its unreadable
// alternatives are left out on the way.
bool keepReadable(Layer* layer, const std::string& who, std::vector<std::string>* dropped) {
    // The alternatives are thinned before the layer itself is judged, so when this answers false
    // the caller can promote one of those that remain.
    std::vector<Layer> kept;
    for (Layer& alternative : layer->alternatives)
        if (keepReadable(&alternative, who, dropped))
            kept.push_back(std::move(alternative));
    layer->alternatives = std::move(kept);
    // Frames in memory and made samples have no file to open, and an empty path names none; they
    // are kept unchecked.
    if (layer->sample.audio != nullptr || layer->sample.make || layer->sample.path.empty())
        return true;
    const std::string why = unreadableBecause(layer->sample.path);
    if (why.empty())
        return true;
    dropped->push_back(who + ": sample " + layer->sample.name + " cannot be read (" + why +
                       "); its layer is left out");
    return false;
}

} // namespace

void dropUnreadableSamples(Kit* kit) {
    std::vector<Instrument> kept;
    for (Instrument& instrument : kit->instruments) {
        std::vector<Layer> layers;
        for (Layer& layer : instrument.layers) {
            if (keepReadable(&layer, instrument.name, &kit->dropped)) {
                layers.push_back(std::move(layer));
            } else if (!layer.alternatives.empty()) {
                // The first readable alternative leads in its place.
                Layer leader = std::move(layer.alternatives.front());
                // The range and mode of the set were held by its lost leader. The promoted layer
                // takes them over so that it answers the same velocities.
                leader.velocityLow = layer.velocityLow;
                leader.velocityHigh = layer.velocityHigh;
                leader.mode = layer.mode;
                // Starts at the second one because the front was moved out above: with A
                // unreadable and B and C left, B leads and C is its alternative.
                leader.alternatives.assign(std::make_move_iterator(layer.alternatives.begin() + 1),
                                           std::make_move_iterator(layer.alternatives.end()));
                layers.push_back(std::move(leader));
            }
        }
        // Noted before the layers are replaced. An instrument that came without layers is kept;
        // one that lost all of them is dropped.
        const bool hadLayers = !instrument.layers.empty();
        instrument.layers = std::move(layers);
        if (hadLayers && instrument.layers.empty()) {
            kit->dropped.push_back(instrument.name +
                                   ": no sample of it can be read; the instrument is left out");
            continue;
        }
        kept.push_back(std::move(instrument));
    }
    kit->instruments = std::move(kept);
}

bool readSample(const SampleSource& source, SampleAudio* audio, std::string* error) {
    // A maker goes before frames in memory, and those before a file. start and end are not applied
    // here to what a maker returns.
    if (source.make)
        return source.make(audio, error);
    if (source.audio == nullptr)
        return readFile(source, audio, error);
    const SampleAudio& left = *source.audio;
    audio->rate = left.rate;
    audio->bits = left.bits;
    std::vector<float> leftFrames;
    if (left.channels < 1 ||
        !cutExtent(left.frames, left.channels, source.start, source.end, &leftFrames)) {
        *error = "sample " + source.name + " holds no frames";
        return false;
    }
    if (source.rightAudio == nullptr) {
        audio->channels = left.channels;
        audio->frames = std::move(leftFrames);
        return true;
    }
    // A linked pair of mono samples becomes one stereo sample, as long as the
    // shorter of the two.
    std::vector<float> rightFrames;
    // Each side has its own extent. Both must be mono, since the loop below takes one float per
    // frame from each.
    if (source.rightAudio->channels != 1 || left.channels != 1 ||
        !cutExtent(source.rightAudio->frames, 1, source.rightStart, source.rightEnd,
                   &rightFrames)) {
        *error = "sample " + source.name + " has no usable right channel";
        return false;
    }
    // With 1000 left and 900 right frames the result has 900 frames, stored as 1800 floats.
    const size_t frames = std::min(leftFrames.size(), rightFrames.size());
    audio->channels = 2;
    audio->frames.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        audio->frames[2 * i] = leftFrames[i];
        audio->frames[2 * i + 1] = rightFrames[i];
    }
    return true;
}

bool fitSample(SampleAudio* audio, std::string* error) {
    if (audio->channels > kMaxChannels) {
        const int channels = audio->channels;
        const size_t frames = audio->frames.size() / channels;
        std::vector<float> stereo(frames * 2);
        // Of 5 channels, 0, 2 and 4 go left and 1 and 3 go right, so the divisors are 3 and 2.
        // Averaging keeps the mix within the range of its inputs.
        const int leftCount = (channels + 1) / 2;
        const int rightCount = channels / 2;
        for (size_t f = 0; f < frames; ++f) {
            double left = 0.0;
            double right = 0.0;
            for (int c = 0; c < channels; ++c)
                (c % 2 == 0 ? left : right) += audio->frames[f * channels + c];
            stereo[2 * f] = static_cast<float>(left / leftCount);
            stereo[2 * f + 1] = static_cast<float>(right / rightCount);
        }
        audio->frames = std::move(stereo);
        audio->channels = 2;
    }
    // Comes after the mixdown, so the resampler handles two channels at most.
    if (audio->rate >= kLowestKeptRate && audio->rate <= kHighestKeptRate)
        return true;
    if (!convertibleRate(audio->rate)) {
        *error = "a sample at " + std::to_string(audio->rate) + " Hz cannot be converted";
        return false;
    }
    const double ratio = static_cast<double>(kResampleRate) / audio->rate;
    const long inFrames = static_cast<long>(audio->frames.size() / audio->channels);
    if (static_cast<double>(inFrames) * ratio > static_cast<double>(kMaxFrames)) {
        *error = "a sample converted from " + std::to_string(audio->rate) + " Hz is too long";
        return false;
    }
    // 1000 frames at 22050 Hz have ratio 2 and get room for 2016 frames. The resize after the
    // conversion trims this to what was made.
    const long outCapacity = static_cast<long>(std::ceil(inFrames * ratio)) + 16;
    std::vector<float> out(static_cast<size_t>(outCapacity) * audio->channels);
    SRC_DATA data{};
    data.data_in = audio->frames.data();
    data.data_out = out.data();
    data.input_frames = inFrames;
    data.output_frames = outCapacity;
    data.src_ratio = ratio;
    const int result = src_simple(&data, SRC_SINC_BEST_QUALITY, audio->channels);
    if (result != 0 || data.output_frames_gen <= 0) {
        *error = std::string("resampling failed: ") + src_strerror(result);
        return false;
    }
    out.resize(static_cast<size_t>(data.output_frames_gen) * audio->channels);
    audio->frames = std::move(out);
    audio->rate = kResampleRate;
    return true;
}

bool writeWave(const std::string& path, const SampleAudio& audio, std::string* error) {
    // Format, full scale and the shift to 32 bits all follow from this flag and must agree.
    const bool wide = audio.bits > 16;
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_WAV | (wide ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Rounded and clipped here, so the file holds exactly these values.
    const double fullScale = wide ? 8388608.0 : 32768.0;
    // Signed samples reach one step further down than up: in 16 bits -1.0 becomes -32768, while
    // 1.0 is clipped to 32767.
    const double top = fullScale - 1.0;
    std::vector<int> values(audio.frames.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double scaled = std::nearbyint(static_cast<double>(audio.frames[i]) * fullScale);
        const double clipped = std::min(top, std::max(-fullScale, scaled));
        // sf_write_int takes values aligned to the top of 32 bits.
        values[i] = static_cast<int>(clipped) * (wide ? 256 : 65536);
    }
    const sf_count_t frames = static_cast<sf_count_t>(values.size()) / audio.channels;
    const sf_count_t written = sf_writef_int(file, values.data(), frames);
    const int closed = sf_close(file);
    // Closing can fail when the last data is flushed, so its result counts too. A partly written
    // file stays at `path` for the caller to remove.
    if (written != frames || closed != 0) {
        *error = "cannot write " + path + " completely";
        return false;
    }
    return true;
}

} // namespace kitimport
