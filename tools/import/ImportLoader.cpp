// tamo-host import: loads the import library (ImportEntry.h) and hands it
// the command. Found beside the executable, else where TAMO_BUNDLE says, as
// the module is.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

#include "HostPlatform.h"
#include "HostProgram.h"
#include "ImportEntry.h"

namespace tamohost {

namespace {

// The request's write callback: `console` has to be the HostConsole that runImport stored there.
// Stream 0 goes to the results, any other number to the messages, and `size` bounds the text, so
// no terminating null is needed.
void writeToConsole(void* console, int stream, const char* text, size_t size) {
    const HostConsole& target = *static_cast<const HostConsole*>(console);
    (stream == 0 ? target.out : target.err).write(text, static_cast<std::streamsize>(size));
}

std::string importLibraryPath() {
    const std::string beside = executableDirectory() + TAMO_IMPORT_LIBRARY;
    // With an empty directory, `beside` is only the library's name, and the probe would look in
    // the working directory.
    if (!executableDirectory().empty() && std::ifstream(beside, std::ios::binary).good())
        return beside;
    const char* bundle = std::getenv("TAMO_BUNDLE");
    if (bundle != nullptr && bundle[0] != '\0')
        return std::string(bundle) + "/" + TAMO_IMPORT_LIBRARY;
    // Reached when neither place applies; dlopen is still given a path to try, and runImport
    // reports its failure.
    return beside;
}

} // namespace

int runImport(const HostOptions& options, const HostConsole& console) {
    const std::string path = importLibraryPath();
    // RTLD_NOW resolves the library's functions here, so a missing one fails with dlerror's reason
    // instead of partway through an import.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        console.err << "tamo-host import: cannot load the importer: "
                    << (reason != nullptr ? reason : path.c_str()) << "\n";
        return kExitFailure;
    }
    auto entry = reinterpret_cast<TamoImportEntry>(dlsym(library, kTamoImportEntryName));
    if (entry == nullptr) {
        dlclose(library);
        console.err << "tamo-host import: " << path << " has no " << kTamoImportEntryName << "\n";
        return kExitFailure;
    }
    // The request only borrows pointers, so this string needs a name and must outlive the call to
    // entry.
    const std::string modulePath = resolveModulePath("");
    TamoImportRequest request{};
    // The library compares this with its own size of the struct and answers kTamoImportRefused
    // when they differ.
    request.size = sizeof request;
    request.source = options.importSource.c_str();
    request.name = options.importName.c_str();
    request.into = options.importInto.c_str();
    request.preset = options.importPreset.c_str();
    request.listPresets = options.importList ? 1 : 0;
    request.modulePath = modulePath.c_str();
    request.console = const_cast<HostConsole*>(&console);
    request.write = writeToConsole;
    request.progressBar = console.errIsTerminal && options.progress ? 1 : 0;
    const int code = entry(&request);
    // Has to follow entry's return: by then the library's guard has put back the signal handlers
    // that pointed into its code.
    dlclose(library);
    if (code == kTamoImportRefused) {
        console.err << "tamo-host import: " << path << " belongs to another build of tamo-host\n";
        return kExitFailure;
    }
    return code;
}

} // namespace tamohost
