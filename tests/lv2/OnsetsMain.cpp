// Prints the frame of every onset in a sound file's first channel: the first
// sample louder than a threshold after at least a given number of quieter
// ones. A recording that starts inside a sound reports that sound only once
// it has been quiet.
//
// usage: tamo-onsets FILE [THRESHOLD [QUIET_FRAMES]]
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: tamo-onsets FILE [THRESHOLD [QUIET_FRAMES]]\n");
        return 2;
    }
    const double threshold = argc > 2 ? std::atof(argv[2]) : 0.001;
    const long quietNeeded = argc > 3 ? std::atol(argv[3]) : 2000;
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "tamo-onsets: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> frame(static_cast<size_t>(info.channels));
    long quiet = 0;
    for (sf_count_t index = 0; sf_readf_float(file, frame.data(), 1) == 1; ++index) {
        if (std::fabs(frame[0]) <= threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= quietNeeded)
            std::printf("%lld\n", static_cast<long long>(index));
        quiet = 0;
    }
    sf_close(file);
    return 0;
}
