// The command line, read with CLI11: one subcommand per command, each with
// the options it uses. Values are checked by our own readers, so a bad value
// gets a message that says what was expected.
#include "HostOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace tamohost {

namespace {

// Whole-string integer in [low, high].
bool parseInteger(const std::string& text, long low, long high, long* value) {
    // Empty text needs its own test: strtol converts nothing there and leaves `end` on the
    // terminator, so the check below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno when the number overflows a long but does not clear it on success, so an
    // old error would make a good number look bad.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // `end` stops at the first character that is not part of the number, so "48k" and "48 " are
    // refused. Leading blanks and a sign pass, as strtol skips them: " +7" reads as 7. On any
    // refusal *value keeps what it held.
    if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// Whole-string finite number in [low, high].
bool parseNumber(const std::string& text, double low, double high, double* value) {
    // As in parseInteger, strtod would leave `end` on the terminator of an empty string and the
    // text would count as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". A NaN compares false with both bounds and would slip
    // through the range test, so isfinite() has to refuse it. Exponents are fine: "5e-1" gives
    // 0.5.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(parsed) || parsed < low ||
        parsed > high)
        return false;
    *value = parsed;
    return true;
}

// Splits at the first '=', so "3=0.5" gives index 3 and value 0.5. A second '=' stays in the
// number and makes parseNumber refuse it, and "3=" fails on its empty value. The index is only
// bounded here, not compared with the parameters the module has. *setting is written once both
// halves are good.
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

// A value our reader refused; the message is shown as it stands.
[[noreturn]] void refuse(const std::string& message) {
    // The constructor taking a message and an exit code leaves the text alone, while the one
    // taking a name and a message joins the two. ValidationError is a ParseError, so it leaves
    // app.parse() and parseHostOptions turns it into the error text.
    throw CLI::ValidationError(message, CLI::ExitCodes::ValidationError);
}

// An option with one value that `take` checks and stores; `take` calls
// refuse() on a bad value. Repeated options are taken in order.
CLI::Option* addValueOption(CLI::App* command, const std::string& names, const std::string& type,
                            const std::string& help, std::function<void(const std::string&)> take) {
    // The values arrive as strings, so CLI11 does no conversion and gives no message of its own
    // about their form. expected(1) holds each occurrence to one argument; a vector option would
    // otherwise swallow the words after it, such as the MIDI file. TakeAll permits repeats, which
    // reach `take` in turn: "--rate 44100 --rate 48000" ends at 48000, and a bad earlier value is
    // still refused.
    CLI::Option* option = command->add_option_function<std::vector<std::string>>(
        names,
        [take](const std::vector<std::string>& values) {
            for (const std::string& value : values)
                take(value);
        },
        help);
    return option->type_name(type)->expected(1)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
}

// Separate from addModuleOptions because kits and remove-kit take a module path but no program.
void addModulePathOption(CLI::App* command, HostOptions* options) {
    addValueOption(command, "--module", "PATH", "module file (default: beside tamo-host)",
                   [options](const std::string& value) {
                       // An empty modulePath stands for the default search, so an empty argument,
                       // say from an unset shell variable in quotes, is refused instead of quietly
                       // choosing another module.
                       if (value.empty())
                           refuse("option --module needs a path");
                       options->modulePath = value;
                   });
}

void addModuleOptions(CLI::App* command, HostOptions* options) {
    addModulePathOption(command, options);
    addValueOption(command, "--program", "N", "program (kit) to select before starting",
                   [options](const std::string& value) {
                       long program = 0;
                       // The lower bound of 0 keeps -1, the field's default, for "no program asked
                       // for".
                       if (!parseInteger(value, 0, 100000, &program))
                           refuse("bad program number '" + value + "'");
                       options->program = int32_t(program);
                   });
}

void addSampleRateOption(CLI::App* command, HostOptions* options, const std::string& help) {
    addValueOption(command, "--rate", "HZ", help, [options](const std::string& value) {
        long rate = 0;
        // The range fits a uint32_t, so the cast below loses nothing. The message spells the
        // bounds out and has to follow when the constants change; the same holds for the block
        // size, tail and time messages.
        if (!parseInteger(value, kMinSampleRate, kMaxSampleRate, &rate))
            refuse("bad sample rate '" + value + "' (8000 to 768000)");
        options->sampleRate = uint32_t(rate);
    });
}

void addKitOption(CLI::App* command, HostOptions* options) {
    addValueOption(
        command, "--kit", "NAME",
        "rename the program to NAME before starting, which loads NAME.txt",
        [options](const std::string& value) {
            // The name becomes a file name, so both kinds of slash are refused on every platform
            // and it cannot point into another folder. size() counts bytes, not letters, so a name
            // with multi-byte characters reaches the limit sooner.
            if (value.empty() || value.size() > size_t(kKitNameLength) ||
                value.find_first_of("/\\") != std::string::npos)
                refuse(
                    "bad kit name '" + value + "' (1 to " + std::to_string(kKitNameLength) +
                    " characters, the name of a map beside the module or in the user kit folder)");
            options->kitName = value;
        });
}

void addRenderCommand(CLI::App& app, HostOptions* options) {
    CLI::App* render = app.add_subcommand("render", "render a MIDI file to WAVE files");
    render->footer("Plays a standard MIDI file (format 0 or 1) through the module and writes\n"
                   "DIR/out1.wav .. out6.wav (one mono file per output bus) and DIR/mix.wav\n"
                   "(stereo: bus 1 left, bus 2 right, buses 3..6 added to both sides at half\n"
                   "gain, the level a centred pad has on buses 1/2).\n");
    // Not marked as required: checkArguments reports a missing song in this program's own words.
    // The other commands' positionals work the same way.
    render->add_option("song", options->midiPath, "the MIDI file")->type_name("SONG.mid");
    addValueOption(render, "-o,--output", "DIR", "folder for the WAVE files (created if missing)",
                   [options](const std::string& value) {
                       if (value.empty())
                           refuse("option --output needs a folder");
                       options->outputDir = value;
                   });
    addModuleOptions(render, options);
    addKitOption(render, options);
    addValueOption(render, "--param", "INDEX=VALUE",
                   "set a parameter (0..1) after the program; repeatable",
                   [options](const std::string& value) {
                       // Each setting is appended, so the order of the command line is kept and
                       // repeats of an index are not merged: "--param 3=0.2 --param 3=0.8" leaves
                       // two entries, with 0.8 last.
                       ParameterSetting setting{};
                       if (!parseParameter(value, &setting))
                           refuse("bad parameter setting '" + value +
                                  "' (expected INDEX=VALUE with VALUE from 0 to 1)");
                       options->parameters.push_back(setting);
                   });
    addSampleRateOption(render, options, "sample rate (default 44100)");
    addValueOption(render, "--block", "FRAMES", "block size (default 512, at most 8192)",
                   [options](const std::string& value) {
                       long frames = 0;
                       if (!parseInteger(value, 1, kMaxBlockSize, &frames))
                           refuse("bad block size '" + value + "' (1 to 8192)");
                       options->blockSize = int32_t(frames);
                   });
    addValueOption(render, "--tail", "SECONDS", "extra time after the song's end (default 2)",
                   [options](const std::string& value) {
                       // Can write straight into the options because parseNumber leaves its target
                       // alone when it refuses the text.
                       if (!parseNumber(value, 0.0, kMaxTailSeconds, &options->tailSeconds))
                           refuse("bad tail '" + value + "' (0 to 60 seconds)");
                   });
    addValueOption(render, "--format", "float|int24", "sample format of the files (default float)",
                   [options](const std::string& value) {
                       // The comparison is exact, so "Float" or "INT24" is refused.
                       if (value == "float")
                           options->format = SampleFormat::Float32;
                       else if (value == "int24")
                           options->format = SampleFormat::Int24;
                       else
                           refuse("bad format '" + value + "' (float or int24)");
                   });
    render->add_flag("--stats", options->stats, "print peak and RMS of every bus");
    // progress and mix start as true and these flags clear them, which a plain bool flag, setting
    // its variable to true, would not do.
    render->add_flag_callback(
        "--no-progress", [options]() { options->progress = false; }, "no progress bar");
    render->add_flag_callback(
        "--no-mix", [options]() { options->mix = false; }, "no mix.wav");
}

void addInfoCommand(CLI::App& app, HostOptions* options) {
    CLI::App* info =
        app.add_subcommand("info", "print the module's descriptor, programs and parameters");
    addModuleOptions(info, options);
}

void addEditCommand(CLI::App& app, HostOptions* options) {
    CLI::App* edit = app.add_subcommand("edit", "open the panel in a window");
    edit->footer("Shows the module's editor panel and renders audio in the background (not\n"
                 "played), so pads can be auditioned; the parameter changes and MIDI events\n"
                 "the module sends are printed.\n");
    addModuleOptions(edit, options);
    addKitOption(edit, options);
    addValueOption(edit, "--seconds", "S", "close the panel after S seconds",
                   [options](const std::string& value) {
                       // 0 is accepted and equals the default, so "--seconds 0" sets no time
                       // limit.
                       if (!parseNumber(value, 0.0, kMaxEditSeconds, &options->seconds))
                           refuse("bad time '" + value + "' (0 to 86400 seconds)");
                   });
}

void addSnapshotCommand(CLI::App& app, HostOptions* options) {
    CLI::App* snapshot =
        app.add_subcommand("snapshot", "open the panel and write a picture of it as a PNG file");
    snapshot->add_option("picture", options->snapshotPath, "the PNG file to write")
        ->type_name("OUT.png");
    addModuleOptions(snapshot, options);
    addKitOption(snapshot, options);
    // The reader below runs during the parse, after this function has returned, so it captures
    // this string by value; a reference would dangle.
    const std::string pads = std::to_string(kPadCount);
    addValueOption(snapshot, "--pad", "N", "click pad N (1.." + pads + ") before the picture",
                   [options, pads](const std::string& value) {
                       long pad = 0;
                       // Pads count from 1 here, which leaves 0, the default, to mean that no pad
                       // is clicked.
                       if (!parseInteger(value, 1, kPadCount, &pad))
                           refuse("bad pad '" + value + "' (1 to " + pads + ")");
                       options->pad = int32_t(pad);
                   });
}

#if defined(TAMO_HAVE_IMPORT)
// Built only with TAMO_HAVE_IMPORT. Without it the table below has no such entry either, so
// "import" is answered as an unknown command, although HostCommand::Import still exists.
void addImportCommand(CLI::App& app, HostOptions* options) {
    CLI::App* import = app.add_subcommand("import", "turn a drum kit of another format into a kit");
    import->footer(
        "Reads a Hydrogen or DrumGizmo drumkit (its folder or drumkit.xml), an SFZ file or\n"
        "a SoundFont 2 preset and writes NAME.txt with its samples in Kits/Imported/ in the\n"
        "user kit folder (tamo-host kits names it), with an LV2 preset NAME in ~/.lv2, so a\n"
        "program renamed to NAME (or render --kit NAME) or that preset plays it. Pads\n"
        "follow the General MIDI drum roles; what cannot be imported is listed. The new kit\n"
        "is then played through the module, key by key, to check it.\n");
    import->add_option("source", options->importSource, "the kit to import")->type_name("SOURCE");
    addValueOption(import, "--name", "NAME",
                   "the kit's name, and so its map NAME.txt (default: the source's name)",
                   [options](const std::string& value) {
                       // Empty names, folders and presets are refused because the empty string is
                       // how these fields say that the option was not given.
                       if (value.empty())
                           refuse("option --name needs a kit name");
                       options->importName = value;
                   });
    addValueOption(import, "--into", "FOLDER",
                   "the bundle folder to write into (default: the user kit folder)",
                   [options](const std::string& value) {
                       if (value.empty())
                           refuse("option --into needs a folder");
                       options->importInto = value;
                   });
    addValueOption(import, "--preset", "BANK:PROGRAM",
                   "SoundFont: the preset, by number or name (default: the first of bank 128)",
                   [options](const std::string& value) {
                       // The text is stored as typed; it is not split into bank and program at
                       // this point.
                       if (value.empty())
                           refuse("option --preset needs a preset");
                       options->importPreset = value;
                   });
    import->add_flag("--list", options->importList, "SoundFont: list its presets and stop");
    import->add_flag_callback(
        "--no-progress", [options]() { options->progress = false;
}, "no progress bar");
}
#endif
void addCheckMapCommand(CLI::App& app, HostOptions* options) {
    CLI::App* check = app.add_subcommand("check-map", "explain how the module reads a sample map");
    check->footer("Reads the map with the module's own loader, taking relative sample folders\n"
                  "from the map's folder, and shows the header, every zone field by field,\n"
                  "where and why reading stopped, zones hidden by later ones, General MIDI\n"
                  "drum keys without a sound and whether the module plays the map or falls\n"
                  "back to Drums.smps. Exits with 1 when reading stopped before the map's end.\n");
    check->add_option("map", options->mapPath, "the sample map")->type_name("MAP.txt");
    check->add_flag("--pads", options->mapPads,
                    "print one line \"KEY PAD PARAMETER\" per key and pad that plays it (lowest "
                    "velocity first; PAD from 1, PARAMETER the index of the pad's output), "
                    "instead of the report");
    addSampleRateOption(check, options, "sample rate the samples are converted to (default 44100)");
}

void addKitsCommand(CLI::App& app, HostOptions* options) {
    CLI::App* kits =
        app.add_subcommand("kits", "list the kits the module and the LV2 plug-in play");
    kits->footer("Lists every kit map beside the module and in the user kit folder, with its\n"
                 "place, the size of its map and samples and where it came from, and which\n"
                 "faces (the module, the LV2 plug-in) play it.\n");
    addModulePathOption(kits, options);
}

void addRemoveKitCommand(CLI::App& app, HostOptions* options) {
    CLI::App* remove = app.add_subcommand("remove-kit", "remove a kit that import wrote");
    remove->footer("Removes the map, the samples and the LV2 preset of a kit that tamo-host\n"
                   "import wrote, exactly the files it recorded for the kit; refuses any\n"
                   "other kit.\n");
    remove->add_option("name", options->removeKit, "the kit's name")->type_name("NAME");
    addModulePathOption(remove, options);
}

// Ties a command's word to its enum value and to the function that describes it. `name` must match
// the name `add` gives its subcommand, since get_subcommand(entry.name) throws when there is none.
struct CommandEntry {
    const char* name;
    HostCommand command;
    void (*add)(CLI::App& app, HostOptions* options);
};

// The one list of commands: the lookup of the first argument, the CLI11 setup, the list in error
// messages and the search for an option's users all walk it. Its order is the order shown to the
// user.
const CommandEntry kCommands[] = {
    {"render", HostCommand::Render, addRenderCommand},
    {"info", HostCommand::Info, addInfoCommand},
    {"edit", HostCommand::Edit, addEditCommand},
    {"snapshot", HostCommand::Snapshot, addSnapshotCommand},
#if defined(TAMO_HAVE_IMPORT)
    {"import", HostCommand::Import, addImportCommand},
#endif
    {"check-map", HostCommand::CheckMap, addCheckMapCommand},
    {"kits", HostCommand::Kits, addKitsCommand},
    {"remove-kit", HostCommand::RemoveKit, addRemoveKitCommand},
};

std::string commandList() {
    std::string list;
    for (const CommandEntry& entry : kCommands)
        list += std::string(list.empty() ? "" : ", ") + entry.name;
    return list;
}

// Every command and its options, bound to `options`.
void describeCommands(CLI::App& app, HostOptions* options) {
    app.description("tamo-host: loads the module and drives it the way a sequencer does.");
    app.footer("Every option takes its value as the next argument or after '=' (--rate=48000).\n"
               "'tamo-host COMMAND --help' describes one command.\n");
    // With a maximum of one, a command name after the first counts as a plain word, so "render
    // info" takes info as the MIDI file.
    app.require_subcommand(0, 1);
    // Paths such as /tmp/out.png are values everywhere, also on Windows, where
    // CLI11 would otherwise take "/name" for an option.
    app.allow_windows_style_options(false);
    // Runs after the settings above because a subcommand copies such settings from its parent when
    // it is created; changed later, they would not reach it.
    for (const CommandEntry& entry : kCommands) {
        entry.add(app, options);
        // Words that fit nowhere are collected instead of ending the parse, so parseHostOptions
        // can fetch them with remaining() and explain them through extraArgumentMessage.
        app.get_subcommand(entry.name)->allow_extras();
    }
}

// A word CLI11 could not place: an option of another command, an unknown
// option, or one positional too many.
std::string extraArgumentMessage(CLI::App& app, const CLI::App& command, const std::string& word) {
    // A lone "-" counts as a plain argument, not as an option.
    if (word.size() < 2 || word[0] != '-') {
        if (&command == app.get_subcommand("render"))
            return "render takes one MIDI file, got '" + word + "' too";
        return "unexpected argument '" + word + "'";
    }
    // Drops an attached value: "--tail=3" is looked up as "--tail". Given to info, it yields
    // "option --tail is not used by info (only by render)".
    const std::string name = word.substr(0, word.find('='));
    std::string users;
    for (const CommandEntry& entry : kCommands) {
        const CLI::App* other = app.get_subcommand(entry.name);
        if (other != &command && other->get_option_no_throw(name) != nullptr)
            users += std::string(users.empty() ? "" : ", ") + entry.name;
    }
    if (users.empty())
        return "unknown option " + name;
    return "option " + name + " is not used by " + command.get_name() + " (only by " + users + ")";
}

// What a command needs beyond what CLI11 checks.
bool checkArguments(const HostOptions& options, std::string* error) {
    // One message at most is given, so a render without song and folder hears about the song
    // first.
    if (options.command == HostCommand::Render) {
        if (options.midiPath.empty())
            *error = "render needs a MIDI file";
        else if (options.outputDir.empty())
            *error = "render needs an output folder (-o DIR)";
    } else if (options.command == HostCommand::Snapshot && options.snapshotPath.empty()) {
        *error = "snapshot needs one PNG file to write";
    } else if (options.command == HostCommand::Import && options.importSource.empty()) {
        *error = "import needs a kit to import (a drumkit folder, an .sfz or an .sf2 file)";
    } else if (options.command == HostCommand::RemoveKit && options.removeKit.empty()) {
        *error = "remove-kit needs the name of a kit";
    } else if (options.command == HostCommand::CheckMap && options.mapPath.empty()) {
        *error = "check-map needs a sample map";
    }
    // Success is read from the message itself, so *error must be empty on entry; parseHostOptions
    // clears it at its start.
    return error->empty();
}

// CLI11's own messages, with the missing value said plainly.
std::string parseErrorMessage(const CLI::ParseError& failure) {
    std::string message = failure.what();
    // CLI11 starts this message with the option's name and a colon; the part before the colon is
    // kept, giving "option --rate needs a value".
    if (failure.get_name() == "ArgumentMismatch") {
        const std::string name = message.substr(0, message.find(':'));
        return "option " + name + " needs a value";
    }
    return message;
}

} // namespace tamohost

