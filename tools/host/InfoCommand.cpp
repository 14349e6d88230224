// tamo-host info: what the module tells a host about itself.
#include <cstdio>
#include <cstring>
#include <memory>

#include "HostProgram.h"

namespace tamohost {

namespace {

struct FlagName {
    int32_t bit;
    const char* name;
};

// Table order is print order. A bit without a row here is reported by `flagsText` as unknown.
const FlagName kFlagNames[] = {
    {kFlagHasEditor, "editor"},      {kFlagHasClip, "clip"},
    {kFlagHasMeter, "meter"},        {kFlagMonoCapable, "mono"},
    {kFlagCanReplace, "replacing"},  {kFlagProgramsAsState, "programs-as-state"},
    {kFlagInstrument, "instrument"}, {kFlagNoTail, "no-tail"},
    {kFlagAsync, "async"},           {kFlagExternalBuffer, "external-buffer"},
};

// Texts come back in buffers we provide: generous, zeroed, and terminated
// after the call whatever the module wrote.
constexpr size_t kTextBufferSize = 256;

// A module that writes nothing yields an empty string. `answer` hands back the raw result for
// callers that must tell an empty text from a refused request, as the program list does.
std::string textOf(hostlib::PluginInstance& plugin, int32_t opcode, int32_t index = 0,
                   int32_t value = 0, int32_t* answer = nullptr) {
    char text[kTextBufferSize] = {};
    const int32_t result = plugin.dispatch(opcode, index, value, text);
    text[kTextBufferSize - 1] = '\0';
    if (answer != nullptr)
        *answer = result;
    return text;
}

// Four-character code as text, with unprintable bytes shown as '.'.
std::string codeText(int32_t code) {
    // Highest byte first: 0x41420043 becomes "AB.C", its zero byte shown as a dot.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The shift is done on an unsigned value so that a negative code does not drag its sign
        // along. Bytes from 0x80 up fail the test below whether `char` is signed or not.
        const char c = char((uint32_t(code) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}

// Names are joined by single blanks, with leftover bits last in hex. Editor and meter bits plus an
// unlisted 0x4000 would read "editor meter unknown 0x4000"; zero reads "none".
std::string flagsText(int32_t flags) {
    std::string text;
    int32_t known = 0;
    for (const FlagName& flag : kFlagNames) {
        // Collected for every row, set or not, so that `flags & ~known` leaves just the bits the
        // table lacks.
        known |= flag.bit;
        if (flags & flag.bit)
            text += std::string(text.empty() ? "" : " ") + flag.name;
    }
    if (flags & ~known) {
        char rest[32];
        std::snprintf(rest, sizeof rest, "%sunknown 0x%x", text.empty() ? "" : " ",
                      unsigned(flags & ~known));
        text += rest;
    }
    return text.empty() ? "none" : text;
}

} // namespace

// Opens the module, applies the program options, then prints one section after another. Both steps
// that can fail come before the first output, so a failed run leaves nothing on `out`, only a
// message on `err`.
int runInfo(const HostOptions& options, const HostConsole& console) {
    hostlib::LoadedModule module;
    // Declared after `module` so that it is destroyed first, on the early returns too.
    std::unique_ptr<hostlib::PluginInstance> plugin;
    std::string error;
    const std::string modulePath = resolveModulePath(options.modulePath);
    if (!openPlugin(modulePath, options.sampleRate, options.blockSize, &module, &plugin, &error)) {
        console.err << "tamo-host: " << error << "\n";
        return kExitFailure;
    }
    const PluginDescriptor* descriptor = plugin->descriptor();
    // Must precede the queries below: the current program and the parameter values are read from
    // the plugin after the options took effect.
    if (!applyProgramOptions(*plugin, options, modulePath, &error)) {
        console.err << "tamo-host: " << error << "\n";
        return kExitFailure;
    }
    std::ostream& out = console.out;
    char line[512];

    out << "module:         " << modulePath << "\n";
    out << "effect name:    " << textOf(*plugin, kOpGetEffectName) << "\n";
    out << "vendor:         " << textOf(*plugin, kOpGetVendorName) << "\n";
    out << "product:        " << textOf(*plugin, kOpGetProductName) << "\n";
    out << "vendor version: " << plugin->dispatch(kOpGetVendorVersion) << "\n";
    // The hex form stands beside the text because different unprintable bytes all show as the same
    // dot.
    std::snprintf(line, sizeof line, "unique id:      '%s' (0x%08X)",
                  codeText(descriptor->uniqueId).c_str(), unsigned(descriptor->uniqueId));
    out << line << "\n";
    out << "version:        " << descriptor->version << "\n";
    out << "interface:      " << plugin->dispatch(kOpInterfaceVersion) << "\n";
    out << "kind:           " << plugin->dispatch(kOpGetKind) << "\n";
    std::snprintf(line, sizeof line, "flags:          %d (%s)", int(descriptor->flags),
                  flagsText(descriptor->flags).c_str());
    out << line << "\n";
    out << "inputs:         " << descriptor->inputCount << "\n";
    out << "outputs:        " << descriptor->outputCount << "\n";
    out << "programs:       " << descriptor->programCount << " (current "
        << plugin->dispatch(kOpGetProgram) << ": " << plugin->programName() << ")\n";
    out << "parameters:     " << descriptor->paramCount << "\n";

    out << "\nprograms\n";
    for (int32_t i = 0; i < descriptor->programCount; ++i) {
        int32_t answer = 0;
        // A zero answer prints "(no name)", while a nonzero answer with an empty text prints a
        // blank name.
        const std::string name = textOf(*plugin, kOpProgramNameAt, i, 0, &answer);
        std::snprintf(line, sizeof line, "  %3d  %s", int(i),
                      answer != 0 ? name.c_str() : "(no name)");
        out << line << "\n";
    }

    out << "\nparameters\n  index  value     name          text      label\n";
    for (int32_t i = 0; i < descriptor->paramCount; ++i) {
        // The quotes make leading and trailing blanks in a name visible; they count towards the
        // 12-column field below.
        const std::string name = "\"" + textOf(*plugin, kOpGetParamName, i) + "\"";
        const std::string text = textOf(*plugin, kOpGetParamText, i);
        const std::string label = textOf(*plugin, kOpGetParamLabel, i);
        // The widths are minimums, so a longer text pushes the later columns right instead of
        // being cut. `snprintf` bounds the whole row to the 511 characters `line` can hold.
        std::snprintf(line, sizeof line, "  %5d  %-8.6f  %-12s  %-8s  %s", int(i),
                      double(plugin->getParameter(i)), name.c_str(), text.c_str(), label.c_str());
        out << line << "\n";
    }

    out << "\noutputs\n";
    for (int32_t i = 0; i < descriptor->outputCount; ++i) {
        OutputInfo info;
        // Zeroed first so that fields the module leaves alone print as an empty label and flags 0,
        // not as stack contents.
        std::memset(&info, 0, sizeof info);
        const int32_t answer = plugin->dispatch(kOpOutputInfo, i, 0, &info);
        info.label[kOutputLabelSize - 1] = '\0';
        if (answer == 0) {
            // Outputs are numbered from 1 for the reader, though the module is asked by an index
            // from 0; programs and parameters print their index unchanged.
            std::snprintf(line, sizeof line, "  %d  (no information)", int(i + 1));
        } else {
            std::snprintf(line, sizeof line, "  %d  \"%s\"  flags %d%s%s", int(i + 1), info.label,
                          int(info.flags), (info.flags & kOutputActive) ? " active" : "",
                          (info.flags & kOutputStereoPair) ? " stereo-pair" : "");
        }
        out << line << "\n";
    }

    out << "\ncan do\n";
    for (const char* capability : kPluginCapabilityNames) {
        // The module is handed a writable copy of the capability name. Copying at most one byte
        // less than the buffer keeps the final zero in place.
        char text[kTextBufferSize] = {};
        std::strncpy(text, capability, sizeof text - 1);
        const int32_t answer = plugin->dispatch(kOpCanDo, 0, 0, text);
        // The answer has three states: positive is yes, negative is no, and zero means the module
        // does not know.
        std::snprintf(line, sizeof line, "  %-20s %s", capability,
                      answer > 0 ? "yes" : (answer < 0 ? "no" : "don't know"));
        out << line << "\n";
    }
    return kExitOk;
}

} // namespace tamohost
