// Kits of 18 stereo 24-bit samples, 1 MB to 200 MB in all, at 44.1 and at
// 48 kHz, loaded into a 44.1 kHz key map, beside libsndfile with a plain
// linear resampler doing the same job in the same run. Bytes processed are
// the bytes of sample data read. The table at the end gives both speeds in
// MB/s, their ratio, and the page faults each takes per MB; for steadier
// figures on a busy machine run it with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
//
// Every round loads into memory fresh from the system, as a host's first
// load of a kit does: the allocator's adaptive thresholds are fixed, since
// they would let later rounds reuse the pages of earlier ones for some kit
// sizes and not for others, and so make the time per MB depend on the size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Common/Limits.h"
#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

constexpr int kPads = kPadCount; // one sample a pad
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

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The console's lines, and then one table of both loaders side by side:
// medians over the repetitions (--benchmark_repetitions), with the range of
// the ratio when there are several.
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
            (ours ? result.ours : result.reference).push_back(bytes->second.value / 1e6);
            (ours ? result.oursFaults : result.referenceFaults).push_back(faults->second.value);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %10s %10s %7s %15s %14s %14s\n", "kit", "Tamo MB/s", "ref MB/s",
                    "ratio", "ratio range", "Tamo faults/MB", "ref faults/MB");
        // By rate, then by size, whatever order the rounds ran in.
        const auto key = [](const Result& result) {
            long megabytes = 0;
            long rate = 0;
            std::sscanf(result.args.c_str(), "MB:%ld/rate:%ld", &megabytes, &rate);
            return std::make_pair(rate, megabytes);
        };
        std::sort(results.begin(), results.end(),
                  [&](const Result& a, const Result& b) { return key(a) < key(b); });
        for (const Result& result : results) {
            const double ours = median(result.ours);
            const double reference = median(result.reference);
            // Repetitions pair up in the order they ran.
            std::vector<double> ratios;
            for (size_t i = 0; i < result.ours.size() && i < result.reference.size(); ++i)
                ratios.push_back(result.ours[i] / result.reference[i]);
            std::sort(ratios.begin(), ratios.end());
            char range[32] = "";
            if (ratios.size() > 1)
                std::snprintf(range, sizeof range, "%.2f-%.2f", ratios.front(), ratios.back());
            std::printf("%-18s %10.0f %10.0f %6.2fx %15s %14.0f %14.0f\n", result.args.c_str(),
                        ours, reference, reference > 0.0 ? ours / reference : 0.0, range,
                        median(result.oursFaults), median(result.referenceFaults));
        }
    }

  private:
    struct Result {
        std::string args;
        std::vector<double> ours;
        std::vector<double> reference;
        std::vector<double> oursFaults;
        std::vector<double> referenceFaults;
    };
    // One per kit ("MB:n/rate:r").
    Result& resultOf(const std::string& args) {
        for (Result& result : results)
            if (result.args == args)
                return result;
        results.push_back({args, {}, {}, {}, {}});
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
