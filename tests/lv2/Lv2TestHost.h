// A small LV2 host on lilv for the plug-in's tests: loads the built bundle by
// its URI, gives the plug-in the features real hosts give (URID map, worker,
// options with the block lengths, state paths), and drives one instance block
// by block with MIDI and messages on its control port.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv2/Lv2Protocol.h"

namespace lv2test {

// Set on the thread that calls the plug-in's run() while the plug-in's own
// code runs (not the host's), for tests that count allocations there.
extern thread_local bool inPluginRun;

// The built bundle folder (with a trailing slash).
std::string bundleFolder();
// The folder whose kits the built bundle plays: the module's (with a
// trailing slash).
std::string kitFolder();

// The process's lilv world with the built bundle loaded, and its URID map.
class World {
  public:
    static World& get();
    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }
    // Loads one more bundle (a preset bundle of the user's, say).
    void loadBundle(const std::string& folder);
    // The plug-in's presets: URI and label of each.
    std::vector<std::pair<std::string, std::string>> presets();

  private:
    World();
    void loadInstalledVocabularies();
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    std::mutex lock_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

enum class WorkerMode {
    Threaded,    // a thread of its own, answers delivered after the next run()
    Synchronous, // work() inside schedule_work, as offline hosts do
};

// One notification the plug-in wrote to its notify port.
struct Notice {
    int64_t frame = 0; // absolute, from the first rendered frame
    LV2_URID type = 0; // midi:MidiEvent, or the object's type
    std::vector<uint8_t> midi;
    LV2_URID property = 0;           // patch:Set
    std::string path;                // patch:Set of the sample map
    std::vector<std::string> labels; // PadLabels
    std::vector<int32_t> groups;     // PadLabels
    int32_t lights = -1;             // PanelState
    bool echo = false;               // PanelState
};

class Instance {
  public:
    Instance(double rate, uint32_t maxBlock, WorkerMode mode);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return instance_ != nullptr; }
    void activate();
    void deactivate();

    // Control ports: the Kit port and the 74 parameters (by parameter index).
    void setKit(float value) { kit_ = value; }
    void setParameter(int index, float value) { parameters_[size_t(index)] = value; }
    float parameter(int index) const { return parameters_[size_t(index)]; }

    // Events for the next run(), at frame offsets inside it.
    void midi(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2);
    void setSampleMap(const std::string& path);
    void audition(int pad);
    void echo(bool enabled);
    void get();

    // Renders one block, then delivers the worker's answers. Answers the
    // time run() itself took, in seconds.
    double run(uint32_t frames);
    const float* bus(int index) const { return audio_[size_t(index)].data(); }

    // True once no request is with the worker and its answers are delivered.
    bool workerIdle() const;
    int64_t workerAnswers() const { return answers_.load(); }
    // Runs blocks of `frames` until the worker is idle; false after `limit`.
    bool settle(uint32_t frames, int limit = 2000);

    std::vector<Notice> takeNotices();

    // State through lilv's own files: saved into `folder`, and restored from there.
    bool saveState(const std::string& folder);
    bool restoreState(const std::string& folder);
    // Applies a preset the world knows, as a host's preset menu does.
    bool applyPreset(const std::string& uri);

    LilvInstance* lilv() const { return instance_; }
    // The control port on a buffer of the caller's (a sequence as it is),
    // or again on the host's own (nullptr), which the event calls fill.
    void connectControl(void* buffer);

  private:
    // Restores a state lilv has read (false for none) and frees it.
    bool restoreAndFree(LilvState* state);
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                      const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data);
    static const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* user, const void* value, uint32_t size,
                             uint32_t type);
    void workerLoop();
    void deliverAnswers();
    void readNotices(uint32_t frames);
    void connect();
    std::vector<const LV2_Feature*> features();

    WorkerMode mode_;
    uint32_t maxBlock_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;

    LV2_Worker_Schedule schedule_{};
    int32_t blockLengths_[2] = {};
    std::vector<LV2_Feature> featureStore_;
    std::vector<LV2_Options_Option> options_;

    float kit_ = 0.0f;
    std::vector<float> parameters_;
    std::vector<std::vector<float>> audio_;
    std::vector<uint64_t> control_; // 8-byte aligned atom buffers
    std::vector<uint64_t> notify_;
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_{};
    int64_t rendered_ = 0;
    std::vector<Notice> notices_;

    // Worker: requests from run(), answers for after it.
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<uint8_t>> requests_;
    std::deque<std::vector<uint8_t>> answersPending_;
    int busy_ = 0; // requests taken but not yet answered
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<int64_t> answers_{0};
};

} // namespace lv2test
