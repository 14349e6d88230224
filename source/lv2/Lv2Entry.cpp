// The DSP binary's one export: the plug-in's descriptor and the C entry
// points that forward to Lv2Plugin.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>

#include "lv2/Lv2Plugin.h"

namespace {

using tamo_lv2::Lv2Plugin;

// The handle is the pointer instantiate returned, so the cast restores exactly the type that went
// in.
Lv2Plugin* plugin(LV2_Handle handle) {
    return static_cast<Lv2Plugin*>(handle);
}

// The descriptor is ignored because this binary offers just one plug-in. A null result tells the
// host that creation failed.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
    return Lv2Plugin::create(rate, bundlePath, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    plugin(handle)->connectPort(port, data);
}

void activate(LV2_Handle handle) {
    plugin(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames) {
    plugin(handle)->run(frames);
}

void deactivate(LV2_Handle handle) {
    plugin(handle)->deactivate();
}

// Ends the ownership the host got from instantiate; the handle is invalid afterwards.
void cleanup(LV2_Handle handle) {
    delete plugin(handle);
}

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle respondHandle, uint32_t size, const void* data) {
    return plugin(handle)->work(respond, respondHandle, size, data);
}

LV2_Worker_Status workResponse(LV2_Handle handle, uint32_t size, const void* data) {
    return plugin(handle)->workResponse(size, data);
}

// The unnamed argument holds the host's state flags, which don't affect what is stored.
LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const* features) {
    return plugin(handle)->save(store, state, features);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const* features) {
    return plugin(handle)->restore(retrieve, state, features);
}

// The null entry is the optional end_run callback: answers are handled one by one in workResponse,
// so nothing is left to do after them.
const LV2_Worker_Interface kWorker = {work, workResponse, nullptr};
const LV2_State_Interface kState = {save, restore};

// The returned tables are static, so the host may keep the pointers. Null means the extension is
// not supported.
const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &kWorker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kState;
    return nullptr;
}

// The entries are positional and must stay in the order of LV2_Descriptor's fields.
const LV2_Descriptor kDescriptor = {tamo_lv2::kPluginUri, instantiate, connectPort,  activate, run,
                                    deactivate,           cleanup,     extensionData};

} // namespace

// Hosts count up from 0 until they get null, so index 1 ends the list.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
