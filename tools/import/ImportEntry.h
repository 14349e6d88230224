// What tamo-host hands its import library. The importer stands on libsndfile,
// libsamplerate and pugixml, which no other command needs, so it lives in a
// library of its own beside tamo-host that `import` loads: the other commands
// start without mapping those libraries. Plain C types only, so that the two
// sides need not share a C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Where the library writes: `stream` 0 is the results, 1 the messages.
typedef void (*TamoImportWrite)(void* console, int stream, const char* text, size_t size);

struct TamoImportRequest {
    uint32_t size; // sizeof(TamoImportRequest): a library of another build refuses
    const char* source;
    const char* name;   // empty: the source's own
    const char* into;   // empty: the module's folder
    const char* preset; // SoundFont: BANK:PROGRAM or a preset name
    int32_t listPresets;
    const char* modulePath; // the module tamo-host would load, which checks the kit
    void* console;
    TamoImportWrite write;
    int32_t progressBar; // the messages go to a terminal that may show a progress bar
};

// The library's one export; answers tamo-host's exit code, or
// kTamoImportRefused for a request it cannot read.
constexpr int32_t kTamoImportRefused = -1;
typedef int32_t (*TamoImportEntry)(const TamoImportRequest* request);
}

// The name of that export.
constexpr char kTamoImportEntryName[] = "tamoHostImport";
