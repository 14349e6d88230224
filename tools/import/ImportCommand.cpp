// tamo-host import: reads a Hydrogen drumkit, an SFZ file, a SoundFont 2
// preset or a DrumGizmo kit, writes NAME.txt and its samples into the user's
// kit folder (or the folder --into names), then plays every imported key
// through the module to check it.
// Built as tamo-host's import library (see ImportEntry.h).
#include <signal.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <streambuf>

#include "HostProgram.h"
#include "ImportEntry.h"
#include "KitFolders.h"
#include "KitReaders.h"
#include "KitRecord.h"
#include "KitSource.h"
#include "KitWriter.h"
#include "ProgressBar.h"
#include "SampleFile.h"
#include "SourceNumbers.h"

namespace tamohost {

namespace {

namespace fs = std::filesystem;
using kitimport::KitPlan;
using kitimport::PlannedZone;

constexpr uint32_t kCheckRate = 44100;
constexpr int32_t kCheckBlock = 512;
// Frames of each note compared with its sample.
constexpr int32_t kCheckFrames = 2048;
// A note whose output follows its sample this closely plays that sample.
constexpr double kLeastCorrelation = 0.999;
constexpr double kGainTolerance = 0.01;

// The first frames of a written sample, left and right (the same for mono).
bool readHead(const std::string& path, std::vector<float>* left, std::vector<float>* right,
              int* rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return false;
    std::vector<float> frames(static_cast<size_t>(kCheckFrames) * info.channels);
    const sf_count_t got = sf_readf_float(file, frames.data(), kCheckFrames);
    sf_close(file);
    left->clear();
    right->clear();
    for (sf_count_t f = 0; f < got; ++f) {
        left->push_back(frames[static_cast<size_t>(f) * info.channels]);
        right->push_back(frames[static_cast<size_t>(f) * info.channels + (info.channels - 1)]);
    }
    *rate = info.samplerate;
    return got > 0;
}

// How well `output` follows `sample` (1 for the same shape at any positive
// scale) and the scale.
void compare(const std::vector<float>& sample, const float* output, size_t count,
             double* correlation, double* scale) {
    double ss = 0.0;
    double oo = 0.0;
    double so = 0.0;
    for (size_t i = 0; i < count && i < sample.size(); ++i) {
        ss += double(sample[i]) * sample[i];
        oo += double(output[i]) * output[i];
        so += double(sample[i]) * output[i];
    }
    *correlation = ss > 0.0 && oo > 0.0 ? so / std::sqrt(ss * oo) : 0.0;
    *scale = ss > 0.0 ? so / ss : 0.0;
}

bool energyIn(const float* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (data[i] != 0.0f)
            return true;
    return false;
}

// The head of a written sample, read back once for all the keys of its zone.
struct SampleHead {
    bool read = false;
    std::vector<float> left;
    std::vector<float> right;
    int rate = 0;
};

// Empty when the rendered note follows the zone's sample at the zone's
// left-to-right balance; else what differs.
std::string compareNote(const PlannedZone& zone, const std::vector<float>& outLeft,
                        const std::vector<float>& outRight, const SampleHead& head,
                        const std::string& where) {
    const std::vector<float>& left = head.left;
    const std::vector<float>& right = head.right;
    const size_t count = std::min(outLeft.size(), left.size());
    if (!energyIn(outLeft.data(), outLeft.size()) && !energyIn(outRight.data(), outRight.size()))
        return energyIn(left.data(), left.size()) || energyIn(right.data(), right.size())
                   ? where + ": no sound"
                   : "";
    if (head.rate != static_cast<int>(kCheckRate))
        return ""; // converted by the module: sounding is all that is checked
    double correlationLeft = 0.0;
    double correlationRight = 0.0;
    double scaleLeft = 0.0;
    double scaleRight = 0.0;
    compare(left, outLeft.data(), count, &correlationLeft, &scaleLeft);
    compare(right, outRight.data(), count, &correlationRight, &scaleRight);
    const bool leftSilent = !energyIn(left.data(), count);
    const bool rightSilent = !energyIn(right.data(), count);
    if ((!leftSilent && correlationLeft < kLeastCorrelation) ||
        (!rightSilent && correlationRight < kLeastCorrelation))
        return where + ": plays another sound than " + zone.file;
    if (!leftSilent && !rightSilent && scaleLeft > 0.0 && scaleRight > 0.0) {
        const double wanted = zone.gainLeft / zone.gainRight;
        const double got = scaleLeft / scaleRight;
        if (std::fabs(got / wanted - 1.0) > kGainTolerance)
            return where + ": left to right gain " + std::to_string(got) + ", expected " +
                   std::to_string(wanted);
    }
    return "";
}

// Plays one key and velocity and checks the module plays one of the
// candidate zones (a zone, or the members of its set). Empty when it does.
template <typename HeadOf>
std::string checkNote(hostlib::PluginInstance& plugin,
                      const std::vector<const PlannedZone*>& candidates, int key, int velocity,
                      HeadOf& headOf, const std::string& sampleFolder) {
    const PlannedZone& first = *candidates.front();
    const std::string where =
        first.name + " key " + std::to_string(key) + " velocity " + std::to_string(velocity);
    plugin.dispatch(kOpSetActive, 0, 0); // silences what the last note left
    plugin.dispatch(kOpSetActive, 0, 1);
    plugin.sendMidi({{0x99, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity), 0}});
    std::vector<float> outLeft;
    std::vector<float> outRight;
    for (int32_t done = 0; done < kCheckFrames; done += kCheckBlock) {
        plugin.process(kCheckBlock);
        outLeft.insert(outLeft.end(), plugin.bus(0).begin(), plugin.bus(0).begin() + kCheckBlock);
        outRight.insert(outRight.end(), plugin.bus(1).begin(), plugin.bus(1).begin() + kCheckBlock);
    }
    std::string problem;
    for (const PlannedZone* zone : candidates) {
        const SampleHead& head = headOf(*zone);
        problem = head.read ? compareNote(*zone, outLeft, outRight, head, where)
                            : where + ": cannot read back " +
                                  (fs::path(sampleFolder) / zone->file).string();
        if (problem.empty())
            return "";
    }
    return candidates.size() == 1 ? problem : where + ": plays none of its set's samples";
}

// Loads the kit through the module in `bundleFolder` and plays every key of
// every zone at the middle of the zone's velocities.
// `step` is told of every note; answering false stops the check.
bool checkKit(const std::string& modulePath, const std::string& kitName, const KitPlan& plan,
              const kitimport::WrittenKit& written, const std::function<bool()>& step,
              std::vector<std::string>* failures, int* checked, std::string* error) {
    hostlib::LoadedModule module;
    std::unique_ptr<hostlib::PluginInstance> plugin;
    if (!openPlugin(modulePath, kCheckRate, kCheckBlock, &module, &plugin, error))
        return false;
    std::vector<char> name(kitName.begin(), kitName.end());
    name.push_back('\0');
    plugin->dispatch(kOpSetProgramName, 0, 0, name.data());
    plugin->start(float(kCheckRate), kCheckBlock);
    // A set's members: a note on the set's cells may play any of them.
    std::map<int, std::vector<const PlannedZone*>> members;
    for (const PlannedZone& zone : plan.zones)
        if (zone.set != 0)
            members[zone.set].push_back(&zone);
    std::map<std::string, SampleHead> heads;
    auto headOf = [&](const PlannedZone& zone) -> const SampleHead& {
        SampleHead& head = heads[zone.file];
        if (!head.read)
            head.read = readHead((fs::path(written.sampleFolder) / zone.file).string(), &head.left,
                                 &head.right, &head.rate);
        return head;
    };
    for (const PlannedZone& zone : plan.zones) {
        const bool leader = zone.set == 0 || members[zone.set].front() == &zone;
        if (!leader)
            continue; // played through its leader's cells
        const int velocity = (zone.velocityLow + zone.velocityHigh) / 2;
        const std::vector<const PlannedZone*> candidates =
            zone.set == 0 ? std::vector<const PlannedZone*>{&zone} : members[zone.set];
        for (int key = zone.keyLow; key <= zone.keyHigh; ++key) {
            if (!step()) {
                *error = "interrupted";
                return false;
            }
            // The note is played once; each member is a shape it may have.
            std::string problem =
                checkNote(*plugin, candidates, key, velocity, headOf, written.sampleFolder);
            if (!problem.empty())
                failures->push_back(problem);
            ++*checked;
        }
    }
    return true;
}

// The notes checkKit plays: every key of every zone that leads or stands alone.
int64_t notesToCheck(const KitPlan& plan) {
    std::map<int, bool> setSeen;
    int64_t notes = 0;
    for (const PlannedZone& zone : plan.zones) {
        if (zone.set != 0 && setSeen[zone.set])
            continue;
        setSeen[zone.set] = zone.set != 0;
        notes += zone.keyHigh - zone.keyLow + 1;
    }
    return notes;
}

// The signal that interrupted the import, 0 while none has.
volatile std::sig_atomic_t interruptedBy = 0;

void noteInterruption(int signal) {
    interruptedBy = signal;
}

// While it lives, SIGINT and SIGTERM only note that the import is to stop,
// so that it removes what it wrote; then the signal is delivered again as
// it would have been (the process ends by it).
class InterruptionGuard {
  public:
    InterruptionGuard() {
        interruptedBy = 0;
        struct sigaction action {};
        action.sa_handler = noteInterruption;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInterrupt_);
        sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~InterruptionGuard() {
        sigaction(SIGINT, &previousInterrupt_, nullptr);
        sigaction(SIGTERM, &previousTerminate_, nullptr);
        if (interruptedBy != 0)
            raise(interruptedBy);
    }
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;

