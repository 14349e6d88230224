// The LV2 plug-in with its worker on a thread of its own: the audio thread
// keeps calling run() with notes, pad clicks and Kit port changes, the worker
// loads kit after kit meanwhile, its answers come back through work_response
// on the audio thread, and a third thread saves the state now and then. Built with ThreadSanitizer
// by the test command, so every access the two threads share is checked.
#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv2/Lv2Plugin.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

using tamo_lv2::Lv2Plugin;

// Plays the LV2 host for one plug-in: it hands out URIDs, queues the requests the plug-in
// schedules and carries the worker's answers back. lock_ guards both queues, stopping_ and
// scheduled_, while mapLock_ guards the URID table, so a map call does not wait on the queues. A
// request goes from the schedule callback through requests_ to work(), and its answer through
// answers_ to deliver().
class Host {
  public:
    Host() {
        // Ids are the table's size plus one, so they start at 1, since 0 is no valid URID. The
        // first URI gets 1, the second 2, and asking for the first again gives 1, because emplace
        // leaves an existing entry as it is.
        map_ = {this, [](LV2_URID_Map_Handle handle, const char* uri) {
                    auto* self = static_cast<Host*>(handle);
                    std::lock_guard<std::mutex> guard(self->mapLock_);
                    auto found = self->ids_.emplace(uri, LV2_URID(self->ids_.size() + 1));
                    return found.first->second;
                }};
        schedule_ = {this, [](LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
                         auto* self = static_cast<Host*>(handle);
                         const auto* bytes = static_cast<const uint8_t*>(data);
                         {
                             // The request is copied because the caller's data need not outlive
                             // this call. The inner scope releases the lock before the notify, so
                             // the woken worker does not at once block on it.
                             std::lock_guard<std::mutex> guard(self->lock_);
                             self->requests_.emplace_back(bytes, bytes + size);
                             ++self->scheduled_;
                         }
                         self->wake_.notify_one();
                         return LV2_WORKER_SUCCESS;
                     }};
        // The features point into this object and the list ends with a null pointer, as LV2 asks.
        // The Host must therefore stay in place and outlive the plug-in that was created with
        // them.
        features_[0] = {LV2_URID__map, &map_};
        features_[1] = {LV2_WORKER__schedule, &schedule_};
        list_[0] = &features_[0];
        list_[1] = &features_[1];
        list_[2] = nullptr;
    }

    const LV2_Feature* const* features() const { return list_; }
    LV2_URID map(const char* uri) { return map_.map(map_.handle, uri); }
    LV2_URID_Map* mapFeature() { return &map_; }

    // The worker's loop, until stop().
    void work(Lv2Plugin* plugin) {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            // The predicate covers spurious wake-ups and requests queued before the wait began.
            // Stopping is tested first, so requests still queued at stop() are dropped.
            wake_.wait(guard, [this] { return stopping_ || !requests_.empty(); });
            if (stopping_)
                return;
            // The request is moved out and removed while the lock is held, so the bytes passed to
            // the plug-in are this thread's own and later pushes cannot disturb them.
            std::vector<uint8_t> request = std::move(requests_.front());
            requests_.pop_front();
            // The load runs unlocked for two reasons: the respond callback takes lock_ itself,
            // which would deadlock on a plain mutex already held here, and the audio thread must
            // be able to schedule and deliver meanwhile.
            guard.unlock();
            plugin->work(
                [](LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
                    auto* self = static_cast<Host*>(handle);
                    const auto* bytes = static_cast<const uint8_t*>(data);
                    // Runs on the worker thread inside plugin->work(). The answer is copied and
                    // waits here until the audio thread calls deliver().
                    std::lock_guard<std::mutex> answerGuard(self->lock_);
                    self->answers_.emplace_back(bytes, bytes + size);
                    return LV2_WORKER_SUCCESS;
                },
                this, uint32_t(request.size()), request.data());
            // The wait at the top of the loop needs the lock held again.
            guard.lock();
        }
    }
    void stop() {
        {
            // Setting the flag under the lock keeps the worker from missing it between testing the
            // predicate and going to sleep.
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
    }
    // On the audio thread, after run().
    int deliver(Lv2Plugin* plugin) {
        std::deque<std::vector<uint8_t>> answers;
        {
            // Swapping the whole queue out keeps the lock short and lets workResponse() run
            // without it, so a schedule call made from there can take lock_.
            std::lock_guard<std::mutex> guard(lock_);
            answers.swap(answers_);
        }
        for (const auto& answer : answers)
            plugin->workResponse(uint32_t(answer.size()), answer.data());
        // Counted after the responses have been handed over, so idle() does not report true while
        // one of them is still to be processed.
        delivered_ += int64_t(answers.size());
        return int(answers.size());
    }
    // Every request made so far answered and delivered (audio thread).
    bool idle() {
        std::lock_guard<std::mutex> guard(lock_);
        // With 3 requests scheduled and 2 answers delivered this is false. The comparison relies
        // on the worker sending exactly one answer for each request.
        return delivered_ == scheduled_;
    }

  private:
    LV2_URID_Map map_{};
    LV2_Worker_Schedule schedule_{};
    LV2_Feature features_[2];
    const LV2_Feature* list_[3];
    std::mutex mapLock_;
    std::map<std::string, LV2_URID> ids_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<uint8_t>> requests_;
    std::deque<std::vector<uint8_t>> answers_;
    bool stopping_ = false;
    int64_t scheduled_ = 0; // under lock_
    // Written by deliver() without the lock, so deliver() and idle() must stay on the same thread.
    int64_t delivered_ = 0; // audio thread
};

