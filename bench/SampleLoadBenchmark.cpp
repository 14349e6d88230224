// A kit of 18 stereo 24-bit 48 kHz samples of 2 s each, loaded into a
// 44.1 kHz key map. Bytes processed are the bytes of sample data read.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

constexpr int kPads = 18;
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 3;
constexpr int kFileRate = 48000;
constexpr double kHostRate = 44100.0;
constexpr int kFrames = 2 * kFileRate;
constexpr int64_t kKitBytes = int64_t{kPads} * kFrames * kChannels * kBytesPerSample;

std::vector<uint8_t> stereoWave(std::mt19937& random) {
    std::uniform_int_distribution<int32_t> sample(-8388608, 8388607);
    std::vector<int32_t> values;
    for (int i = 0; i < kFrames * kChannels; ++i)
        values.push_back(sample(random));
    return testfiles::waveFile(kChannels, 8 * kBytesPerSample, kFileRate, values);
}

// The kit in a folder of its own: pad n plays sample n.wav.
struct Kit {
    Kit() {
        std::mt19937 random(7); // the same noise on every run
        std::vector<testfiles::ZoneLine> zones;
        for (int pad = 0; pad < kPads; ++pad) {
            const std::string name = std::to_string(pad) + ".wav";
            files.push_back(root.file("Samples/" + name));
            root.write("Samples/" + name, stereoWave(random));
            testfiles::ZoneLine zone;
            zone.pad = pad + 1;
            zone.rootKey = zone.keyLow = zone.keyHigh = 36 + pad;
            zone.name = "Pad " + std::to_string(36 + pad);
            zone.file = name;
            zones.push_back(zone);
        }
        map = testfiles::sampleMap("Samples", zones);
        folder = root.modulePath();
    }
    testfiles::ScratchFolder root{"samplebench"};
    std::string folder;
    std::string map;
    std::vector<std::string> files;
};

Kit& kit() {
    static Kit instance;
    return instance;
}

void BM_LoadSampleMap(benchmark::State& state) {
    Kit& k = kit();
    std::vector<SampleZone*> table(kKeyMapCells, nullptr);
    for (auto _ : state) {
        const int32_t zones = loadSampleMapFromText(k.map.data(), k.map.size(), k.folder.c_str(),
                                                    table.data(), kHostRate);
        if (zones != kPads)
            state.SkipWithError("the kit did not load");
        benchmark::DoNotOptimize(table[36 * 128 + 1]->samples);
    }
    releaseZones(table.data());
    state.SetBytesProcessed(state.iterations() * kKitBytes);
}
BENCHMARK(BM_LoadSampleMap)->Unit(benchmark::kMillisecond);

// Linear interpolation of one channel at positions p0 + k * step, the same
// definition the loader converts with.
std::vector<float> linearResample(const std::vector<float>& in, double step) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(static_cast<double>(in.size()) / step) + 2);
    const double end = static_cast<double>(in.size()) - 1.0;
    for (double p = step < 1.0 ? -1.0 : 0.0; p < end; p += step) {
        const double whole = std::floor(p);
        const auto i = static_cast<long>(whole);
        const double f = p - whole;
        const double left = i < 0 ? 0.0 : in[static_cast<size_t>(i)];
        out.push_back(static_cast<float>((1.0 - f) * left + f * in[static_cast<size_t>(i + 1)]));
    }
    return out;
}

void BM_ReferenceSndfileLinear(benchmark::State& state) {
    Kit& k = kit();
    for (auto _ : state) {
        for (const std::string& path : k.files) {
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            if (file == nullptr) {
                state.SkipWithError("libsndfile could not open a sample");
                break;
            }
            std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
            sf_readf_float(file, frames.data(), info.frames);
            sf_close(file);
            std::vector<float> left(static_cast<size_t>(info.frames));
            std::vector<float> right(left.size());
            for (size_t i = 0; i < left.size(); ++i) {
                left[i] = frames[2 * i];
                right[i] = frames[2 * i + 1];
            }
            const double step = info.samplerate / kHostRate;
            const std::vector<float> l = linearResample(left, step);
            const std::vector<float> r = linearResample(right, step);
            std::vector<float> interleaved(2 * l.size());
            for (size_t i = 0; i < l.size(); ++i) {
                interleaved[2 * i] = l[i];
                interleaved[2 * i + 1] = r[i];
            }
            benchmark::DoNotOptimize(interleaved.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * kKitBytes);
}
BENCHMARK(BM_ReferenceSndfileLinear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