  private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

void printTable(const KitPlan& plan, std::ostream& out) {
    char line[256];
    std::snprintf(line, sizeof line, "%4s  %-8s %-8s %6s  %-5s  %s\n", "pad", "name", "keys",
                  "layers", "group", "source");
    out << line;
    for (const kitimport::PlannedInstrument& row : plan.instruments) {
        const std::string group = row.group == 0 ? "-" : std::to_string(row.group);
        std::snprintf(line, sizeof line, "%4d  %-8s %-8s %6d  %-5s  %s\n", row.pad,
                      row.name.c_str(), kitimport::keyText(row.keyLow, row.keyHigh).c_str(),
                      row.layers, group.c_str(), kitimport::printable(row.sourceName).c_str());
        out << line;
    }
}

int listPresets(const HostOptions& options, const HostConsole& console) {
    std::vector<kitimport::SoundFontPreset> presets;
    std::string error;
    if (!kitimport::listSoundFontPresets(options.importSource, &presets, &error)) {
        console.err << "tamo-host import: " << error << "\n";
        return kExitFailure;
    }
    char line[128];
    for (const kitimport::SoundFontPreset& preset : presets) {
        std::snprintf(line, sizeof line, "%3d:%-3d  %s\n", preset.bank, preset.program,
                      preset.name.c_str());
        console.out << line;
    }
    return kExitOk;
}

// `modulePath`: the module tamo-host would load; the default bundle is its
// folder.
int importKit(const HostOptions& options, const std::string& modulePath,
              const HostConsole& console) {
    if (options.importList)
        return listPresets(options, console);
    kitimport::Kit kit;
    kitimport::SourceFormat format{};
    std::string error;
    if (!kitimport::readKitSource(options.importSource, options.importPreset, &kit, &format,
                                  &error)) {
        console.err << "tamo-host import: " << kitimport::printable(error) << "\n";
        return kExitFailure;
    }
    kitimport::dropUnreadableSamples(&kit);
    KitPlan plan;
    if (!kitimport::planKit(kit, &plan, &error)) {
        console.err << "tamo-host import: " << kitimport::printable(options.importSource) << ": "
                    << error << "\n";
        for (const std::string& line : plan.dropped)
            console.err << "  " << kitimport::printable(line) << "\n";
        return kExitFailure;
    }
    const std::string kitName =
        options.importName.empty() ? kitimport::defaultKitName(kit.name) : options.importName;
    const std::string nameProblem = kitimport::kitNameProblem(kitName);
    if (!nameProblem.empty()) {
        console.err << "tamo-host import: " << nameProblem << "\n";
        if (options.importName.empty())
            console.err << "  the name comes from the " << formatName(format) << " "
                        << kitimport::printable(options.importSource) << ", which calls itself \""
                        << kitimport::printable(kit.name)
                        << "\"; give the kit a name with --name NAME\n";
        return kExitUsage;
    }
    // Without --into the kit goes to the user's kit folder, which the module
    // and the LV2 plug-in search after their own.
    const std::string moduleFolder = fs::path(modulePath).parent_path().string();
    const std::string userFolder = kitlibrary::userKitFolder();
    std::string bundle = options.importInto;
    std::error_code code;
    if (bundle.empty()) {
        if (userFolder.empty()) {
            console.err << "tamo-host import: no user kit folder (neither XDG_DATA_HOME nor HOME "
                           "is set); give one with --into\n";
            return kExitFailure;
        }
        fs::create_directories(userFolder, code);
        if (code) {
            console.err << "tamo-host import: cannot make " << userFolder << ": " << code.message()
                        << "\n";
            return kExitFailure;
        }
        bundle = userFolder;
        if (fs::exists(fs::path(moduleFolder) / (kitName + ".txt"), code)) {
            console.err << "tamo-host import: a kit named \"" << kitName
                        << "\" lies beside the module, which plays it before any of the user's; "
                           "choose another --name\n";
            return kExitUsage;
        }
    }
    // A kit where every face looks for kits is played through tamo-host's
    // module and gets a preset and a record of its files.
    const auto searched = [&code](const std::string& folder, const std::string& other) {
        return !other.empty() && fs::equivalent(folder, other, code);
    };
    std::ostream& out = console.out;
    for (const std::string& leftover : kitimport::removeAbandonedStaging(bundle))
        out << "removed " << leftover << ", left in " << bundle << " by an interrupted import\n";

    // Writing and checking, with a bar once they take longer than a second.
    ProgressBar bar(console.err, console.errIsTerminal, "importing", std::chrono::seconds(1));
    const int64_t total = static_cast<int64_t>(plan.zones.size()) + notesToCheck(plan);
    int64_t done = 0;
    auto step = [&] {
        bar.show(done++, total);
        return interruptedBy == 0;
    };
    kitimport::WrittenKit written;
    if (!kitimport::writeKit(plan, kitName, bundle, &written, &error,
                             [&](size_t, size_t) { return step(); })) {
        bar.finish();
        console.err << "tamo-host import: " << error
                    << (interruptedBy != 0 ? "; nothing was kept" : "") << "\n";
        return kExitFailure;
    }
    bar.finish();

    out << "imported " << formatName(format) << " " << kitimport::printable(options.importSource)
        << " as \"" << kitName << "\"\n  map:     " << written.mapPath
        << "\n  samples: " << written.sampleFolder << "\n\n";
    printTable(plan, out);
    if (!plan.dropped.empty()) {
        out << "\nnot imported:\n";
        for (const std::string& line : plan.dropped)
            out << "  " << kitimport::printable(line) << "\n";
    }

    if (!kit.playingAdvice.empty())
        out << "\nplaying: " << kit.playingAdvice << "\n";

    const bool found = searched(bundle, moduleFolder) || searched(bundle, userFolder);
    const std::string checkModule =
        found ? modulePath : (fs::path(bundle) / fs::path(modulePath).filename()).string();
    if (!fs::is_regular_file(checkModule, code)) {
        out << "\nno module in " << bundle << ": the kit was not played through it\n";
        return kExitOk;
    }
    std::vector<std::string> failures;
    int checked = 0;
    const bool played =
        checkKit(checkModule, kitName, plan, written, step, &failures, &checked, &error);
    bar.finish();
    if (!played) {
        kitimport::removeWrittenKit(written);
        console.err << "tamo-host import: "
                    << (interruptedBy != 0 ? "interrupted" : "cannot check the kit: " + error)
                    << "\nthe kit was removed again\n";
        return kExitFailure;
    }
    if (!failures.empty()) {
        kitimport::removeWrittenKit(written);
        console.err << "tamo-host import: the module does not play the kit as written:\n";
        for (const std::string& failure : failures)
            console.err << "  " << kitimport::printable(failure) << "\n";
        console.err << "the kit was removed again\n";
        return kExitFailure;
    }
    out << "\nchecked: " << checked << " keys and layers play their samples through " << checkModule
        << "\n";
    if (!found)
        return kExitOk;
    kitimport::KitRecordRequest record;
    record.modulePath = checkModule;
    record.kitFolder = bundle;
    record.kitName = kitName;
    record.source = fs::absolute(options.importSource, code).string();
    record.format = formatName(format);
    record.lv2Folder = kitlibrary::userLv2Folder();
    if (kit.recommendedVelocity >= 0.0f)
        record.velocity = kit.recommendedVelocity;
    if (!kitimport::recordImportedKit(record, written, out, &error)) {
        kitimport::removeWrittenKit(written);
        console.err << "tamo-host import: " << error << "\nthe kit was removed again\n";
        return kExitFailure;
    }
    return kExitOk;
}

// A stream that hands what it is given to tamo-host's console.
class ConsoleBuffer : public std::streambuf {
  public:
    ConsoleBuffer(const TamoImportRequest& request, int stream)
        : request_(request), stream_(stream) {}

  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        request_.write(request_.console, stream_, text, static_cast<size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char text = traits_type::to_char_type(c);
        request_.write(request_.console, stream_, &text, 1);
        return c;
    }

  private:
    const TamoImportRequest& request_;
    int stream_;
};

} // namespace

} // namespace tamohost

extern "C" __attribute__((visibility("default"))) int32_t
tamoHostImport(const TamoImportRequest* request) {
    using namespace tamohost;
    if (request == nullptr || request->size != sizeof(TamoImportRequest) ||
        request->write == nullptr)
        return kTamoImportRefused;
    HostOptions options;
    options.command = HostCommand::Import;
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    options.importSource = text(request->source);
    options.importName = text(request->name);
    options.importInto = text(request->into);
    options.importPreset = text(request->preset);
    options.importList = request->listPresets != 0;
    ConsoleBuffer outBuffer(*request, 0);
    ConsoleBuffer errBuffer(*request, 1);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    const InterruptionGuard guard;
    return importKit(options, text(request->modulePath),
                     HostConsole{out, err, request->progressBar != 0});
}
