/*
 * Drives the plug-in through lilv the way a host does and records what comes back. World is built
 * once per process: it loads the vocabularies and the bundle, and hands out the URIDs that the
 * rest of the code compares and writes. An Instance connects its own buffers to the ports, so
 * event calls made between blocks fill the control buffer, run() renders it, and then notices are
 * read, worker answers delivered and the buffer is emptied for the next block. In threaded mode,
 * requests and answers cross between the calling thread and the worker thread in two queues
 * guarded by one mutex. State and presets go through lilv, with port values read from and written
 * to the same memory the ports are connected to.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace lv2test {

namespace {

// The atom buffers are vectors of uint64_t, so the constructor divides this by 8: 65536 bytes
// become 8192 elements.
constexpr size_t kAtomBufferBytes = 65536;

// The C callbacks behind the map and unmap features; the handle is the World pointer that World's
// constructor stores beside them.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<World*>(handle)->map(uri);
}
const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<World*>(handle)->unmap(urid);
}

LV2_URID uri(const char* text) {
    return World::get().map(text);
}

} // namespace

// Thread-local, so code on the worker thread sees false even while another thread is inside run().
thread_local bool inPluginRun = false;

// With TAMO_BUNDLE set to /build this gives /build/tamo.lv2/; unset, it falls back to ./tamo.lv2/
// in the current folder.
std::string bundleFolder() {
    const char* bundle = std::getenv("TAMO_BUNDLE");
    return std::string(bundle != nullptr ? bundle : ".") + "/tamo.lv2/";
}

std::string kitFolder() {
    const char* bundle = std::getenv("TAMO_BUNDLE");
    return std::string(bundle != nullptr ? bundle : ".") + "/";
}

World& World::get() {
    static World world;
    return world;
}

World::World() {
    // Both features carry this object's address, so World has to stay where it was built; the
    // static in get() sees to that.
    map_ = {this, mapUri};
    unmap_ = {this, unmapUri};
    // The placeholder makes a URID equal to its index in uris_: the first URI mapped gets 1, the
    // second 2.
    uris_.emplace_back(); // URID 0 is no URI
    world_ = lilv_world_new();
    loadInstalledVocabularies();
    // Of the plug-ins, only the built bundle takes part.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, bundleFolder().c_str());
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    LilvNode* uriNode = lilv_new_uri(world_, tamo_lv2::kPluginUri);
    // Stays null when the bundle did not load or does not describe this URI. Instance checks for
    // that and remains invalid.
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uriNode);
    lilv_node_free(uriNode);
}

void World::loadInstalledVocabularies() {
    // The LV2 vocabularies installed on the machine name the plug-in classes
    // and port properties; installed plug-ins (bundles with binaries) stay
    // out. lilv reads them from a search path of links made for the purpose,
    // and is done with the files once they are loaded.
    namespace fs = std::filesystem;
    // The error code takes the place of exceptions here: on a machine without the vocabulary
    // folder the loop has nothing to visit, and lilv is given a search path with no bundles in it.
    std::error_code error;
    // The process id keeps test processes that run at the same time from deleting each other's
    // links. The removal that follows clears what an earlier process with the same id may have
    // left behind.
    const fs::path links =
        fs::temp_directory_path(error) / ("tamo-lv2-vocabularies-" + std::to_string(getpid()));
    fs::remove_all(links, error);
    fs::create_directories(links, error);
    for (const auto& entry : fs::directory_iterator("/usr/lib/lv2", error)) {
        if (entry.path().extension() != ".lv2")
            continue;
        bool hasBinary = false;
        for (const auto& file : fs::directory_iterator(entry.path(), error))
            hasBinary = hasBinary || file.path().extension() == ".so";
        // A symbolic link costs no copying, and removing the folder afterwards deletes the links,
        // not the installed bundles they point to.
        if (!hasBinary)
            fs::create_directory_symlink(entry.path(), links / entry.path().filename(), error);
    }
    LilvNode* path = lilv_new_string(world_, links.c_str());
    // The path must be set before lilv_world_load_all, which searches it; otherwise lilv would use
    // its default path and take in installed plug-ins.
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world_);
    fs::remove_all(links, error);
}

void World::loadBundle(const std::string& folder) {
    // lilv wants a bundle URI that ends in a slash, since file names in the manifest are resolved
    // against it. So /tmp/user.lv2 becomes /tmp/user.lv2/, while a folder that already ends in one
    // is left as it is.
    const std::string slashed = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, slashed.c_str());
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
}

std::vector<std::pair<std::string, std::string>> World::presets() {
    std::vector<std::pair<std::string, std::string>> found;
    LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world_, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // The manifest may do no more than name a preset and point to the file that describes it.
        // Loading the resource reads that file, so that a label kept there can be found by the
        // query below.
        lilv_world_load_resource(world_, preset);
        LilvNode* name = lilv_world_get(world_, preset, label, nullptr);
        // The strings are copied into the result before the nodes that own them are freed. A
        // preset without a label is still listed, with an empty name.
        found.emplace_back(lilv_node_as_uri(preset),
                           name != nullptr ? lilv_node_as_string(name) : "");
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return found;
}

// Gives the same URID for the same text for the life of the process, adding it on first use. The
// lock is needed because the plug-in may map from the worker thread while the test thread maps
// too.
LV2_URID World::map(const char* uri) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = ids_.find(uri);
    if (found != ids_.end())
        return found->second;
    // Taken before the string is appended, so the id is the index the string is about to get.
    const auto id = static_cast<LV2_URID>(uris_.size());
    uris_.emplace_back(uri);
    ids_.emplace(uri, id);
    return id;
}

const char* World::unmap(LV2_URID urid) {
    std::lock_guard<std::mutex> guard(lock_);
    // Zero and ids that were not handed out give nullptr.
    return urid > 0 && urid < uris_.size() ? uris_[urid].c_str() : nullptr;
}

// --- instance ---------------------------------------------------------------------

Instance::Instance(double rate, uint32_t maxBlock, WorkerMode mode)
    : mode_(mode), maxBlock_(maxBlock), parameters_(tamo_lv2::kParameterPortCount),
      audio_(tamo_lv2::kAudioPortCount, std::vector<float>(maxBlock)),
      control_(kAtomBufferBytes / 8), notify_(kAtomBufferBytes / 8) {
    // Each early return below leaves instance_ null, which valid() reports. The other calls on an
    // Instance assume that it is valid, so a test should check this first.
    World& world = World::get();
    if (world.plugin() == nullptr)
        return;
    // The Turtle's defaults, as a host starts with them.
    for (uint32_t i = 0; i < tamo_lv2::kParameterPortCount; ++i) {
        const LilvPort* port =
            lilv_plugin_get_port_by_index(world.plugin(), tamo_lv2::kFirstParameterPort + i);
        LilvNode* value = nullptr;
        lilv_port_get_range(world.plugin(), port, &value, nullptr, nullptr);
        // lilv leaves value null for a port without a default, and the parameter then starts at 0.
        parameters_[i] = value != nullptr ? lilv_node_as_float(value) : 0.0f;
        lilv_node_free(value);
    }
    schedule_ = {this, schedule};
    blockLengths_[0] = int32_t(maxBlock);
    blockLengths_[1] = int32_t(maxBlock);
    const LV2_URID atomInt = uri(LV2_ATOM__Int);
    // The options point into blockLengths_, and the feature list further down points at options_.
    // All of them are members and must not be resized or moved once the plug-in has seen them. The
    // zeroed entry ends the array.
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, uri(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt,
         &blockLengths_[0]},
        {LV2_OPTIONS_INSTANCE, 0, uri(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt,
         &blockLengths_[1]},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    featureStore_ = {{LV2_URID__map, world.mapFeature()},
                     {LV2_URID__unmap, world.unmapFeature()},
                     {LV2_WORKER__schedule, &schedule_},
                     {LV2_OPTIONS__options, options_.data()},
                     {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    const auto list = features();
    instance_ = lilv_plugin_instantiate(world.plugin(), rate, list.data());
    if (instance_ == nullptr)
        return;
    // Fetched before the thread starts, because workerLoop() uses both worker_ and instance_
    // without checking them.
    worker_ = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    if (mode_ == WorkerMode::Threaded)
        thread_ = std::thread([this] { workerLoop(); });
    lv2_atom_forge_init(&forge_, world.mapFeature());
    connect();
}

Instance::~Instance() {
    if (thread_.joinable()) {
        // As a careful host closes: the worker finishes what it was asked
        // (a kit built aside, an old kit to release) and its answers reach
        // the plug-in, which frees what it holds when it is freed.
        for (int wait = 0; wait < 10000; ++wait) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (busy_ == 0 && requests_.empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (instance_ != nullptr)
            deliverAnswers();
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Set under the lock, so the worker cannot test the flag, miss the change and then
            // sleep through the notification.
            stopping_ = true;
        }
        wake_.notify_all();
        // The thread must have ended before the instance is freed, since work() runs on the
        // instance's handle.
        thread_.join();
    }
    if (instance_ != nullptr)
        lilv_instance_free(instance_);
}

// Builds the null-terminated pointer array that LV2 expects. The pointers lead into featureStore_,
// which therefore stays unchanged after the constructor, while the array itself lives only as long
// as the caller's copy.
std::vector<const LV2_Feature*> Instance::features() {
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& feature : featureStore_)
        list.push_back(&feature);
    list.push_back(nullptr);
    return list;
}

// The plug-in keeps these addresses, so none of the vectors may be resized later. It is also why
// setKit() and setParameter() are plain assignments: the next run() reads the new value through
// the port.
void Instance::connect() {
    lilv_instance_connect_port(instance_, tamo_lv2::kControlInPort, control_.data());
    lilv_instance_connect_port(instance_, tamo_lv2::kNotifyOutPort, notify_.data());
    for (uint32_t bus = 0; bus < tamo_lv2::kAudioPortCount; ++bus)
        lilv_instance_connect_port(instance_, tamo_lv2::kFirstAudioPort + bus, audio_[bus].data());
    lilv_instance_connect_port(instance_, tamo_lv2::kKitPort, &kit_);
    for (uint32_t i = 0; i < tamo_lv2::kParameterPortCount; ++i)
        lilv_instance_connect_port(instance_, tamo_lv2::kFirstParameterPort + i, &parameters_[i]);
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(control_.data()),
                              kAtomBufferBytes);
    // The sequence is left open on purpose. The forge enlarges each open frame as it writes, so
    // the header's size is right after every event without a closing pop. The frame is a member
    // because the forge keeps a pointer to it between calls.
    lv2_atom_forge_sequence_head(&forge_, &sequence_, 0);
}

// While a caller's buffer is connected, the event calls still write to control_, where the plug-in
// does not see them. run() does not reset the caller's buffer either, so the same sequence is
// played again in each block until the port is connected elsewhere.
void Instance::connectControl(void* buffer) {
    lilv_instance_connect_port(instance_, tamo_lv2::kControlInPort,
                               buffer != nullptr ? buffer : control_.data());
}

void Instance::activate() {
    lilv_instance_activate(instance_);
}
void Instance::deactivate() {
    lilv_instance_deactivate(instance_);
}

// The forge appends and does not sort, while a sequence has to be in time order, so events must be
// added with rising frames. The messages below are stamped with frame 0 and belong before MIDI at
// later frames of the same block.
void Instance::midi(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t bytes[3] = {status, data1, data2};
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, 3, uri(LV2_MIDI__MidiEvent));
    // Writes the three bytes and pads them to the next multiple of 8. One MIDI event takes 24
    // bytes: 8 of time, 8 of atom header, 3 of data and 5 of padding.
    lv2_atom_forge_write(&forge_, bytes, 3);
}

void Instance::setSampleMap(const std::string& path) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, uri(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge_, uri(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge_, uri(tamo_lv2::kSampleMap));
    lv2_atom_forge_key(&forge_, uri(LV2_PATCH__value));
    lv2_atom_forge_path(&forge_, path.c_str(), uint32_t(path.size()));
    // Closes the object alone; the sequence around it stays open for further events.
    lv2_atom_forge_pop(&forge_, &frame);
}

void Instance::audition(int pad) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, uri(tamo_lv2::kAudition));
    lv2_atom_forge_key(&forge_, uri(tamo_lv2::kPad));
    lv2_atom_forge_int(&forge_, pad);
    lv2_atom_forge_pop(&forge_, &frame);
}

void Instance::echo(bool enabled) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, uri(tamo_lv2::kEcho));
    lv2_atom_forge_key(&forge_, uri(tamo_lv2::kEnabled));
    lv2_atom_forge_bool(&forge_, enabled);
    lv2_atom_forge_pop(&forge_, &frame);
}

void Instance::get() {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, uri(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge_, &frame);
}

double Instance::run(uint32_t frames) {
    // The audio buffers hold maxBlock_ samples each, so a longer block would have the plug-in
    // write past their ends. This is a mistake in the test, hence the abort.
    if (frames > maxBlock_) {
        std::fprintf(stderr, "test host: a block of %u frames, longer than the announced %u\n",
                     frames, maxBlock_);
        std::abort();
    }
    auto* notify = reinterpret_cast<LV2_Atom*>(notify_.data());
    // By LV2 convention an output atom port arrives as a chunk whose size tells the plug-in how
    // much room it has: 65536 less the 8-byte header is 65528. This must be renewed for each
    // block, because the plug-in overwrites the header with its own sequence.
    notify->type = uri(LV2_ATOM__Chunk);
    notify->size = uint32_t(kAtomBufferBytes - sizeof(LV2_Atom));
    const auto start = std::chrono::steady_clock::now();
    inPluginRun = true;
    lilv_instance_run(instance_, frames);
    inPluginRun = false;
    const auto end = std::chrono::steady_clock::now();
    // Must come before rendered_ moves on, since the notices' times are counted from the start of
    // this block.
    readNotices(frames);
    rendered_ += frames;
    // Answers reach the plug-in between blocks on the thread that called run(), as the worker
    // extension asks, and outside the measured time.
    deliverAnswers();
    // The next block's events start afresh.
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(control_.data()),
                              kAtomBufferBytes);
    lv2_atom_forge_sequence_head(&forge_, &sequence_, 0);
    return std::chrono::duration<double>(end - start).count();
}

void Instance::readNotices(uint32_t) {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
    // Still the chunk type set by run() if the plug-in wrote no sequence; there is then nothing to
    // read.
    if (sequence->atom.type != uri(LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        Notice notice;
        // With blocks of 256 frames, an event at offset 10 of the third block is stamped 512 + 10
        // = 522.
        notice.frame = rendered_ + event->time.frames;
        if (event->body.type == uri(LV2_MIDI__MidiEvent)) {
            notice.type = event->body.type;
            // The body follows directly after the event's time and atom header, which together
            // make up LV2_Atom_Event.
            const auto* bytes = reinterpret_cast<const uint8_t*>(event + 1);
            notice.midi.assign(bytes, bytes + event->body.size);
        } else if (event->body.type == uri(LV2_ATOM__Object)) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            notice.type = object->body.otype;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            const LV2_Atom* labels = nullptr;
            const LV2_Atom* groups = nullptr;
            const LV2_Atom* lights = nullptr;
            const LV2_Atom* enabled = nullptr;
            // Looks up all the keys in one pass, ended by the 0. A key the object lacks leaves its
            // pointer null, so the notice keeps its default, such as -1 for lights. One query thus
            // serves all the object types.
            lv2_atom_object_get(object, uri(LV2_PATCH__property), &property, uri(LV2_PATCH__value),
                                &value, uri(tamo_lv2::kLabels), &labels, uri(tamo_lv2::kGroups),
                                &groups, uri(tamo_lv2::kPadLights), &lights,
                                uri(tamo_lv2::kEnabled), &enabled, 0);
            if (property != nullptr && property->type == uri(LV2_ATOM__URID))
                notice.property = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
            if (value != nullptr && value->type == uri(LV2_ATOM__Path))
                notice.path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
            if (labels != nullptr && labels->type == uri(LV2_ATOM__Tuple)) {
                LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(labels), item)
                notice.labels.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(item)));
            }
            if (groups != nullptr && groups->type == uri(LV2_ATOM__Tuple)) {
                LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(groups), item)
                if (item->type == uri(LV2_ATOM__Int))
                    notice.groups.push_back(reinterpret_cast<const LV2_Atom_Int*>(item)->body);
            }
            if (lights != nullptr && lights->type == uri(LV2_ATOM__Int))
                notice.lights = reinterpret_cast<const LV2_Atom_Int*>(lights)->body;
            if (enabled != nullptr && enabled->type == uri(LV2_ATOM__Bool))
                notice.echo = reinterpret_cast<const LV2_Atom_Bool*>(enabled)->body != 0;
        } else {
            notice.type = event->body.type;
        }
        notices_.push_back(std::move(notice));
    }
}

// Swapping empties the store, so each notice is handed out once and the next call returns only
// later ones.
std::vector<Notice> Instance::takeNotices() {
    std::vector<Notice> taken;
    taken.swap(notices_);
    return taken;
}

// --- worker -------------------------------------------------------------------------

LV2_Worker_Status Instance::schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                     const void* data) {
    auto* self = static_cast<Instance*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The host's own work (queueing, or the whole load when synchronous) is
    // not the plug-in's run().
    const bool wasInRun = inPluginRun;
    // Cleared for the length of this call and put back by Restore on each way out, because the
    // plug-in's own code continues afterwards. The old value is kept, not assumed to be true,
    // since the plug-in can also schedule work outside run().
    inPluginRun = false;
    struct Restore {
        bool value;
        ~Restore() { inPluginRun = value; }
    } restore{wasInRun};
    if (self->mode_ == WorkerMode::Synchronous) {
        ++self->busy_;
        // Called without holding lock_: respond() takes that lock on this same thread, and a
        // std::mutex cannot be locked twice. The answers are queued as in threaded mode and
        // delivered after run().
        self->worker_->work(self->instance_->lv2_handle, respond, self, size, data);
        --self->busy_;
        return LV2_WORKER_SUCCESS;
    }
    {
        std::lock_guard<std::mutex> guard(self->lock_);
        // The bytes are copied because the plug-in's data is valid only during this call. The
        // count rises under the same lock, so a queued request is already counted as busy when the
        // worker sees it.
        self->requests_.emplace_back(bytes, bytes + size);
        ++self->busy_;
    }
    self->wake_.notify_one();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Instance::respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                    const void* data) {
    auto* self = static_cast<Instance*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->answersPending_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void Instance::workerLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !requests_.empty(); });
        // Checked before the queue, so once stopping_ is set the thread ends even if requests
        // remain.
        if (stopping_)
            return;
        std::vector<uint8_t> request = std::move(requests_.front());
        requests_.pop_front();
        // The lock is released while the plug-in works, so that run() can go on queueing requests
        // and respond() can store answers.
        guard.unlock();
        worker_->work(instance_->lv2_handle, respond, this, uint32_t(request.size()),
                      request.data());
        guard.lock();
        // Lowered only after work() has returned, by which time its answers are in
        // answersPending_. workerIdle() therefore finds either a busy worker or a waiting answer,
        // with no gap in between.
        --busy_;
    }
}

void Instance::deliverAnswers() {
    std::deque<std::vector<uint8_t>> answers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Takes the whole batch and lets go of the lock before calling the plug-in, whose response
        // may schedule more work and so need the lock again.
        answers.swap(answersPending_);
    }
    for (const auto& answer : answers) {
        worker_->work_response(instance_->lv2_handle, uint32_t(answer.size()), answer.data());
        ++answers_;
    }
}

bool Instance::workerIdle() const {
    std::lock_guard<std::mutex> guard(lock_);
    return busy_ == 0 && requests_.empty() && answersPending_.empty();
}

bool Instance::settle(uint32_t frames, int limit) {
    for (int i = 0; i < limit; ++i) {
        // Runs before the check, since rendering is what lets the plug-in send requests and what
        // delivers the answers. If an answer arrives just after delivery, the check fails and the
        // next round passes it on. The pause gives the worker time between blocks.
        run(frames);
        if (workerIdle())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// --- state -------------------------------------------------------------------------------

const void* Instance::portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto* self = static_cast<Instance*>(user);
    const LilvPlugin* plugin = World::get().plugin();
    LilvNode* name = lilv_new_string(World::get().world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    if (port == nullptr)
        return nullptr;
    const uint32_t index = lilv_port_get_index(plugin, port);
    *size = sizeof(float);
    *type = uri(LV2_ATOM__Float);
    if (index == tamo_lv2::kKitPort)
        return &self->kit_;
    // Port indices are shifted to parameter indices: port kFirstParameterPort + 3 is
    // parameters_[3].
    if (index >= tamo_lv2::kFirstParameterPort && index < tamo_lv2::kPortCount)
        return &self->parameters_[index - tamo_lv2::kFirstParameterPort];
    return nullptr;
}

void Instance::setPortValue(const char* symbol, void* user, const void* value, uint32_t size,
                            uint32_t type) {
    if (size != sizeof(float) || type != uri(LV2_ATOM__Float))
        return;
    uint32_t valueSize = 0;
    uint32_t valueType = 0;
    // Dropping const is allowed here because the pointer leads to kit_ or parameters_, which are
    // not const. Writing there is enough, as the plug-in's port is connected to the same float.
    auto* target = const_cast<void*>(portValue(symbol, user, &valueSize, &valueType));
    if (target != nullptr)
        std::memcpy(target, value, sizeof(float));
}

bool Instance::saveState(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const char* sub : {"scratch", "copy", "link"})
        fs::create_directories(fs::path(folder) / sub);
    const auto list = features();
    World& world = World::get();
    // Collects the port values through portValue and asks the plug-in for its own state, with the
    // three folders for files it makes or refers to. Nothing is in state.ttl until lilv_state_save
    // writes it, and restoreState() looks for that same name.
    LilvState* state = lilv_state_new_from_instance(
        world.plugin(), instance_, world.mapFeature(), (folder + "/scratch").c_str(),
        (folder + "/copy").c_str(), (folder + "/link").c_str(), folder.c_str(), portValue, this,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, list.data());
    if (state == nullptr)
        return false;
    const int failed = lilv_state_save(world.world(), world.mapFeature(), world.unmapFeature(),
                                       state, nullptr, folder.c_str(), "state.ttl");
    lilv_state_free(state);
    return failed == 0;
}

bool Instance::applyPreset(const std::string& uri) {
    World& world = World::get();
    LilvNode* node = lilv_new_uri(world.world(), uri.c_str());
    LilvState* state = lilv_state_new_from_world(world.world(), world.mapFeature(), node);
    lilv_node_free(node);
    return restoreAndFree(state);
}

bool Instance::restoreState(const std::string& folder) {
    World& world = World::get();
    LilvState* state = lilv_state_new_from_file(world.world(), world.mapFeature(), nullptr,
                                                (folder + "/state.ttl").c_str());
    return restoreAndFree(state);
}

// Takes ownership of the state. True means that a state was found and passed on, not that the
// plug-in accepted it. The features include the worker, so work scheduled during a restore has its
// answers delivered by the next run(); settle() waits for that.
bool Instance::restoreAndFree(LilvState* state) {
    if (state == nullptr)
        return false;
    const auto list = features();
    lilv_state_restore(state, instance_, setPortValue, this, 0, list.data());
    lilv_state_free(state);
    return true;
}

} // namespace lv2test
