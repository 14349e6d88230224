#include "HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tamohost {

namespace {

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

// Whole-string integer in [low, high].
bool parseInteger(const std::string& text, long low, long high, long* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// Whole-string finite number in [low, high].
bool parseNumber(const std::string& text, double low, double high, double* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(parsed) || parsed < low ||
        parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool parseParameter(const std::string& text, ParameterSetting* setting) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    long index = 0;
    double value = 0.0;
    if (!parseInteger(text.substr(0, equals), 0, 100000, &index) ||
        !parseNumber(text.substr(equals + 1), 0.0, 1.0, &value))
        return false;
    *setting = {int32_t(index), float(value)};
    return true;
}

} // namespace

const char* hostUsage() {
    return "usage:\n"
           "  tamo-host render SONG.mid -o DIR [options]\n"
           "  tamo-host info [--module PATH] [--program N]\n"
           "  tamo-host edit [--module PATH] [--program N] [--seconds S]\n"
           "  tamo-host snapshot OUT.png [--module PATH] [--program N] [--pad N]\n"
           "\n"
           "render plays a standard MIDI file (format 0 or 1) through the module and writes\n"
           "DIR/out1.wav .. out6.wav (one mono file per output bus) and DIR/mix.wav (stereo:\n"
           "bus 1 left, bus 2 right, buses 3..6 added to both sides at half gain, the level\n"
           "a centred pad has on buses 1/2).\n"
           "\n"
           "edit opens the module's editor panel in a window and renders audio in the\n"
           "background (not played), so pads can be auditioned; the parameter changes and\n"
           "MIDI events the module sends are printed. snapshot opens the panel, lets it\n"
           "draw and writes a picture of it as a PNG file.\n"
           "\n"
           "options:\n"
           "  -o, --output DIR     folder for the WAVE files (created if missing)\n"
           "  --module PATH        module file (default: beside tamo-host)\n"
           "  --program N          program (kit) to select before starting\n"
           "  --param INDEX=VALUE  set a parameter (0..1) after the program; repeatable\n"
           "  --rate HZ            sample rate (default 44100)\n"
           "  --block FRAMES       block size (default 512, at most 8192)\n"
           "  --tail SECONDS       extra time after the song's end (default 2)\n"
           "  --format float|int24 sample format of the files (default float)\n"
           "  --stats              print peak and RMS of every bus\n"
           "  --no-progress        no progress bar\n"
           "  --no-mix             no mix.wav\n"
           "  --seconds S          edit: close the panel after S seconds\n"
           "  --pad N              snapshot: click pad N (1..18) before the picture\n"
           "  -h, --help           this text\n";
}

bool parseHostOptions(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error) {
    *options = HostOptions();
    if (args.empty())
        return fail(error, "no command given (render, info, edit or snapshot)");
    size_t position = 0;
    const std::string& command = args[position++];
    if (command == "render")
        options->command = HostCommand::Render;
    else if (command == "info")
        options->command = HostCommand::Info;
    else if (command == "edit")
        options->command = HostCommand::Edit;
    else if (command == "snapshot")
        options->command = HostCommand::Snapshot;
    else if (command == "-h" || command == "--help" || command == "help")
        options->command = HostCommand::Help;
    else
        return fail(error, "unknown command '" + command + "' (render, info, edit or snapshot)");

    std::vector<std::string> positional;
    while (position < args.size()) {
        std::string name = args[position++];
        if (name.size() < 2 || name[0] != '-') {
            positional.push_back(name);
            continue;
        }
        if (name == "-h" || name == "--help") {
            options->command = HostCommand::Help;
            return true;
        }
        if (name == "--stats") {
            options->stats = true;
            continue;
        }
        if (name == "--no-progress") {
            options->progress = false;
            continue;
        }
        if (name == "--no-mix") {
            options->mix = false;
            continue;
        }
        // Every other option takes a value: "--name value" or "--name=value".
        std::string value;
        const size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        } else if (position < args.size()) {
            value = args[position++];
        } else {
            return fail(error, "option " + name + " needs a value");
        }
        long integer = 0;
        double number = 0.0;
        const bool common = name == "--module" || name == "--program";
        const bool panelOption = name == "--pad" || name == "--seconds";
        if (!common && !panelOption && options->command != HostCommand::Render)
            return fail(error, "option " + name + " is not used by " + command);
        if (name == "--pad" && options->command != HostCommand::Snapshot)
            return fail(error, "option --pad is used by snapshot only");
        if (name == "--seconds" && options->command != HostCommand::Edit)
            return fail(error, "option --seconds is used by edit only");
        if (name == "-o" || name == "--output") {
            if (value.empty())
                return fail(error, "option " + name + " needs a folder");
            options->outputDir = value;
        } else if (name == "--module") {
            if (value.empty())
                return fail(error, "option --module needs a path");
            options->modulePath = value;
        } else if (name == "--program") {
            if (!parseInteger(value, 0, 100000, &integer))
                return fail(error, "bad program number '" + value + "'");
            options->program = int32_t(integer);
        } else if (name == "--param") {
            ParameterSetting setting{};
            if (!parseParameter(value, &setting))
                return fail(error, "bad parameter setting '" + value +
                                       "' (expected INDEX=VALUE with VALUE from 0 to 1)");
            options->parameters.push_back(setting);
        } else if (name == "--rate") {
            if (!parseInteger(value, kMinSampleRate, kMaxSampleRate, &integer))
                return fail(error, "bad sample rate '" + value + "' (8000 to 768000)");
            options->sampleRate = uint32_t(integer);
        } else if (name == "--block") {
            if (!parseInteger(value, 1, kMaxBlockSize, &integer))
                return fail(error, "bad block size '" + value + "' (1 to 8192)");
            options->blockSize = int32_t(integer);
        } else if (name == "--tail") {
            if (!parseNumber(value, 0.0, kMaxTailSeconds, &number))
                return fail(error, "bad tail '" + value + "' (0 to 60 seconds)");
            options->tailSeconds = number;
        } else if (name == "--format") {
            if (value == "float")
                options->format = SampleFormat::Float32;
            else if (value == "int24")
                options->format = SampleFormat::Int24;
            else
                return fail(error, "bad format '" + value + "' (float or int24)");
        } else if (name == "--pad") {
            if (!parseInteger(value, 1, kMaxPadOption, &integer))
                return fail(error, "bad pad '" + value + "' (1 to 18)");
            options->pad = int32_t(integer);
        } else if (name == "--seconds") {
            if (!parseNumber(value, 0.0, kMaxEditSeconds, &number))
                return fail(error, "bad time '" + value + "' (0 to 86400 seconds)");
            options->seconds = number;
        } else {
            return fail(error, "unknown option " + name);
        }
    }

    if (options->command == HostCommand::Render) {
        if (positional.empty())
            return fail(error, "render needs a MIDI file");
        if (positional.size() > 1)
            return fail(error, "render takes one MIDI file, got '" + positional[1] + "' too");
        if (options->outputDir.empty())
            return fail(error, "render needs an output folder (-o DIR)");
        options->midiPath = positional[0];
    } else if (options->command == HostCommand::Snapshot) {
        if (positional.size() != 1)
            return fail(error, "snapshot needs one PNG file to write");
        options->snapshotPath = positional[0];
    } else if (!positional.empty()) {
        return fail(error, "unexpected argument '" + positional[0] + "'");
    }
    return true;
}

} // namespace tamohost
