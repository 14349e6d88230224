// The module's one export. C++ reserves the name `main` for programs, so the
// function has another name in the source and is published as `main`: by an
// assembler label on ELF, by the module definition file on Windows.
#include "host/PluginTypes.h"
#include "instrument/DrumPlugin.h"

#if defined(_WIN32)
extern "C" PluginDescriptor* TAMO_CALL tamoMain(HostCallback host);
#else
extern "C" __attribute__((visibility("default"))) PluginDescriptor*
tamoMain(HostCallback host) __asm__("main");
#endif

extern "C" PluginDescriptor* TAMO_CALL tamoMain(HostCallback host) {
    return createPluginInstance(host);
}
