// The command line of tamo-host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Limits.h"
#include "WavFileWriter.h"

namespace tamohost {

enum class HostCommand { Help, Render, Info, Edit, Snapshot, Import, CheckMap, Kits, RemoveKit };

struct ParameterSetting {
    int32_t index;
    float value;
};

struct HostOptions {
    HostCommand command = HostCommand::Help;
    std::string helpText; // Help: the text to print
    std::string midiPath;
    std::string outputDir;
    std::string modulePath; // empty: the module beside the program, then the build's bundle
    int32_t program = -1;   // -1: the module's own start-up program
    std::string kitName;    // render, edit, snapshot: the current program's new name; empty: none
    uint32_t sampleRate = 44100;
    int32_t blockSize = 512;
    double tailSeconds = 2.0;
    std::vector<ParameterSetting> parameters; // applied in order, after the program
    SampleFormat format = SampleFormat::Float32;
    bool stats = false;
    bool progress = true;
    bool mix = true; // render: also write mix.wav
    // edit and snapshot
    std::string snapshotPath; // snapshot: the PNG file to write
    int32_t pad = 0;          // snapshot: pad 1..18 to click before the picture; 0: none
    double seconds = 0.0;     // edit: close after this long; 0: when the window is closed
    // import
    std::string importSource; // a drumkit folder or drumkit.xml, an .sfz or .sf2 file
    std::string importName;   // the new kit's name; empty: the source's own
    std::string importInto;   // the bundle folder; empty: the module's folder
    std::string importPreset; // SoundFont: BANK:PROGRAM or a preset name
    bool importList = false;  // SoundFont: list the presets instead
    std::string mapPath;      // check-map: the sample map to explain
    bool mapPads = false;     // check-map: list the pads of the keys instead
    std::string removeKit;    // remove-kit: the kit to remove
};

// Limits of the options; the rate bound also keeps TempoMap's arithmetic exact.
constexpr uint32_t kMinSampleRate = 8000;
constexpr uint32_t kMaxSampleRate = 768000;
constexpr int32_t kMaxBlockSize = 8192;
constexpr double kMaxTailSeconds = 60.0;
constexpr double kMaxEditSeconds = 86400.0;
// --pad takes 1..kPadCount; --kit a name of 1 to kKitNameLength characters, as a
// program name holds: a longer one would be cut short and load another map
// than the one asked for.

// `args` without the program name. False with a message on a bad command line;
// a request for help gives HostCommand::Help with the text to print.
bool parseHostOptions(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error);

// The text of `tamo-host --help`: every command with its options.
std::string hostUsage();

} // namespace tamohost
