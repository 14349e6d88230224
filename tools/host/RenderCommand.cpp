// tamo-host render: a MIDI song through the module into WAVE files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "BlockScheduler.h"
#include "BusMeter.h"
#include "HostProgram.h"
#include "MidiFile.h"
#include "TempoMap.h"

namespace tamohost {

namespace {

// Longest render accepted, song and tail together: a forged file cannot make
// us write hours of audio.
constexpr double kMaxRenderSeconds = 3600.0;

// Buses 3..6 are mono sums of a pad's left and right shares; half of that on
// each side of the mix gives them the level a centred pad has on buses 1/2.
constexpr float kMonoBusMixGain = 0.5f;

std::string busFileName(int bus) {
    return "out" + std::to_string(bus + 1) + ".wav";
}

std::string levelText(double level) {
    char text[32];
    if (level <= 0.0)
        std::snprintf(text, sizeof text, "-inf dBFS");
    else
        std::snprintf(text, sizeof text, "%.1f dBFS", BusMeter::decibels(level));
    return text;
}

// A progress bar on a terminal: redrawn only when the percentage changes.
class ProgressBar {
  public:
    ProgressBar(std::ostream& stream, bool enabled) : stream_(stream), enabled_(enabled) {}

    void show(int64_t done, int64_t total) {
        if (!enabled_ || total <= 0)
            return;
        const int percent = int(done * 100 / total);
        if (percent == shown_)
            return;
        shown_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        stream_ << "\rrendering [" << std::string(size_t(filled), '#')
                << std::string(size_t(kWidth - filled), '.') << "] " << percent << "%"
                << std::flush;
    }
    void finish() {
        if (enabled_ && shown_ >= 0)
            stream_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
    }

