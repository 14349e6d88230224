// tamo-host as a function, so tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "ModuleHost.h"

namespace tamohost {

// Where the program writes: results to `out`, messages and the progress bar
// to `err` (the bar only when `errIsTerminal`).
struct HostConsole {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the song, the module or a file could not be used
constexpr int kExitUsage = 2;   // bad command line

// `args` without the program name.
int runHostProgram(const std::vector<std::string>& args, const HostConsole& console);

// The module file to load: the option if given, else the module beside the
// executable, else the one in the folder TAMO_BUNDLE names.
std::string resolveModulePath(const std::string& option);

// Loads the module and creates one instance that expects `sampleRate` and
// `blockSize`; checks the descriptor's counts against what this host can drive.
bool openPlugin(const std::string& modulePath, uint32_t sampleRate, int32_t blockSize,
                hostlib::LoadedModule* module, std::unique_ptr<hostlib::PluginInstance>* instance,
                std::string* error);

// Selects the program of --program and gives it the name of --kit, so that the
// module loads that kit's map when the stream starts. Fails when the program
// does not exist or no map of that name lies beside the module or in the
// user's kit folder.
bool applyProgramOptions(hostlib::PluginInstance& plugin, const HostOptions& options,
                         const std::string& modulePath, std::string* error);

// Largest parameter and program counts a module may declare.
constexpr int32_t kMaxDeclaredCount = 10000;

int runRender(const HostOptions& options, const HostConsole& console);
int runInfo(const HostOptions& options, const HostConsole& console);
// The module's panel in a window until it is closed (or --seconds pass);
// prints the parameter changes and MIDI events the module sends.
int runEdit(const HostOptions& options, const HostConsole& console);
// Opens the panel, lets it draw (after a click on --pad) and writes a PNG.
int runSnapshot(const HostOptions& options, const HostConsole& console);
// Imports a kit beside the module and plays every key of it to check it
// (Linux builds only).
int runImport(const HostOptions& options, const HostConsole& console);
// Explains how the module reads a sample map; 1 when reading stopped early.
int runCheckMap(const HostOptions& options, const HostConsole& console);
// Lists the kits each face plays, and removes one that import wrote.
int runKits(const HostOptions& options, const HostConsole& console);
int runRemoveKit(const HostOptions& options, const HostConsole& console);

} // namespace tamohost