std::string hostUsage() {
    // describeCommands needs an object to bind to, but nothing is parsed here, so it is never
    // filled.
    HostOptions unused;
    CLI::App app("", "tamo-host");
    describeCommands(app, &unused);
    return app.help("", CLI::AppFormatMode::All);
}

bool parseHostOptions(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error) {
    *options = HostOptions();
    error->clear();
    if (args.empty()) {
        *error = "no command given (" + commandList() + ")";
        return false;
    }
    const std::string& first = args[0];
    // Looks at the first word only; "render --help" goes on to CLI11. `command` is already Help
    // from the reset above.
    if (first == "help" || first == "-h" || first == "--help") {
        options->helpText = hostUsage();
        return true;
    }
    // The command must come first: in "--rate=48000 render" the option is reported as an unknown
    // command.
    const auto entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandEntry& e) { return first == e.name; });
    if (entry == std::end(kCommands)) {
        *error = "unknown command '" + first + "' (" + commandList() + ")";
        return false;
    }

    CLI::App app("", "tamo-host");
    describeCommands(app, options);
    CLI::App* command = app.get_subcommand(entry->name);
    // CLI11 takes the arguments last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // CallForHelp is itself a ParseError, so its handler has to stand before the general one or
    // help would be reported as a failure.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Values may have been stored before the help request was noticed, hence the reset, which
        // also puts `command` back to Help. The argument puts the program's name before the
        // command's in the usage line.
        const std::string help = command->help("tamo-host");
        *options = HostOptions();
        options->helpText = help;
        return true;
    } catch (const CLI::ParseError& failure) {
        *error = parseErrorMessage(failure);
        // The options may be partly filled by now, so a caller must go by the result and not read
        // them.
        return false;
    }
    const std::vector<std::string> extras = command->remaining();
    if (!extras.empty()) {
        *error = extraArgumentMessage(app, *command, extras.front());
        return false;
    }
    // Set before the last check, which chooses its test by this field.
    options->command = entry->command;
    return checkArguments(*options, error);
}

} // namespace tamohost
