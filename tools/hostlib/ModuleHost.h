// Our host side of the plug-in interface: loads a module by path, supplies a
// recording host callback, and wraps opcodes, parameters, event lists and
// block rendering. Every end-to-end test and the host program stand on it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/PluginTypes.h"

namespace hostlib {

// A loaded module file; unloads when destroyed.
class LoadedModule {
  public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Loads the file and resolves `main`. False with a message on failure.
    bool load(const std::string& path, std::string* error);
    PluginEntryFunction entry() const { return entry_; }
    const std::string& path() const { return path_; }

  private:
    void* handle_ = nullptr;
    PluginEntryFunction entry_ = nullptr;
    std::string path_;
};

// One request the plug-in sent, as the host received it.
struct HostRequest {
    int32_t request;
    int32_t index;
    int32_t value;
    float opt;
    bool hadPointer;
    std::vector<MidiEvent> events; // copies, for kHostSendEvents
};

// What the host answers; tests change these before creating an instance.
struct HostAnswers {
    int32_t version = 2400;
    int32_t sampleRate = 44100;
    int32_t blockSize = 512;
    int32_t sendEvents = 1;
};

constexpr int kBusCount = 6;

class PluginInstance {
  public:
    // Calls the module's entry with our callback. Null when it answers null.
    static std::unique_ptr<PluginInstance> create(PluginEntryFunction entry,
                                                  const HostAnswers& answers = HostAnswers());
    ~PluginInstance(); // sends kOpClose

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    PluginDescriptor* descriptor() const { return descriptor_; }
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);

    std::string programName();
    std::string parameterText(int32_t opcode, int32_t index);

    // Starts the stream the way hosts do: rate, block size, resume.
    void start(float sampleRate, int32_t blockSize);

    // Sends note events (status, data1, data2, delta) through kOpEvents.
    struct Midi {
        uint8_t status, data1, data2;
        int32_t delta;
    };
    int32_t sendMidi(const std::vector<Midi>& events);

    // Renders one block into the six buses (replacing, or adding to what they
    // hold). Buffers grow to `frames` as needed.
    void process(int32_t frames, bool replacing = true);
    const std::vector<float>& bus(int index) const { return buses_[index]; }
    void clearBuses();
    // Renders one block into buffers of the caller's: `outputs` holds
    // kBusCount pointers to room for `frames` samples each.
    void processInto(float** outputs, int32_t frames, bool replacing = true);

    // Requests received since creation (or the last clear).
    std::vector<HostRequest> requests() const;
    void clearRequests();
    int countRequests(int32_t request) const;

    HostAnswers& answers() { return answers_; }

  private:
    PluginInstance() = default;
    friend int32_t TAMO_CALL recordingCallback(PluginDescriptor*, int32_t, int32_t, int32_t, void*,
                                               float);
    int32_t answer(int32_t request, int32_t index, int32_t value, void* ptr, float opt);

    PluginDescriptor* descriptor_ = nullptr;
    HostAnswers answers_;
    mutable std::mutex requestsLock_;
    std::vector<HostRequest> requests_;
    std::vector<float> buses_[kBusCount];
    std::vector<float*> busPointers_;
};

// The callback handed to modules; routes to the instance owning the descriptor.
int32_t TAMO_CALL recordingCallback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                    int32_t value, void* ptr, float opt);

// The module path tests use by default: $TAMO_BUNDLE/Tamo.so (Tamo.dll), or
// the bare file name when TAMO_BUNDLE is not set.
std::string defaultModulePath();

} // namespace hostlib
