// What run() costs inside an LV2 host: a song played through Tamo's plug-in
// and, where it is installed, DrumGizmo's, block by block as a host plays
// it, the plug-ins taking turns at each block length so that a busy spell of
// a shared machine falls on both. Prints the CPU time of the thread that
// calls run() per second of audio, the median of the rounds, and DrumGizmo's
// as a multiple of Tamo's. bench/compare-renderers runs it with the files it
// makes (the same samples for both plug-ins).
//
//   lv2_run_benchmark SONG.mid TAMO_BUNDLE [DRUMKIT.xml MIDIMAP.xml] [--rounds N]
//                     [--block FRAMES]
//
// TAMO_BUNDLE is a copy of tamo.lv2 whose folder holds the kit to play as
// "GM Real Drumset.txt". --block plays blocks of that length only (up to
// 256), as a profiler wants them.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MidiFile.h"
#include "lv2/Lv2Protocol.h"

namespace {

// Plays one song through each plug-in and times the run() calls alone. main turns the MIDI file
// into a list of notes with frame positions, opens each plug-in as a Plugin that owns its port
// buffers, and calls play() once per round, block length and plug-in. play() hands the plug-in a
// block's events, reads the thread clock on both sides of run(), then makes the event output ready
// again and looks for sound. A URID map shared by both plug-ins and the host gives event types the
// same numbers everywhere. A plug-in has to be activated, and DrumGizmo's kit heard, before the
// rounds begin.
constexpr double kRate = 44100.0;
// Every audio buffer holds this many frames and the plug-ins are told it as their maximum, so no
// block passed to play() may be longer.
constexpr uint32_t kLongestBlock = 256;
constexpr size_t kSequenceBytes = 65536;
// The block lengths measured when --block is not given; none may exceed kLongestBlock.
const uint32_t kBlocks[] = {64, 256};

// One URID per URI, for the plug-ins and for the host's own atoms.
class UridMap {
  public:
    // The C callbacks get the object back through the handle, so a UridMap must stay at the
    // address where it was built; copying one would leave the copy's handles pointing at the
    // first.
    UridMap() {
        map_.handle = this;
        map_.map = [](LV2_URID_Map_Handle handle, const char* uri) {
            return static_cast<UridMap*>(handle)->map(uri);
        };
        unmap_.handle = this;
        unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
            auto* self = static_cast<UridMap*>(handle);
            // URIDs start at 1 because LV2 keeps 0 for "no URID", so URID n is at index n - 1, and
            // 0 or a number not yet given out yields null.
            return urid >= 1 && urid <= self->uris_.size() ? self->uris_[urid - 1].c_str()
                                                           : static_cast<const char*>(nullptr);
        };
    }
    LV2_URID map(const char* uri) {
        const auto found = ids_.find(uri);
        if (found != ids_.end())
            return found->second;
        // The URI is stored before its number is taken, so the first gets 1, the second 2, and
        // unmap can find it at number - 1.
        uris_.emplace_back(uri);
        return ids_[uri] = LV2_URID(uris_.size());
    }
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};

  private:
    std::map<std::string, LV2_URID> ids_;
    // A deque, since adding at its end does not move the strings already there: the pointers that
    // unmap handed out stay valid as more URIs come in.
    std::deque<std::string> uris_;
};

// Built on first use and kept until the program ends, so it outlives the plug-ins that hold
// pointers to its features.
UridMap& urids() {
    static UridMap map;
    return map;
}

// A three-byte MIDI message (status and two data bytes) and its frame counted from the start of
// the song, not of a block.
struct Note {
    int64_t frame;
    uint8_t bytes[3];
};

// The song's channel messages at their frames, at its first tempo.
bool readSong(const std::string& path, std::vector<Note>* notes, int64_t* frames) {
    tamohost::MidiFile song;
    std::string error;
    if (!song.load(path, &error)) {
        std::fprintf(stderr, "lv2_run_benchmark: %s\n", error.c_str());
        return false;
    }
    // Without a tempo change the MIDI default of 500000 microseconds per quarter holds, 120 beats
    // a minute.
    const double perQuarter =
        song.tempoChanges().empty() ? 500000.0 : song.tempoChanges()[0].microsecondsPerQuarter;
    // At 500000 microseconds and 480 ticks per quarter this is 0.5 * 44100 / 480 = 45.9375 frames
    // per tick, so tick 960 falls on frame 44100. The end gets two more seconds, in which the last
    // notes can ring.
    const double framesPerTick = perQuarter * 1e-6 * kRate / song.ticksPerQuarter();
    for (const tamohost::MidiMessage& message : song.messages())
        notes->push_back({int64_t(double(message.tick) * framesPerTick),
                          {message.status, message.data1, message.data2}});
    *frames = int64_t(double(song.endTick()) * framesPerTick + 2.0 * kRate);
    return true;
}

