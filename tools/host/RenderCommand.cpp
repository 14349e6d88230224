// tamo-host render: a MIDI song through the module into WAVE files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BlockScheduler.h"
#include "BusMeter.h"
#include "HostProgram.h"
#include "MidiFile.h"
#include "ProgressBar.h"
#include "RenderOutput.h"
#include "TempoMap.h"

namespace tamohost {

namespace {

// Longest render accepted, song and tail together: a forged file cannot make
// us write hours of audio.
constexpr double kMaxRenderSeconds = 3600.0;

// Silence has no finite decibel value, so a level of zero is written as "-inf" without calling the
// logarithm.
std::string levelText(double level) {
    char text[32];
    if (level <= 0.0)
        std::snprintf(text, sizeof text, "-inf dBFS");
    else
        std::snprintf(text, sizeof text, "%.1f dBFS", BusMeter::decibels(level));
    return text;
}

// Returns the exit code as well, so a caller can report and leave in one statement.
int failWith(const HostConsole& console, const std::string& message) {
    console.err << "tamo-host: " << message << "\n";
    return kExitFailure;
}

// The song's events at their frames, and the length of the render.
struct SongPlan {
    std::vector<ScheduledEvent> events;
    int64_t totalFrames = 0;
};

bool planSong(const HostOptions& options, SongPlan* plan, std::string* error) {
    MidiFile song;
    if (!song.load(options.midiPath, error))
        return false;
    const uint32_t rate = options.sampleRate;
    const TempoMap tempo(song.ticksPerQuarter(), song.tempoChanges(), rate);
    // The end tick includes end-of-track events, so silence written after the last note is part of
    // the song's length.
    const int64_t songFrames = tempo.frameAt(song.endTick());
    // Rounded to the nearest frame: 2.5 s at 44100 Hz adds 110250 frames.
    const int64_t tailFrames = int64_t(std::llround(options.tailSeconds * rate));
    plan->totalFrames = songFrames + tailFrames;
    // Song and tail count together. At 48000 Hz the limit is 172800000 frames; exactly that many
    // still pass. The test comes before the event list is built.
    if (double(plan->totalFrames) / rate > kMaxRenderSeconds) {
        *error = options.midiPath + ": the song lasts " + std::to_string(songFrames / rate) +
                 " s, longer than this host renders";
        return false;
    }
    plan->events.reserve(song.messages().size());
    // Messages arrive sorted by tick, and those with equal ticks keep their file order here, so
    // simultaneous events reach the scheduler in the order they were stored.
    for (const MidiMessage& message : song.messages())
        plan->events.push_back(
            {tempo.frameAt(message.tick), message.status, message.data1, message.data2});
    return true;
}

// Opens the module and sets the program and parameters the options ask for.
bool preparePlugin(const HostOptions& options, hostlib::LoadedModule* module,
                   std::unique_ptr<hostlib::PluginInstance>* instance, std::string* error) {
    const std::string modulePath = resolveModulePath(options.modulePath);
    if (!openPlugin(modulePath, options.sampleRate, options.blockSize, module, instance, error))
        return false;
    hostlib::PluginInstance& plugin = **instance;
    const PluginDescriptor* descriptor = plugin.descriptor();
    // At least one output is needed later as well: the summary starts its search for the loudest
    // bus at the first meter.
    if (descriptor->outputCount < 1) {
        *error = "module " + modulePath + " has no audio outputs";
        return false;
    }
    if (!applyProgramOptions(plugin, options, modulePath, error))
        return false;
    // Parameters follow the program and kit, so the values from the command line are the last ones
    // applied before the stream starts.
    for (const ParameterSetting& setting : options.parameters) {
        // Indices count from 0: with 10 parameters, 9 is the last one accepted.
        if (setting.index >= descriptor->paramCount) {
            *error = "parameter " + std::to_string(setting.index) +
                     " does not exist (the module has " + std::to_string(descriptor->paramCount) +
                     ")";
            return false;
        }
        plugin.setParameter(setting.index, setting.value);
    }
    return true;
}

struct RenderResult {
    int64_t blocks = 0;
    double seconds = 0.0; // wall-clock time of the rendering loop
};

// The song block by block through the module into the files.
bool renderBlocks(const HostOptions& options, const HostConsole& console, int64_t totalFrames,
                  BlockScheduler* scheduler, hostlib::PluginInstance* plugin, RenderOutput* output,
                  RenderResult* result, std::string* error) {
    // Rate and block size, then resume: the module loads its kit there.
    plugin->start(float(options.sampleRate), options.blockSize);
    // Kept outside the loop and cleared for each block, so its storage is reused instead of
    // allocated again.
    std::vector<hostlib::PluginInstance::Midi> blockEvents;
    ProgressBar progress(console.err, console.errIsTerminal && options.progress, "rendering");
    bool ok = true;
    const auto started = std::chrono::steady_clock::now();
    for (int64_t blockStart = 0; blockStart < totalFrames; blockStart += options.blockSize) {
        // The last block may be short: 1000 frames in blocks of 512 give 512 and then 488.
        const int32_t frames =
            int32_t(std::min<int64_t>(options.blockSize, totalFrames - blockStart));
        // Null means the output failed and has set the error. The loop is left rather than the
        // function, so the progress bar and the module are still wound down below.
        float** buses = output->nextBlock(frames, error);
        if (buses == nullptr) {
            ok = false;
            break;
        }
        blockEvents.clear();
        // The block's events are sent before its audio is processed, because they belong to the
        // frames about to be rendered. An empty list is not sent at all.
        if (scheduler->take(blockStart, frames, &blockEvents) > 0)
            plugin->sendMidi(blockEvents);
        // The output's blocks already hold +0.0, so the module adds into them
        // through its accumulating entry: the replacing entry would give the
        // same bits, after clearing all six buses on every block.
        plugin->processInto(buses, frames, /*replacing=*/false);
        // Hands the filled frames back to the output, so it must follow processing and come before
        // the next block is requested.
        output->blockDone(frames);
        ++result->blocks;
        progress.show(blockStart + frames, totalFrames);
    }
    // Files are finished only after a complete loop; a failure here becomes the result of the
    // whole render.
    if (ok)
        ok = output->finish(error);
    // Read after finish(), so the time covers completing the files as well as the loop.
    result->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Clears the bar's line before the summary or an error message is printed.
    progress.finish();
    // Switches the module off again, after a failed render too, to match the start above.
    plugin->dispatch(kOpSetActive, 0, 0);
    return ok;
}

void printSummary(const HostOptions& options, const HostConsole& console, int buses,
                  const std::vector<BusMeter>& meters, int64_t totalFrames, size_t events,
                  const RenderResult& result) {
    int loudest = 0;
    // Only the separate outputs compete; the mix meters behind them are left out. On equal peaks
    // the lower number wins, because a later bus must be strictly louder.
    for (int bus = 1; bus < buses; ++bus)
        if (meters[size_t(bus)].peak() > meters[size_t(loudest)].peak())
            loudest = bus;
    const double duration = double(totalFrames) / options.sampleRate;
    char summary[512];
    // The speed is song time over wall-clock time: 120 s rendered in 4 s reads "30.0x realtime".
    // Outputs are numbered from 1 in the text, from 0 in the meters.
    std::snprintf(summary, sizeof summary,
                  "%s: %.2f s, %zu events, %lld blocks of %d, rendered in %.2f s (%.1fx realtime), "
                  "peak %s on out%d",
                  options.midiPath.c_str(), duration, events, static_cast<long long>(result.blocks),
                  int(options.blockSize), result.seconds,
                  result.seconds > 0.0 ? duration / result.seconds : 0.0,
                  levelText(meters[size_t(loudest)].peak()).c_str(), loudest + 1);
    console.out << summary << "\n";
}

void printStats(const HostConsole& console, int buses, const std::vector<BusMeter>& meters) {
    console.out << "bus      peak        peak dBFS   RMS         RMS dBFS\n";
    for (size_t i = 0; i < meters.size(); ++i) {
        // Meters are ordered outputs first, then the mix pair. With 6 buses, indices 0 to 5 are
        // out1 to out6, 6 is mixL and 7 is mixR.
        const std::string name = i < size_t(buses) ? "out" + std::to_string(i + 1)
                                                   : (i == size_t(buses) ? "mixL" : "mixR");
        char row[160];
        std::snprintf(row, sizeof row, "%-8s %-11.6f %-11.1f %-11.6f %.1f", name.c_str(),
                      meters[i].peak(), BusMeter::decibels(meters[i].peak()), meters[i].rms(),
                      BusMeter::decibels(meters[i].rms()));
        console.out << row << "\n";
    }
}

} // namespace

int runRender(const HostOptions& options, const HostConsole& console) {
    SongPlan plan;
    std::string error;
    // The song is planned before the module is opened, so an unreadable or overlong file fails
    // without loading any plug-in.
    if (!planSong(options, &plan, &error))
        return failWith(console, error);
    const int64_t totalFrames = plan.totalFrames;
    // The events move into the scheduler and the plan's list must not be used afterwards; the
    // summary takes its count from the scheduler.
    BlockScheduler scheduler(std::move(plan.events));

    hostlib::LoadedModule module;
    // Declared after the module so that it is destroyed first, while the module that contains its
    // code is still loaded.
    std::unique_ptr<hostlib::PluginInstance> plugin;
    if (!preparePlugin(options, &module, &plugin, &error))
        return failWith(console, error);
    const int buses = plugin->descriptor()->outputCount;

    RenderOutputSettings settings;
    settings.folder = options.outputDir;
    settings.buses = buses;
    settings.sampleRate = options.sampleRate;
    settings.format = options.format;
    settings.blockSize = options.blockSize;
    settings.frames = totalFrames;
    settings.mix = options.mix;
    settings.stats = options.stats;
    RenderOutput output(settings);
    // Opened only once the module, program and parameters have been accepted, so a mistake in
    // those is reported before any output is opened.
    if (!output.open(&error))
        return failWith(console, error);

    RenderResult result;
    if (!renderBlocks(options, console, totalFrames, &scheduler, plugin.get(), &output, &result,
                      &error))
        return failWith(console, error);

    const std::vector<BusMeter>& meters = output.meters();
    printSummary(options, console, buses, meters, totalFrames, scheduler.eventCount(), result);
    if (options.stats)
        printStats(console, buses, meters);
    // The warning concerns the 24-bit format only, which cannot hold samples beyond full scale.
    if (options.format == SampleFormat::Int24) {
        double loudestPeak = 0.0;
        for (const BusMeter& meter : meters)
            loudestPeak = std::max(loudestPeak, meter.peak());
        // Full scale is 1.0: a peak of exactly 1.0 gives no warning, 1.2 does. The exit code stays
        // 0 either way.
        if (loudestPeak > 1.0)
            console.err << "tamo-host: warning: audio above full scale was clipped in the files\n";
    }
    return kExitOk;
}

} // namespace tamohost
