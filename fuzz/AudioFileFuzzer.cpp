// Any bytes as a sample file: recognize, open, read every frame in blocks and
// convert the result to another rate, as the map loader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/AudioFile.h"
#include "Common/FileStream.h"
#include "Common/RateConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioFile file(data, size);
    if (!file.open(FileStream::kModeRead))
        return 0;
    const int32_t frames = file.frameCount();
    const int32_t channels = file.channelCount();
    // The header never claims more frames than the bytes hold.
    if (frames < 0 || (file.bytesPerFrame() > 0 &&
                       int64_t{frames} * file.bytesPerFrame() > static_cast<int64_t>(size)))
        __builtin_trap();
    if (!file.isConvertible() || frames == 0)
        return 0;
    file.seekFrame(0);
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int32_t done = 0; done < frames;) {
        const int32_t block = frames - done < kReadBlockFrames ? frames - done : kReadBlockFrames;
        if (file.readFrames(block, samples.data() + static_cast<size_t>(done) * channels) != block)
            __builtin_trap();
        done += block;
    }
    if (channels != 1)
        return 0;
    RateConverter converter;
    converter.setRates(file.sampleRate(), 44100.0);
    const int64_t capacity = converter.maxOutput(frames);
    if (capacity <= 0)
        return 0;
    std::vector<float> converted(static_cast<size_t>(capacity));
    converter.process(samples.data(), converted.data(), frames, static_cast<int32_t>(capacity));
    return 0;
}