// Reads whichever CPU clock it is given: the calling thread's for the cost of run(), the whole
// process's to find what other threads used.
double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double threadSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// What reading the thread's CPU clock adds to each interval it times: the
// clock is a system call here, as long as a short block's run() or longer.
// The mean of many empty intervals, taken off every block timed.
double clockCost() {
    constexpr int kSamples = 20000;
    double total = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        const double began = threadSeconds();
        total += threadSeconds() - began;
    }
    return total / kSamples;
}

// One plug-in instance with every port connected: audio outputs to buffers,
// control inputs at their defaults, the atom input to a sequence of the
// block's MIDI, an atom output to room for notifications. Work the plug-in
// schedules is done at once, as offline hosts do.
class Plugin {
  public:
    // The options and features hand out pointers to this object's members, so it must not move
    // once built; main keeps each in a unique_ptr for that. When instantiation fails the
    // constructor stops with instance_ null, and valid() must be asked before anything else is
    // called.
    Plugin(LilvWorld* world, const LilvPlugin* plugin) : plugin_(plugin) {
        UridMap& map = urids();
        options_ = {{LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__minBlockLength),
                     sizeof(int32_t), map.map(LV2_ATOM__Int), &minBlock_},
                    {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__maxBlockLength),
                     sizeof(int32_t), map.map(LV2_ATOM__Int), &maxBlock_},
                    {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__nominalBlockLength),
                     sizeof(int32_t), map.map(LV2_ATOM__Int), &maxBlock_},
                    {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_PARAMETERS__sampleRate), sizeof(float),
                     map.map(LV2_ATOM__Float), &rate_},
                    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        schedule_.handle = this;
        // Runs the work inside the plug-in's own schedule call, so what is scheduled from run()
        // counts towards the time of run(). Answers are not delivered here: respond() queues them
        // until fillSequence() prepares the next block.
        schedule_.schedule_work = [](LV2_Worker_Schedule_Handle handle, uint32_t size,
                                     const void* data) {
            auto* self = static_cast<Plugin*>(handle);
            // worker_ is only looked up after instantiation, so work scheduled during it, or by a
            // plug-in without the worker interface, is refused.
            if (self->worker_ == nullptr)
                return LV2_WORKER_ERR_UNKNOWN;
            return self->worker_->work(lilv_instance_get_handle(self->instance_), respond, self,
                                       size, data);
        };
        features_[0] = {LV2_URID__map, &map.map_};
        features_[1] = {LV2_URID__unmap, &map.unmap_};
        features_[2] = {LV2_OPTIONS__options, options_.data()};
        features_[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features_[4] = {LV2_WORKER__schedule, &schedule_};
        const LV2_Feature* list[] = {&features_[0], &features_[1], &features_[2],
                                     &features_[3], &features_[4], nullptr};
        instance_ = lilv_plugin_instantiate(plugin, kRate, list);
        if (instance_ == nullptr)
            return;
        worker_ = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
        connect(world);
    }
    // Ends the activation that main's open() began, then frees the instance; the LilvWorld must
    // still exist at this point.
    ~Plugin() {
        if (instance_ != nullptr) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
    }
    bool valid() const { return instance_ != nullptr; }
    LilvInstance* instance() const { return instance_; }

    // Plays `notes` over `frames` frames in blocks of `block`; answers the
    // CPU seconds of run().
    double play(const std::vector<Note>& notes, int64_t frames, uint32_t block,
                double clock = 0.0) {
        size_t next = 0;
        double seconds = 0.0;
        heard_ = false;
        for (int64_t start = 0; start < frames; start += block) {
            // The last block takes what is left: 44100 frames in blocks of 256 make 172 full
            // blocks and one of 68. That is why the plug-ins are told a minimum length of 1.
            const auto length = uint32_t(std::min<int64_t>(block, frames - start));
            fillSequence(notes, &next, start, length);
            // Only run() lies between the two clock readings; filling the events, resetting the
            // output and searching for sound stay out of the figure. `clock` is the reading's own
            // cost, left at 0 where the result is not used.
            const double began = threadSeconds();
            lilv_instance_run(instance_, length);
            seconds += threadSeconds() - began - clock;
            resetOutput();
            // Once something has sounded, the short circuit skips the search for the remaining
            // blocks.
            heard_ = heard_ || sounded(length);
        }
        return seconds;
    }
    // Whether the last play() sounded at all.
    bool heard() const { return heard_; }

    // Whether any output sample of the last block is not zero.
    bool sounded(uint32_t frames) const {
        for (const std::vector<float>& bus : audio_)
            for (uint32_t i = 0; i < frames; ++i)
                if (bus[i] != 0.0f)
                    return true;
        return false;
    }

  private:
    // Copies the bytes, because the plug-in's data need not outlive this call while the answer
    // waits in answers_ for the next fillSequence().
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data) {
        auto* self = static_cast<Plugin*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->answers_.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // Gives each port its memory once; the plug-in keeps these pointers for all later run() calls,
    // so the buffers may not be reallocated afterwards.
    void connect(LilvWorld* world) {
        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        const uint32_t count = lilv_plugin_get_num_ports(plugin_);
        std::vector<float> defaults(count, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        // Sized for all ports before the loop, as ports are connected to its elements and growing
        // it would leave earlier ones pointing at freed memory. Elements of ports that are not
        // controls go unused.
        controls_.assign(count, 0.0f);
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
            const bool isInput = lilv_port_is_a(plugin_, port, input);
            if (lilv_port_is_a(plugin_, port, audio)) {
                // Growing audio_ moves the inner vectors but not their heap storage, so pointers
                // already connected stay good.
                audio_.emplace_back(kLongestBlock, 0.0f);
                lilv_instance_connect_port(instance_, i, audio_.back().data());
            } else if (lilv_port_is_a(plugin_, port, atom)) {
                auto& room = isInput ? input_ : output_;
                // Counted in 64-bit words, 65536 / 8 = 8192 of them, because atoms must start on
                // 8-byte boundaries.
                room.assign(kSequenceBytes / sizeof(uint64_t), 0);
                lilv_instance_connect_port(instance_, i, room.data());
            } else if (lilv_port_is_a(plugin_, port, control)) {
                // lilv reports NaN for a port that declares no default; such a control is set to
                // 0.
                controls_[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            } else {
                // A port of any other kind gets no buffer and is connected to null.
                lilv_instance_connect_port(instance_, i, nullptr);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(atom);
        lilv_node_free(input);
        if (!output_.empty())
            resetOutput();
    }

    // Writes the events of the block [start, start + length) into the input port's buffer. `next`
    // is carried from block to block and only moves forward, so the notes must be in order of
    // frame.
    void fillSequence(const std::vector<Note>& notes, size_t* next, int64_t start,
                      uint32_t length) {
        if (input_.empty())
            return;
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(input_.data());
        sequence->atom.type = urids().map(LV2_ATOM__Sequence);
        // An atom's size leaves out its own 8-byte header but includes the sequence body's 8
        // bytes, so an empty sequence has size 8, and body + size is where the next event goes.
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
        const LV2_URID midi = urids().map(LV2_MIDI__MidiEvent);
        for (; *next < notes.size() && notes[*next].frame < start + length; ++*next) {
            auto* event = reinterpret_cast<LV2_Atom_Event*>(
                reinterpret_cast<uint8_t*>(&sequence->body) + sequence->atom.size);
            // Each event needs 24 bytes: a 16-byte header and 3 MIDI bytes padded to 8. With the
            // sequence's own header and body, 2730 events fit. A note that finds no room is left
            // at *next for the following block.
            if (sequence->atom.size + sizeof(LV2_Atom_Event) + 8 > kSequenceBytes - 8)
                break;
            // Event times count from the block's start. A note held over from a full block would
            // come out negative and is played at frame 0 instead.
            event->time.frames = std::max<int64_t>(notes[*next].frame - start, 0);
            event->body.type = midi;
            event->body.size = 3;
            std::memcpy(event + 1, notes[*next].bytes, 3);
            // Adds the padded size, 24 rather than 19, so that the next event starts on an 8-byte
            // boundary as LV2 requires.
            sequence->atom.size += uint32_t(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3));
        }
        // Work answers go in after the block, as a host delivers them.
        if (worker_ != nullptr && worker_->work_response != nullptr)
            for (const auto& answer : answers_)
                worker_->work_response(lilv_instance_get_handle(instance_), uint32_t(answer.size()),
                                       answer.data());
        // Each answer is delivered once; emptying the queue leaves room for those the coming run()
        // brings.
        answers_.clear();
    }

    // Before run() an output atom port has to state its room: a Chunk whose size is the capacity
    // without the header, 65536 - 8 = 65528. The plug-in writes its own sequence over this, so it
    // is set again after every block.
    void resetOutput() {
        if (output_.empty())
            return;
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(output_.data());
        sequence->atom.type = urids().map(LV2_ATOM__Chunk);
        sequence->atom.size = uint32_t(kSequenceBytes - sizeof(LV2_Atom));
    }

    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    // These three are read through pointers in options_, which is why they are members and not
    // constants.
    int32_t minBlock_ = 1;
    int32_t maxBlock_ = int32_t(kLongestBlock);
    float rate_ = float(kRate);
    std::vector<LV2_Options_Option> options_;
    LV2_Worker_Schedule schedule_{};
    LV2_Feature features_[5]{};
    std::vector<std::vector<float>> audio_;
    std::vector<uint64_t> input_, output_;
    std::vector<float> controls_;
    // Worker answers waiting for the next block, one byte vector each.
    std::vector<std::vector<uint8_t>> answers_;
    bool heard_ = false;
};

// DrumGizmo's kit and MIDI map come in through its saved state; it loads the
// kit on a thread of its own, so the host plays a note now and then until
// one sounds, then lets it ring out.
bool loadDrumGizmoKit(Plugin* plugin, const std::string& kit, const std::string& midimap,
                      uint8_t probeKey) {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(plugin->instance(), LV2_STATE__interface));
    if (state == nullptr)
        return false;
    // Stands in for a host's saved state, with a single property: the configuration text under
    // DrumGizmo's config key. It stays alive until restore() has returned, so the pointer that
    // retrieve gives out holds for the whole call.
    struct Saved {
        std::string config;
        LV2_URID key;
        LV2_URID type;
    } saved{"<config version=\"1.0\">\n  <value name=\"drumkitfile\">" + kit +
                "</value>\n  <value name=\"midimapfile\">" + midimap + "</value>\n</config>",
            urids().map("http://drumgizmo.org/lv2/atom#config"), urids().map(LV2_ATOM__String)};
    // Captures nothing, so that it converts to the C function pointer restore() takes; the state
    // comes in through the handle. Any other key is answered with null, meaning not saved, and the
    // size counts the text's closing zero.
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
        auto* saved = static_cast<Saved*>(handle);
        if (key != saved->key)
            return nullptr;
        *size = saved->config.size() + 1;
        *type = saved->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return saved->config.c_str();
    };
    const LV2_Feature* none[] = {nullptr};
    if (state->restore(lilv_instance_get_handle(plugin->instance()), retrieve, &saved, 0, none) !=
        LV2_STATE_SUCCESS)
        return false;
    // A note-on on channel 10, the drum channel, at velocity 100 on the first frame.
    const std::vector<Note> probe = {{0, {0x99, probeKey, 100}}};
    // Up to 300 tries with 100 ms between them, so at least 30 seconds pass before the kit is
    // given up. Each try plays one block and strikes the note anew; the pause gives the loading
    // thread time.
    for (int attempt = 0; attempt < 300; ++attempt) {
        plugin->play(probe, kLongestBlock, kLongestBlock);
        if (plugin->sounded(kLongestBlock)) {
            // Four seconds without notes, 176400 frames, let the probe's tail die away so that it
            // does not add to the first timed round.
            plugin->play({}, int64_t(4.0 * kRate), kLongestBlock);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Takes a copy, so sorting leaves the caller's rounds in order. With an even count it picks the
// upper of the middle two: index 2 of 4. The list must not be empty, which main ensures by running
// at least one round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int rounds = 5;
    std::vector<uint32_t> blocks(std::begin(kBlocks), std::end(kBlocks));
    // Takes options out of the list wherever they stand, leaving the file names in order. An
    // option as the last word has no value, is not taken out, and so counts as a file name in the
    // check below.
    for (size_t i = 0; i + 1 < args.size();)
        if (args[i] == "--rounds" || args[i] == "--block") {
            // Text that is not a number reads as 0 and becomes 1, so there is at least one round
            // and a block is never empty.
            const int value = std::max(1, std::atoi(args[i + 1].c_str()));
            if (args[i] == "--rounds")
                rounds = value;
            else
                blocks = {uint32_t(std::min(value, int(kLongestBlock)))};
            // After removing the option and its value, i already points at the next word and must
            // not be advanced.
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        } else {
            ++i;
        }
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: lv2_run_benchmark SONG.mid TAMO_BUNDLE [DRUMKIT.xml "
                             "MIDIMAP.xml] [--rounds N] [--block FRAMES]\n");
        return 2;
    }
    std::vector<Note> notes;
    int64_t frames = 0;
    if (!readSong(args[0], &notes, &frames) || notes.empty())
        return 1;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    std::string bundle = args[1];
    // LV2 bundle URIs end in a slash; lilv resolves the bundle's files relative to it.
    if (bundle.back() != '/')
        bundle += '/';
    LilvNode* bundleUri = lilv_new_file_uri(world, nullptr, bundle.c_str());
    lilv_world_load_bundle(world, bundleUri);
    lilv_node_free(bundleUri);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);

    // One plug-in and its results: for each block length a list with one figure per round, in CPU
    // seconds per second of audio. costs is for run(), otherCosts for the process's other threads.
    struct Entry {
        const char* name;
        std::unique_ptr<Plugin> plugin;
        std::map<uint32_t, std::vector<double>> costs;
        std::map<uint32_t, std::vector<double>> otherCosts;
    };
    std::vector<Entry> entries;
    // Instantiates, activates and records a plug-in, or returns null and records nothing. The
    // pointer stays valid when entries grows, since the vector moves the unique_ptr and not the
    // Plugin.
    const auto open = [&](const char* name, const char* uri) -> Plugin* {
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* found = lilv_plugins_get_by_uri(all, node);
        lilv_node_free(node);
        if (found == nullptr)
            return nullptr;
        auto plugin = std::make_unique<Plugin>(world, found);
        if (!plugin->valid())
            return nullptr;
        lilv_instance_activate(plugin->instance());
        entries.push_back({name, std::move(plugin), {}, {}});
        return entries.back().plugin.get();
    };
    // Tamo must be opened first: the table divides by entries[0].
    if (open("Tamo", tamo_lv2::kPluginUri) == nullptr) {
        std::fprintf(stderr, "lv2_run_benchmark: no Tamo plug-in in %s\n", bundle.c_str());
        return 1;
    }
    if (args.size() == 4) {
        Plugin* drumgizmo = open("DrumGizmo", "http://drumgizmo.org/lv2");
        if (drumgizmo == nullptr ||
            !loadDrumGizmoKit(drumgizmo, args[2], args[3], notes.front().bytes[1])) {
            std::fprintf(stderr, "lv2_run_benchmark: DrumGizmo's plug-in did not load the kit\n");
            // When open() itself failed, drumgizmo is null and the last entry is Tamo's, which
            // must stay; only an instance whose kit did not load is removed. Tamo is then measured
            // alone.
            if (!entries.empty() && entries.back().plugin.get() == drumgizmo)
                entries.pop_back();
        }
    }

    const double seconds = double(frames) / kRate;
    std::vector<double> clockCosts;
    for (int round = 0; round < rounds; ++round)
        for (const uint32_t block : blocks)
            for (Entry& entry : entries) {
                // Measured anew before each turn, so the deduction follows the machine's state at
                // that time, and before the clocks below start, so it does not count in them.
                const double clock = clockCost();
                clockCosts.push_back(clock);
                const double processBegan = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
                const double threadBegan = threadSeconds();
                entry.costs[block].push_back(entry.plugin->play(notes, frames, block, clock) /
                                             seconds);
                // Covers all of play(), not just run(), so that the host's own work is not
                // mistaken for another thread's. The process clock is read first before play() and
                // last after it, so its interval encloses this one.
                const double thread = threadSeconds() - threadBegan;
                entry.otherCosts[block].push_back(
                    (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBegan - thread) / seconds);
                // A silent plug-in would look cheap, so the run ends with an error instead of
                // printing its figure.
                if (!entry.plugin->heard()) {
                    std::fprintf(stderr, "lv2_run_benchmark: %s played nothing\n", entry.name);
                    return 1;
                }
            }

    // The thread that calls run(), and in brackets what the process's other
    // threads took meanwhile: any a plug-in keeps busy besides.
    std::printf("LV2 run(), CPU ms per audio second, median of %d rounds: in run() (in other"
                " threads);\nthe clock's own %.0f ns taken off each block timed\n",
                rounds, median(clockCosts) * 1e9);
    std::printf("%-10s", "plug-in");
    for (const uint32_t block : blocks)
        std::printf(" %9u frames   x Tamo", block);
    std::printf("\n");
    for (Entry& entry : entries) {
        std::printf("%-10s", entry.name);
        for (const uint32_t block : blocks) {
            // Seconds per second of audio, printed in milliseconds: 0.002 shows as 2.000. Tamo's
            // own row always reads 1.00x.
            const double cost = median(entry.costs[block]);
            const double others = median(entry.otherCosts[block]);
            std::printf(" %6.3f (%6.3f) %6.2fx", cost * 1e3, others * 1e3,
                        cost / median(entries[0].costs[block]));
        }
        std::printf("\n");
    }
    // The plug-in instances must be freed before the world they came from.
    entries.clear();
    lilv_world_free(world);
    return 0;
}