  private:
    std::ostream& stream_;
    bool enabled_;
    int shown_ = -1;
};

int failWith(const HostConsole& console, const std::string& message) {
    console.err << "tamo-host: " << message << "\n";
    return kExitFailure;
}

} // namespace

int runRender(const HostOptions& options, const HostConsole& console) {
    MidiFile song;
    std::string error;
    if (!song.load(options.midiPath, &error))
        return failWith(console, error);

    const uint32_t rate = options.sampleRate;
    const TempoMap tempo(song.ticksPerQuarter(), song.tempoChanges(), rate);
    const int64_t songFrames = tempo.frameAt(song.endTick());
    const int64_t tailFrames = int64_t(std::llround(options.tailSeconds * rate));
    const int64_t totalFrames = songFrames + tailFrames;
    if (double(totalFrames) / rate > kMaxRenderSeconds)
        return failWith(console, options.midiPath + ": the song lasts " +
                                     std::to_string(songFrames / rate) +
                                     " s, longer than this host renders");

    std::vector<ScheduledEvent> events;
    events.reserve(song.messages().size());
    for (const MidiMessage& message : song.messages())
        events.push_back(
            {tempo.frameAt(message.tick), message.status, message.data1, message.data2});
    BlockScheduler scheduler(std::move(events));

    hostlib::LoadedModule module;
    std::unique_ptr<hostlib::PluginInstance> plugin;
    const std::string modulePath = resolveModulePath(options.modulePath);
    if (!openPlugin(modulePath, rate, options.blockSize, &module, &plugin, &error))
        return failWith(console, error);
    const PluginDescriptor* descriptor = plugin->descriptor();
    const int buses = descriptor->outputCount;
    if (buses < 1)
        return failWith(console, "module " + modulePath + " has no audio outputs");

    if (options.program >= 0) {
        if (options.program >= descriptor->programCount)
            return failWith(console, "program " + std::to_string(options.program) +
                                         " does not exist (the module has " +
                                         std::to_string(descriptor->programCount) + ")");
        plugin->dispatch(kOpSetProgram, 0, options.program);
    }
    for (const ParameterSetting& setting : options.parameters) {
        if (setting.index >= descriptor->paramCount)
            return failWith(console, "parameter " + std::to_string(setting.index) +
                                         " does not exist (the module has " +
                                         std::to_string(descriptor->paramCount) + ")");
        plugin->setParameter(setting.index, setting.value);
    }

    std::error_code folderError;
    std::filesystem::create_directories(options.outputDir, folderError);
    if (folderError || !std::filesystem::is_directory(options.outputDir))
        return failWith(console, "cannot create output folder " + options.outputDir);

    std::vector<std::unique_ptr<AudioFileWriter>> busWriters;
    for (int bus = 0; bus < buses; ++bus) {
        busWriters.push_back(createAudioFileWriter());
        const std::string path = options.outputDir + "/" + busFileName(bus);
        if (!busWriters.back()->open(path, 1, rate, options.format, &error))
            return failWith(console, error);
    }
    std::unique_ptr<AudioFileWriter> mixWriter = createAudioFileWriter();
    if (!mixWriter->open(options.outputDir + "/mix.wav", 2, rate, options.format, &error))
        return failWith(console, error);

    // Rate and block size, then resume: the module loads its kit there.
    plugin->start(float(rate), options.blockSize);
    // Instruments that cannot replace are given cleared buses to add into.
    const bool replacing = (descriptor->flags & kFlagCanReplace) != 0;

    std::vector<BusMeter> meters(size_t(buses) + 2); // the buses, then mix left and right
    std::vector<float> mix(size_t(options.blockSize) * 2);
    std::vector<hostlib::PluginInstance::Midi> blockEvents;
    ProgressBar progress(console.err, console.errIsTerminal && options.progress);
    int64_t blocks = 0;
    bool writeFailed = false;
    const auto started = std::chrono::steady_clock::now();

    for (int64_t blockStart = 0; blockStart < totalFrames && !writeFailed;
         blockStart += options.blockSize) {
        const int32_t frames =
            int32_t(std::min<int64_t>(options.blockSize, totalFrames - blockStart));
        blockEvents.clear();
        if (scheduler.take(blockStart, frames, &blockEvents) > 0)
            plugin->sendMidi(blockEvents);
        if (!replacing)
            plugin->clearBuses();
        plugin->process(frames, replacing);
        ++blocks;

        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int bus = 0; bus < buses; ++bus) {
            const float* samples = plugin->bus(bus).data();
            meters[size_t(bus)].add(samples, size_t(frames));
            if (!busWriters[size_t(bus)]->write(samples, size_t(frames), &error)) {
                writeFailed = true;
                break;
            }
            for (int32_t i = 0; i < frames; ++i) {
                if (bus < 2) {
                    mix[size_t(i) * 2 + size_t(bus)] += samples[i];
                } else {
                    const float share = samples[i] * kMonoBusMixGain;
                    mix[size_t(i) * 2] += share;
                    mix[size_t(i) * 2 + 1] += share;
                }
            }
        }
        if (writeFailed)
            break;
        for (int32_t i = 0; i < frames; ++i) {
            meters[size_t(buses)].add(&mix[size_t(i) * 2], 1);
            meters[size_t(buses) + 1].add(&mix[size_t(i) * 2 + 1], 1);
        }
        if (!mixWriter->write(mix.data(), size_t(frames), &error))
            writeFailed = true;
        progress.show(blockStart + frames, totalFrames);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.finish();
    plugin->dispatch(kOpSetActive, 0, 0);
    if (writeFailed)
        return failWith(console, error);
    for (auto& writer : busWriters)
        if (!writer->close(&error))
            return failWith(console, error);
    if (!mixWriter->close(&error))
        return failWith(console, error);

    int loudest = 0;
    for (int bus = 1; bus < buses; ++bus)
        if (meters[size_t(bus)].peak() > meters[size_t(loudest)].peak())
            loudest = bus;
    const double duration = double(totalFrames) / rate;
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "%s: %.2f s, %zu events, %lld blocks of %d, rendered in %.2f s (%.1fx realtime), "
                  "peak %s on out%d",
                  options.midiPath.c_str(), duration, scheduler.eventCount(),
                  static_cast<long long>(blocks), int(options.blockSize), seconds,
                  seconds > 0.0 ? duration / seconds : 0.0,
                  levelText(meters[size_t(loudest)].peak()).c_str(), loudest + 1);
    console.out << summary << "\n";

    if (options.stats) {
        console.out << "bus      peak        peak dBFS   RMS         RMS dBFS\n";
        for (size_t i = 0; i < meters.size(); ++i) {
            const std::string name = i < size_t(buses) ? "out" + std::to_string(i + 1)
                                                       : (i == size_t(buses) ? "mixL" : "mixR");
            char row[160];
            std::snprintf(row, sizeof row, "%-8s %-11.6f %-11.1f %-11.6f %.1f", name.c_str(),
                          meters[i].peak(), BusMeter::decibels(meters[i].peak()), meters[i].rms(),
                          BusMeter::decibels(meters[i].rms()));
            console.out << row << "\n";
        }
    }
    if (options.format == SampleFormat::Int24) {
        double loudestPeak = 0.0;
        for (const BusMeter& meter : meters)
            loudestPeak = std::max(loudestPeak, meter.peak());
        if (loudestPeak > 1.0)
            console.err << "tamo-host: warning: audio above full scale was clipped in the files\n";
    }
    return kExitOk;
}

} // namespace tamohost
