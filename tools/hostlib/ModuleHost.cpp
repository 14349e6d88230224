/*
 * Creates plug-in instances from a module's entry function, drives them through the function
 * pointers in their descriptor and records what they ask of the host. Calls to the plug-in leave
 * through the descriptor; its requests come back through recordingCallback, which looks the
 * instance up in a process-wide registry and lets it log and answer them. The registry and each
 * instance's log have separate locks, and neither is held while plug-in code runs, since that code
 * may call back. create registers an instance, start prepares the stream for process, and
 * destruction closes the plug-in before its registry entry goes.
 */
#include "ModuleHost.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace hostlib {

namespace {

// Descriptor address to instance. During `main` the descriptor is not known
// yet, so the instance being created stands in for null descriptors.
std::mutex registryLock;
std::map<PluginDescriptor*, PluginInstance*> registry;
PluginInstance* instanceBeingCreated = nullptr;

// An unregistered descriptor, null or not, falls back to the instance under creation, so the
// result is null only when no creation is running either.
PluginInstance* findInstance(PluginDescriptor* descriptor) {
    std::lock_guard<std::mutex> lock(registryLock);
    auto found = registry.find(descriptor);
    if (found != registry.end())
        return found->second;
    return instanceBeingCreated;
}

} // namespace

int32_t TAMO_CALL recordingCallback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                                    int32_t value, void* ptr, float opt) {
    PluginInstance* instance = findInstance(descriptor);
    // Without an instance only the version gets a real answer, the default 2400, and nothing is
    // recorded.
    if (instance == nullptr)
        return request == kHostVersion ? HostAnswers().version : 0;
    return instance->answer(request, index, value, ptr, opt);
}

int32_t PluginInstance::answer(int32_t request, int32_t index, int32_t value, void* ptr,
                               float opt) {
    HostRequest entry{request, index, value, opt, ptr != nullptr, {}};
    if (request == kHostSendEvents && ptr != nullptr) {
        const auto* list = static_cast<const EventList*>(ptr);
        // At most the first 64 slots are copied, so a full list of 100 leaves 64 events in the
        // record; null slots are passed over.
        for (int32_t i = 0; i < list->count && i < 64; ++i)
            if (MidiEvent* event = eventAt(list, i))
                entry.events.push_back(*event);
    }
    {
        std::lock_guard<std::mutex> lock(requestsLock_);
        requests_.push_back(entry);
    }
    switch (request) {
    case kHostVersion:
        return answers_.version;
    case kHostGetSampleRate:
        return answers_.sampleRate;
    case kHostGetBlockSize:
        return answers_.blockSize;
    case kHostSendEvents:
        return answers_.sendEvents;
    case kHostWantEvents:
    case kHostNeedIdle:
    case kHostIdle:
        return 1;
    default:
        return 0;
    }
}

std::unique_ptr<PluginInstance> PluginInstance::create(PluginEntryFunction entry,
                                                       const HostAnswers& answers) {
    if (entry == nullptr)
        return nullptr;
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->answers_ = answers;
    {
        // The lock is released before entry runs: the plug-in may call back from there, and
        // findInstance takes the same non-recursive mutex. The single slot means creations must
        // not overlap.
        std::lock_guard<std::mutex> lock(registryLock);
        instanceBeingCreated = instance.get();
    }
    PluginDescriptor* descriptor = entry(recordingCallback);
    std::lock_guard<std::mutex> lock(registryLock);
    instanceBeingCreated = nullptr;
    // descriptor_ is still null on this path, so the destructor returns at once and sends no
    // kOpClose to a descriptor that failed the check.
    if (descriptor == nullptr || descriptor->magic != kDescriptorMagic)
        return nullptr;
    instance->descriptor_ = descriptor;
    registry[descriptor] = instance.get();
    return instance;
}

PluginInstance::~PluginInstance() {
    if (descriptor_ == nullptr)
        return;
    // Closed while still registered and with no lock held, so requests made during the close still
    // find this instance.
    descriptor_->dispatchEntry(descriptor_, kOpClose, 0, 0, nullptr, 0.0f);
    std::lock_guard<std::mutex> lock(registryLock);
    registry.erase(descriptor_);
}

int32_t PluginInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                 float opt) {
    return descriptor_->dispatchEntry(descriptor_, opcode, index, value, ptr, opt);
}