// Runs the plug-in from three threads at once: this one acts as the audio thread, one runs
// Host::work() and one calls save() in a loop. Besides what the sanitizer reports, it checks that
// the output stays finite, that at least six worker answers arrive and that at least one save
// completes.
TEST(ThreadStress, Lv2KitsLoadOnTheWorkerWhileRunRenders) {
    testfiles::ScratchFolder folder("lv2-stress");
    // 20000 frames at 44100 Hz last about 0.45 s, so voices overlap many blocks and are still
    // sounding while kits change. Values run from -1500 to 1499.
    std::vector<int16_t> hit;
    for (int i = 0; i < 20000; ++i)
        hit.push_back(static_cast<int16_t>((i * 41 % 3000) - 1500));
    folder.write("Samples/hit.wav", testfiles::wave16(hit, 1, 44100));
    const std::vector<testfiles::ZoneLine> zones =
        testfiles::padZones(3, [](int) { return "hit.wav"; });
    const std::string map = testfiles::sampleMap("Samples", zones);
    // The same map goes under each name, so a kit change loads another file but leaves the zones
    // alike.
    for (const char* name : {"GM Real Drumset.txt", "GM Eighties Drumset.txt", "Drums.smps"})
        folder.write(name, map);

    Host host;
    Lv2Plugin* plugin =
        Lv2Plugin::create(48000.0, (folder.path().string() + "/").c_str(), host.features());
    ASSERT_NE(plugin, nullptr);
    constexpr uint32_t kBlock = 128;
    std::vector<float> audio[tamo_lv2::kAudioPortCount];
    for (uint32_t bus = 0; bus < tamo_lv2::kAudioPortCount; ++bus) {
        // The buffers get their final size before they are connected, because the plug-in keeps
        // the raw pointer and a later reallocation would leave it dangling.
        audio[bus].assign(kBlock, 0.0f);
        plugin->connectPort(tamo_lv2::kFirstAudioPort + bus, audio[bus].data());
    }
    float kit = 0.0f;
    std::vector<float> parameters(tamo_lv2::kParameterPortCount, 0.5f);
    plugin->connectPort(tamo_lv2::kKitPort, &kit);
    for (uint32_t i = 0; i < tamo_lv2::kParameterPortCount; ++i)
        plugin->connectPort(tamo_lv2::kFirstParameterPort + i, &parameters[i]);
    // 64-bit elements give the 8-byte alignment that atoms need; sizes in bytes are therefore
    // size() * 8, here 16384.
    std::vector<uint64_t> control(2048), notify(2048);
    plugin->connectPort(tamo_lv2::kControlInPort, control.data());
    plugin->connectPort(tamo_lv2::kNotifyOutPort, notify.data());
    plugin->activate();

    std::thread worker([&] { host.work(plugin); });
    // A host may save the state at any moment, beside run() and the worker.
    std::atomic<bool> saving{true};
    std::atomic<int> saves{0};
    std::thread saver([&] {
        // The store callback discards what it is given and reports success, as the point is that
        // save() reads the plug-in's state beside the other threads.
        const LV2_State_Store_Function store = [](LV2_State_Handle, uint32_t, const void*, size_t,
                                                  uint32_t, uint32_t) { return LV2_STATE_SUCCESS; };
        while (saving.load()) {
            plugin->save(store, nullptr, host.features());
            ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host.mapFeature());
    const LV2_URID midi = host.map(LV2_MIDI__MidiEvent);
    const LV2_URID audition = host.map(tamo_lv2::kAudition);
    const LV2_URID pad = host.map(tamo_lv2::kPad);
    const LV2_URID chunk = host.map(LV2_ATOM__Chunk);
    int answers = 0;
    bool finite = true;
    // Runs at least 3000 blocks, and longer until six answers have come, since a slow load may
    // span many blocks. The cap below ends the wait if the worker goes quiet.
    for (int block = 0; block < 3000 || answers < 6; ++block) {
        ASSERT_LT(block, 200000) << "the worker stopped answering";
        // Toggles the port every 60 blocks, starting with 1 at block 0, which makes 50 changes in
        // 3000 blocks.
        if (block % 60 == 0)
            kit = kit == 0.0f ? 1.0f : 0.0f;
        // 7 and 74 share no factor, so the index reaches 0 to 73 in turn; the port count must be
        // at least 74. Block 84, for example, sets parameter 10 to 0.7.
        if (block % 7 == 0)
            parameters[size_t(block % 74)] = float(block % 11) / 10.0f;
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control.data()),
                                  control.size() * 8);
        LV2_Atom_Forge_Frame sequence;
        // This frame is not popped: the forge adds each write to the sizes of the open frames, and
        // set_buffer clears its stack before the next block.
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        for (uint32_t frame = 0; frame < kBlock; frame += 32) {
            // A note-on on MIDI channel 10, with keys 36 to 53 and velocities 1 to 127. Velocity 0
            // is avoided because it would mean note-off. Block 1 at frame 32 gives key 51 and
            // velocity 36.
            const uint8_t note[3] = {0x99, uint8_t(36 + (block + frame) % 18),
                                     uint8_t(1 + (block * 3 + frame) % 127)};
            lv2_atom_forge_frame_time(&forge, frame);
            lv2_atom_forge_atom(&forge, 3, midi);
            lv2_atom_forge_write(&forge, note, 3);
        }
        if (block % 5 == 0) {
            LV2_Atom_Forge_Frame object;
            // Frame 127 comes after the last note at 96, keeping the events of the sequence in
            // time order.
            lv2_atom_forge_frame_time(&forge, kBlock - 1);
            lv2_atom_forge_object(&forge, &object, 0, audition);
            lv2_atom_forge_key(&forge, pad);
            lv2_atom_forge_int(&forge, block % 18);
            lv2_atom_forge_pop(&forge, &object);
        }
        // An LV2 host announces an output atom port's capacity as a Chunk of that size. The
        // plug-in overwrites this header with its own sequence, so it has to be set again before
        // each run().
        auto* out = reinterpret_cast<LV2_Atom*>(notify.data());
        out->type = chunk;
        out->size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
        // The length cycles through 1 to 128 frames: block 0 renders 1, block 127 renders 128 and
        // block 128 renders 1 again. It must not exceed kBlock, the size of the audio buffers.
        plugin->run(1 + uint32_t(block) % kBlock);
        answers += host.deliver(plugin);
        for (const auto& bus : audio)
            for (float value : bus)
                finite = finite && std::isfinite(value);
    }
    // Both helper threads are joined before the plug-in is deactivated and deleted, as each calls
    // into it. A load in progress finishes before the worker's join returns.
    saving.store(false);
    saver.join();
    host.stop();
    worker.join();
    plugin->deactivate();
    delete plugin;
    EXPECT_TRUE(finite);
    EXPECT_GE(answers, 6);
    EXPECT_GT(saves.load(), 0);
}

