/*
 * Turns a command line into the run of one command, and decides which module file is loaded and
 * which program and kit it plays. runHostProgram parses first, then passes the options and console
 * to a run function whose return value becomes the exit code. The two helpers keep no state
 * between calls: resolveModulePath only yields a path, while applyProgramOptions changes an
 * instance that is already open.
 */
#include "HostProgram.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HostPlatform.h"
#include "KitFolders.h"

namespace tamohost {

namespace {

// Hosts hand the module text buffers of this size.
constexpr size_t kNameBufferSize = 256;

bool fileExists(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

} // namespace

std::string resolveModulePath(const std::string& option) {
    if (!option.empty())
        return option;
    const std::string beside = executableDirectory() + moduleFileName();
    // With an empty executable directory, the candidate is a bare file name that would be looked
    // up in the current directory, so it does not count as found here.
    if (!executableDirectory().empty() && fileExists(beside))
        return beside;
    const char* bundle = std::getenv("TAMO_BUNDLE");
    if (bundle != nullptr && bundle[0] != '\0')
        return std::string(bundle) + "/" + moduleFileName();
    // The path beside the executable is also the last resort, returned without having been found
    // there.
    return beside;
}

bool applyProgramOptions(hostlib::PluginInstance& plugin, const HostOptions& options,
                         const std::string& modulePath, std::string* error) {
    const PluginDescriptor* descriptor = plugin.descriptor();
    // A negative number leaves the module's current program selected. With 8 programs, 0 to 7 pass
    // and 8 is refused before anything is dispatched.
    if (options.program >= 0) {
        if (options.program >= descriptor->programCount) {
            *error = "program " + std::to_string(options.program) +
                     " does not exist (the module has " + std::to_string(descriptor->programCount) +
                     ")";
            return false;
        }
        plugin.dispatch(kOpSetProgram, 0, options.program);
    }
    if (options.kitName.empty())
        return true;
    char name[kNameBufferSize] = {};
    // copy() writes no terminator, but it stops after 255 characters and the array starts zeroed,
    // so the name still ends in a zero byte.
    options.kitName.copy(name, sizeof name - 1);
    // The name goes to the program selected above, so the two dispatches must stay in this order.
    plugin.dispatch(kOpSetProgramName, 0, 0, name);
    // The module names the map after the program's display name ("Init"
    // becomes "Init 4"); without that map it would play its fallback kit.
    // It looks beside itself first, then in the user's kit folder.
    const std::string mapName = plugin.programName() + ".txt";
    const std::filesystem::path folder = std::filesystem::path(modulePath).parent_path();
    if (kitlibrary::findKitMap(folder.string(), mapName).empty()) {
        const std::string userFolder = kitlibrary::userKitFolder();
        *error = "kit '" + options.kitName + "': no map '" + mapName + "' beside the module in " +
                 (folder.empty() ? std::string(".") : folder.string()) +
                 (userFolder.empty() ? std::string() : " nor in " + userFolder);
        return false;
    }
    return true;
}

int runHostProgram(const std::vector<std::string>& args, const HostConsole& console) {
    HostOptions options;
    std::string error;
    if (!parseHostOptions(args, &options, &error)) {
        console.err << "tamo-host: " << error << "\n"
                    << "Try 'tamo-host --help'.\n";
        return kExitUsage;
    }
    switch (options.command) {
    case HostCommand::Render:
        return runRender(options, console);
    case HostCommand::Info:
        return runInfo(options, console);
    case HostCommand::Edit:
        return runEdit(options, console);
    case HostCommand::Snapshot:
        return runSnapshot(options, console);
    case HostCommand::Import:
#if defined(TAMO_HAVE_IMPORT)
        return runImport(options, console);
#else
        // Without import support the command ends in the help text and exit code 0.
        break;
#endif
    case HostCommand::CheckMap:
        return runCheckMap(options, console);
    case HostCommand::Kits:
        return runKits(options, console);
    case HostCommand::RemoveKit:
        return runRemoveKit(options, console);
    case HostCommand::Help:
        break;
    }
    console.out << options.helpText;
    return kExitOk;
}

} // namespace tamohost