void PluginInstance::setParameter(int32_t index, float value) {
    descriptor_->setParameterEntry(descriptor_, index, value);
}

float PluginInstance::getParameter(int32_t index) {
    return descriptor_->getParameterEntry(descriptor_, index);
}

std::string PluginInstance::programName() {
    char text[256] = {};
    dispatch(kOpGetProgramName, 0, 0, text);
    // Guarantees an end to the string even if the plug-in fills all 256 bytes.
    text[sizeof text - 1] = '\0';
    return text;
}

std::string PluginInstance::parameterText(int32_t opcode, int32_t index) {
    char text[256] = {};
    dispatch(opcode, index, 0, text);
    text[sizeof text - 1] = '\0';
    return text;
}

void PluginInstance::start(float sampleRate, int32_t blockSize) {
    dispatch(kOpSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(kOpSetBlockSize, 0, blockSize);
    dispatch(kOpSetActive, 0, 1);
}

int32_t PluginInstance::sendMidi(const std::vector<Midi>& midi) {
    std::vector<MidiEvent> events(midi.size());
    // Header and pointer array share one block, which lives, like the events, only until the
    // dispatch returns. Three notes get room for five pointers.
    std::vector<char> listBytes(sizeof(EventList) + sizeof(MidiEvent*) * (midi.size() + 2));
    auto* list = reinterpret_cast<EventList*>(listBytes.data());
    list->count = static_cast<int32_t>(midi.size());
    list->reserved = 0;
    auto** pointers = reinterpret_cast<MidiEvent**>(listBytes.data() + offsetof(EventList, events));
    for (size_t i = 0; i < midi.size(); ++i) {
        std::memset(&events[i], 0, sizeof(MidiEvent));
        events[i].type = kEventTypeMidi;
        events[i].byteSize = kMidiEventByteSize;
        events[i].deltaFrames = midi[i].delta;
        events[i].midiData[0] = midi[i].status;
        events[i].midiData[1] = midi[i].data1;
        events[i].midiData[2] = midi[i].data2;
        pointers[i] = &events[i];
    }
    return dispatch(kOpEvents, 0, 0, list);
}

void PluginInstance::process(int32_t frames, bool replacing) {
    busPointers_.resize(kBusCount);
    // A count of 0 or less is passed on as it stands: the plug-in must render
    // nothing, and the buses need no room for it.
    const size_t needed = frames > 0 ? static_cast<size_t>(frames) : 1;
    for (int i = 0; i < kBusCount; ++i) {
        // Buffers only grow: after blocks of 512 and then 64 frames a bus still holds 512 samples,
        // the last 448 from before. Growth can move the data, so the pointers are taken anew on
        // each call.
        if (buses_[i].size() < needed)
            buses_[i].resize(needed, 0.0f);
        busPointers_[i] = buses_[i].data();
    }
    processInto(busPointers_.data(), frames, replacing);
}

void PluginInstance::processInto(float** outputs, int32_t frames, bool replacing) {
    // Inputs are passed as null. Accumulating adds to what the outputs hold, so clear them first
    // to hear one block alone.
    if (replacing)
        descriptor_->replaceEntry(descriptor_, nullptr, outputs, frames);
    else
        descriptor_->accumulateEntry(descriptor_, nullptr, outputs, frames);
}

void PluginInstance::clearBuses() {
    for (auto& bus : buses_)
        std::fill(bus.begin(), bus.end(), 0.0f);
}

std::vector<HostRequest> PluginInstance::requests() const {
    std::lock_guard<std::mutex> lock(requestsLock_);
    return requests_;
}

void PluginInstance::clearRequests() {
    std::lock_guard<std::mutex> lock(requestsLock_);
    requests_.clear();
}

int PluginInstance::countRequests(int32_t request) const {
    std::lock_guard<std::mutex> lock(requestsLock_);
    int count = 0;
    for (const auto& entry : requests_)
        count += entry.request == request ? 1 : 0;
    return count;
}

std::string defaultModulePath() {
#if defined(_WIN32)
    const char* name = "Tamo.dll";
#else
    const char* name = "Tamo.so";
#endif
    const char* bundle = std::getenv("TAMO_BUNDLE");
    // An empty variable counts as unset; otherwise the path would start at the root, as in
    // /Tamo.so.
    if (bundle != nullptr && bundle[0] != '\0')
        return std::string(bundle) + "/" + name;
    return name;
}

} // namespace hostlib
