// Records the module handle when the DLL is attached; nothing else runs at
// load or unload.
#include <windows.h>

#include "platform/Platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        platformSetModuleHandle(instance);
    return TRUE;
}