// A restore while a load asked for before it waits on the worker or is
// being loaded: the restored kit must win every time, in what plays (the
// key only it maps sounds), in what patch:Get reports and in what save()
// stores. The worker answers on its own thread, at any point of a trial.
TEST(ThreadStress, Lv2RestoreDuringALoadKeepsTheRestoredKit) {
    testfiles::ScratchFolder folder("lv2-restore-stress");
    // About 68 ms of sound, kept short so that voices die away soon before sounds() listens.
    std::vector<int16_t> hit;
    for (int i = 0; i < 3000; ++i)
        hit.push_back(static_cast<int16_t>((i * 37 % 2000) - 1000));
    folder.write("Samples/hit.wav", testfiles::wave16(hit, 1, 44100));
    const std::string kit =
        testfiles::sampleMap("Samples", testfiles::padZones(2, [](int) { return "hit.wav"; }));
    for (const char* name : {"GM Real Drumset.txt", "GM Eighties Drumset.txt", "Drums.smps"})
        folder.write(name, kit);
    // The map asked for before each restore (pads on keys 35..52) and the
    // one restored (a single zone on key 60, which no other map plays).
    folder.write("Asked.txt", kit);
    testfiles::ZoneLine only;
    only.pad = 3;
    // The zone answers to key 60 alone, so sound on that key shows that the restored map is the
    // one playing.
    only.rootKey = only.keyLow = only.keyHigh = 60;
    only.name = "Restored";
    only.file = "hit.wav";
    folder.write("Restored.txt", testfiles::sampleMap("Samples", {only}));
    const std::string asked = folder.file("Asked.txt");
    const std::string restored = folder.file("Restored.txt");

    Host host;
    Lv2Plugin* plugin =
        Lv2Plugin::create(48000.0, (folder.path().string() + "/").c_str(), host.features());
    ASSERT_NE(plugin, nullptr);
    constexpr uint32_t kBlock = 64;
    std::vector<float> audio[tamo_lv2::kAudioPortCount];
    for (uint32_t bus = 0; bus < tamo_lv2::kAudioPortCount; ++bus) {
        audio[bus].assign(kBlock, 0.0f);
        plugin->connectPort(tamo_lv2::kFirstAudioPort + bus, audio[bus].data());
    }
    float kit0 = 0.0f;
    plugin->connectPort(tamo_lv2::kKitPort, &kit0);
    std::vector<uint64_t> control(512), notify(2048);
    plugin->connectPort(tamo_lv2::kControlInPort, control.data());
    plugin->connectPort(tamo_lv2::kNotifyOutPort, notify.data());
    plugin->activate();
    std::thread worker([&] { host.work(plugin); });

    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host.mapFeature());
    const LV2_URID chunk = host.map(LV2_ATOM__Chunk);
    const LV2_URID patchSet = host.map(LV2_PATCH__Set);
    const LV2_URID patchValue = host.map(LV2_PATCH__value);
    const LV2_URID midi = host.map(LV2_MIDI__MidiEvent);
    // One block with what `write` puts into the control sequence; answers
    // the map path the plug-in reported in it, if any.
    const auto block = [&](const std::function<void()>& write) {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control.data()),
                                  control.size() * 8);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        write();
        lv2_atom_forge_pop(&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom*>(notify.data());
        out->type = chunk;
        out->size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
        plugin->run(kBlock);
        host.deliver(plugin);
        std::string reported;
        const auto* events = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
        LV2_ATOM_SEQUENCE_FOREACH(events, event) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            // Events other than a patch:Set object are skipped. If a block holds several with a
            // value, the last one is reported.
            if (event->body.type != forge.Object || object->body.otype != patchSet)
                continue;
            const LV2_Atom* value = nullptr;
            // Leaves value null when the object has no such property, hence the test before it is
            // read. The zero ends the list of key and pointer pairs.
            lv2_atom_object_get(object, patchValue, &value, 0);
            if (value != nullptr)
                reported = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        }
        return reported;
    };
    const auto nothing = [] {};
    // Answers reach the plug-in through deliver(), which block() calls, so waiting means running
    // empty blocks. The yield gives the worker time, and the count bounds the wait; the result
    // tells whether everything was delivered.
    const auto settle = [&] {
        for (int i = 0; i < 100000 && !host.idle(); ++i) {
            block(nothing);
            std::this_thread::yield();
        }
        return host.idle();
    };
    const auto sounds = [&](int key) {
        // 2000 blocks of 64 frames are 128000 frames, about 2.7 s at 48 kHz. Without this pause a
        // voice left from the old map could pass for the new note.
        for (int i = 0; i < 2000; ++i) // the voices of earlier notes ring out
            block(nothing);
        block([&] {
            const uint8_t note[3] = {0x99, uint8_t(key), 120};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, 3, midi);
            lv2_atom_forge_write(&forge, note, 3);
        });
        // The buffers hold the last block alone, the one with the note at frame 0, so a single
        // nonzero sample on a bus is enough.
        bool heard = false;
        for (const auto& bus : audio)
            for (float value : bus)
                heard = heard || value != 0.0f;
        return heard;
    };
    struct State {
        const std::string* path;
        int32_t program;
    } state{&restored, 1};
    const LV2_URID programKey = host.map(tamo_lv2::kStateProgram);
    const LV2_URID mapKey = host.map(tamo_lv2::kStateSampleMap);
    const LV2_URID atomInt = host.map(LV2_ATOM__Int);
    const LV2_URID atomPath = host.map(LV2_ATOM__Path);
    struct Retrieve {
        State* state;
        LV2_URID programKey, mapKey, atomInt, atomPath;
    } retrieveHandle{&state, programKey, mapKey, atomInt, atomPath};
    // A lambda without captures converts to the C function pointer LV2 expects, so everything it
    // needs comes through the handle. The returned pointers refer to locals of the test and stay
    // valid after the call.
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key,
                                                    size_t* size, uint32_t* type,
                                                    uint32_t*) -> const void* {
        auto* r = static_cast<Retrieve*>(handle);
        if (key == r->programKey) {
            *size = sizeof r->state->program;
            *type = r->atomInt;
            return &r->state->program;
        }
        if (key == r->mapKey) {
            *size = r->state->path->size() + 1;
            *type = r->atomPath;
            return r->state->path->c_str();
        }
        // Null tells the plug-in that the state holds nothing under this key.
        return nullptr;
    };
    struct Saved {
        LV2_URID mapKey;
        std::string path;
    } saved{mapKey, ""};
    const LV2_State_Store_Function store = [](LV2_State_Handle handle, uint32_t key,
                                              const void* value, size_t, uint32_t, uint32_t) {
        auto* s = static_cast<Saved*>(handle);
        // The path is copied into the string, since the value belongs to the caller and may be
        // gone after save() returns.
        if (key == s->mapKey)
            s->path = static_cast<const char*>(value);
        return LV2_STATE_SUCCESS;
    };

    constexpr int kTrials = 1000;
    int kept = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        // Asks for the other map with a patch:Set, so that a load is under way, or just done, when
        // the restore comes.
        block([&] {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, patchSet);
            lv2_atom_forge_key(&forge, host.map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, host.map(tamo_lv2::kSampleMap));
            lv2_atom_forge_key(&forge, patchValue);
            lv2_atom_forge_path(&forge, asked.c_str(), uint32_t(asked.size()));
            lv2_atom_forge_pop(&forge, &object);
        });
        // The restore comes before the worker takes the request, while it
        // loads, or after its answer waits for delivery.
        for (int spin = 0; spin < trial % 7 * 150; ++spin)
            std::this_thread::yield();
        // The yields before this range from 0 to 900 in steps of 150, by trial % 7, to vary how
        // far the load has got. No block runs in between, so an answer that the request's own
        // block did not pick up is delivered after the restore, inside settle(), where it must not
        // displace the restored kit.
        plugin->restore(retrieve, &retrieveHandle, host.features());
        kit0 = 1.0f; // the Kit port as the host restores it with the state
        ASSERT_TRUE(settle()) << "the worker stopped answering";
        // Asked only once settle() has succeeded, so the report reflects the state after the late
        // answers.
        const std::string reported = block([&] {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, host.map(LV2_PATCH__Get));
            lv2_atom_forge_pop(&forge, &object);
        });
        // Cleared so that a path stored in an earlier trial cannot pass for this one when save()
        // stores none.
        saved.path.clear();
        plugin->save(store, &saved, host.features());
        // Listening costs 2001 blocks, so it is done in every 50th trial, 20 of the 1000; the
        // others count as playing and rest on the two path checks.
        const bool playsRestored = trial % 50 != 0 || sounds(60);
        if (reported == restored && saved.path == restored && playsRestored)
            ++kept;
        else
            ADD_FAILURE() << "trial " << trial << ": reported " << reported << ", saved "
                          << saved.path;
    }
    // The worker must have left plugin->work() before the plug-in is deleted, hence the join
    // first.
    host.stop();
    worker.join();
    plugin->deactivate();
    delete plugin;
    std::printf("restores kept during loads: %d of %d\n", kept, kTrials);
    EXPECT_EQ(kept, kTrials);
}

} // namespace
