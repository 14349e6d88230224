// Kits of 18 stereo 24-bit samples, 1 MB to 200 MB in all, at 44.1 and at
// 48 kHz, loaded into a 44.1 kHz key map, beside libsndfile with a plain
// linear resampler doing the same job in the same run. Bytes processed are
// the bytes of sample data read. The table at the end gives both speeds in
// MB/s, their ratio, and the page faults each takes per MB.
//
// Every round loads into memory fresh from the system, as a host's first
// load of a kit does: the allocator's adaptive thresholds are fixed, since
// they would let later rounds reuse the pages of earlier ones for some kit
// sizes and not for others, and so make the time per MB depend on the size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

constexpr int kPads = 18;
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 3;
constexpr double kHostRate = 44100.0;
// Blocks from this size on come straight from the system and go back to it
// when freed; so does free memory at the top of the heap.
constexpr int kFreshMemoryThreshold = 128 * 1024;

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per MB of sample data over the rounds since `startFaults`.
void reportFaults(benchmark::State& state, long startFaults, int64_t bytes) {
    const double rounds = static_cast<double>(state.iterations());
    state.counters["faults_per_MB"] =
        static_cast<double>(minorFaults() - startFaults) / rounds / (bytes / 1e6);
}

std::vector<uint8_t> stereoWave(uint32_t* random, int32_t frames, int32_t rate) {
    std::vector<int32_t> values(static_cast<size_t>(frames) * kChannels);
    for (int32_t& value : values) {
        *random = *random * 1664525u + 1013904223u;
        value = static_cast<int32_t>(*random) >> 8; // 24-bit noise
    }
    return testfiles::waveFile(kChannels, 8 * kBytesPerSample, static_cast<uint32_t>(rate), values);
}

// A kit in a folder of its own of about `megabytes` of sample data at `rate`:
// pad n plays sample n.wav, 18 stereo 24-bit files of equal length.
struct Kit {
    Kit(int64_t megabytes, int32_t rate)
        : root("samplebench-" + std::to_string(megabytes) + "-" + std::to_string(rate)) {
        const auto frames =
            static_cast<int32_t>(megabytes * 1000000 / (kPads * kChannels * kBytesPerSample));
        bytes = int64_t{kPads} * frames * kChannels * kBytesPerSample;
        uint32_t random = 7; // the same noise on every run
        std::vector<testfiles::ZoneLine> zones;
        for (int pad = 0; pad < kPads; ++pad) {
            const std::string name = std::to_string(pad) + ".wav";
            files.push_back(root.file("Samples/" + name));
            root.write("Samples/" + name, stereoWave(&random, frames, rate));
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
    testfiles::ScratchFolder root;
    std::string folder;
    std::string map;
    std::vector<std::string> files;
    int64_t bytes = 0;
};

// Arguments: megabytes of sample data, the files' rate (loaded at 44.1 kHz).
void BM_LoadSampleMap(benchmark::State& state) {
    const Kit kit(state.range(0), static_cast<int32_t>(state.range(1)));
    std::vector<SampleZone*> table(kKeyMapCells, nullptr);
    const long startFaults = minorFaults();
    for (auto _ : state) {
        const int32_t zones = loadSampleMapFromText(kit.map.data(), kit.map.size(),
                                                    kit.folder.c_str(), table.data(), kHostRate);
        if (zones != kPads)
            state.SkipWithError("the kit did not load");
        benchmark::DoNotOptimize(table[36 * 128 + 1]->samples);
        releaseZones(table.data());
    }
    reportFaults(state, startFaults, kit.bytes);
    state.SetBytesProcessed(state.iterations() * kit.bytes);
}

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

// The same job with libsndfile and a plain resampler; the kit's zones are
// kept until the next round, as the loader's are.
void BM_ReferenceSndfileLinear(benchmark::State& state) {
    const Kit kit(state.range(0), static_cast<int32_t>(state.range(1)));
    std::vector<std::vector<float>> zones(kit.files.size());
    const long startFaults = minorFaults();
    for (auto _ : state) {
        for (size_t z = 0; z < kit.files.size(); ++z) {
            SF_INFO info{};
            SNDFILE* file = sf_open(kit.files[z].c_str(), SFM_READ, &info);
            if (file == nullptr) {
                state.SkipWithError("libsndfile could not open a sample");
                break;
            }
            std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
            sf_readf_float(file, frames.data(), info.frames);
            sf_close(file);
            if (info.samplerate == static_cast<int>(kHostRate)) {
                zones[z] = std::move(frames);
                continue;
            }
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
            zones[z] = std::move(interleaved);
        }
        benchmark::DoNotOptimize(zones[0].data());
        for (auto& zone : zones)
            std::vector<float>().swap(zone);
    }
    reportFaults(state, startFaults, kit.bytes);
    state.SetBytesProcessed(state.iterations() * kit.bytes);
}

// Sizes from 1 MB to 200 MB, files at 44.1 kHz (read only) and at 48 kHz
// (converted): the load time per MB should not depend on the size.
void kitSizes(benchmark::internal::Benchmark* benchmark) {
    for (int64_t rate : {44100, 48000})
        for (int64_t megabytes : {1, 10, 50, 200})
            benchmark->Args({megabytes, rate});
    benchmark->ArgNames({"MB", "rate"})->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
BENCHMARK(BM_LoadSampleMap)->Apply(kitSizes);
BENCHMARK(BM_ReferenceSndfileLinear)->Apply(kitSizes);

// The console's lines, and then one table of both loaders side by side.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto bytes = run.counters.find("bytes_per_second");
            const auto faults = run.counters.find("faults_per_MB");
            if (bytes == run.counters.end() || faults == run.counters.end())
                continue;
            Result& result = resultOf(run.run_name.args);
            const bool ours = run.run_name.function_name == "BM_LoadSampleMap";
            (ours ? result.ours : result.reference) = bytes->second.value / 1e6;
            (ours ? result.oursFaults : result.referenceFaults) = faults->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %12s %12s %7s %14s %14s\n", "kit", "Tamo MB/s", "ref MB/s", "ratio",
                    "Tamo faults/MB", "ref faults/MB");
        for (const Result& result : results)
            std::printf("%-18s %12.0f %12.0f %6.2fx %14.0f %14.0f\n", result.args.c_str(),
                        result.ours, result.reference,
                        result.reference > 0.0 ? result.ours / result.reference : 0.0,
                        result.oursFaults, result.referenceFaults);
    }

  private:
    struct Result {
        std::string args;
        double ours = 0.0;
        double reference = 0.0;
        double oursFaults = 0.0;
        double referenceFaults = 0.0;
    };
    // One per kit ("MB:n/rate:r"), in the order the kits first ran.
    Result& resultOf(const std::string& args) {
        for (Result& result : results)
            if (result.args == args)
                return result;
        results.push_back({args});
        return results.back();
    }
    std::vector<Result> results;
};

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, kFreshMemoryThreshold);
    mallopt(M_TRIM_THRESHOLD, kFreshMemoryThreshold);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
