// Opening the module for a command; also built into the import library.
#include "HostProgram.h"

namespace tamohost {

// On failure `*error` holds the reason and no instance is left behind, but the module may stay
// loaded. Callers keep the module alive longer than the instance, as runRender does by declaring
// it first.
bool openPlugin(const std::string& modulePath, uint32_t sampleRate, int32_t blockSize,
                hostlib::LoadedModule* module, std::unique_ptr<hostlib::PluginInstance>* instance,
                std::string* error) {
    if (!module->load(modulePath, error))
        return false;
    hostlib::HostAnswers answers;
    answers.sampleRate = int32_t(sampleRate);
    answers.blockSize = blockSize;
    *instance = hostlib::PluginInstance::create(module->entry(), answers);
    if (*instance == nullptr) {
        *error = "module " + modulePath + " created no plug-in (its entry answered null)";
        return false;
    }
    const PluginDescriptor* descriptor = (*instance)->descriptor();
    // The upper bound on outputs matches the kBusCount pointers that RenderOutput hands out per
    // block. Zero outputs pass here; preparePlugin turns them down for a render.
    if (descriptor->outputCount < 0 || descriptor->outputCount > hostlib::kBusCount ||
        descriptor->programCount < 0 || descriptor->programCount > kMaxDeclaredCount ||
        descriptor->paramCount < 0 || descriptor->paramCount > kMaxDeclaredCount) {
        *error = "module " + modulePath + " declares " + std::to_string(descriptor->outputCount) +
                 " outputs, " + std::to_string(descriptor->programCount) + " programs and " +
                 std::to_string(descriptor->paramCount) + " parameters; this host drives at most " +
                 std::to_string(hostlib::kBusCount) + " outputs";
        // Dropped only after the message is built, which still reads the instance's descriptor.
        instance->reset();
        return false;
    }
    return true;
}

} // namespace tamohost
