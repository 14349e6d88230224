// Writes the LV2 bundle's Turtle from the engine itself: manifest.ttl,
// tamo.ttl (the plug-in: ports with the parameters' names and defaults, the
// Kit port's programs), tamo_ui.ttl (the panel) and presets.ttl (the 20
// programs as presets). One source for the data,
// so the Turtle cannot drift from what the plug-in answers.
//
// usage: tamo-lv2-turtle BUNDLE_FOLDER DSP_BINARY UI_BINARY
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include <vector>

#include "Lv2Presets.h"
#include "instrument/DrumInstrument.h"
#include "lv2/Lv2Protocol.h"

namespace {

using namespace tamo_lv2;

// Shared by tamo.ttl and tamo_ui.ttl. A prefix used in either text must be declared here or put in
// front, as pluginTurtle does for rdf; the manifest and the presets bring their own lists.
const char kPrefixes[] = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                         "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                         "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                         "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                         "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                         "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                         "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                         "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                         "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The six choices of a pad's output parameter (value k/5 plays on output
// index k; indices 0 and 1 are stereo pairs).
const char* const kOutputChoices[6] = {"Outputs 1+2", "Outputs 2+3", "Output 3",
                                       "Output 4",    "Output 5",    "Output 6"};
const char* const kPadParameterWords[4] = {"volume", "tune", "pan", "output"};
// In the order of the parameter blocks, since parameterName uses the block number as the index.
const char* const kPadParameterNames[4] = {"Volume", "Tune", "Pan", "Output"};

// The callers add no quotation marks, so the string returned has to be a complete Turtle literal.
std::string quoted(const std::string& text) {
    return kitlibrary::turtleString(text);
}

// Turtle reads a bare "1" as an integer, so whole values get a fraction: 1 becomes "1.0", while
// "0.2" and "1e-05" stay as they are. Six significant digits also hide float noise, so 3/5 is
// written as 0.6. The value must be finite.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    std::string s(text);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// The plug-in's ports and the panel's notifications both take their symbols from here. The panel
// refers to ports by symbol, so the two texts must not differ.
std::string parameterSymbol(int32_t index) {
    return kitlibrary::parameterPortSymbol(index);
}

// The programs as the Kit port and the presets name them: each kit's name,
// with the program's number where an earlier program has the same name.
std::vector<std::string> programLabels(DrumInstrument& instrument) {
    // Indexed by program number, which is how the Kit port's scale points and the presets look
    // labels up.
    std::vector<std::string> labels;
    std::set<std::string> seen;
    for (int32_t program = 0; program < kProgramCount; ++program) {
        char kit[kKitNameSize];
        instrument.getProgramNameAt(0, program, kit);
        std::string label = kit;
        // The set holds bare names, entered before a number is added. With "Rock" as programs 0
        // and 3, the first stays "Rock" and the second becomes "Rock (4)", counted from one.
        if (!seen.insert(label).second)
            label += " (" + std::to_string(program + 1) + ")";
        labels.push_back(label);
    }
    return labels;
}

// The port's name written out in full, as hosts list it ("Pad 1 Volume");
// the module's own parameter names are cut to eight characters.
std::string parameterName(int32_t index) {
    if (index == kParamVolume)
        return "Volume";
    if (index == kParamVelocity)
        return "Velocity";
    // Pad parameters lie in blocks of kPadCount, one block for each word of kPadParameterNames.
    // Index kParamPadVolume + kPadCount + 2 gives block 1 and pad 2, hence "Pad 3 Tune". An index
    // outside the four blocks would read past the names.
    const int32_t block = (index - kParamPadVolume) / kPadCount;
    const int32_t pad = (index - kParamPadVolume) % kPadCount;
    return "Pad " + std::to_string(pad + 1) + " " + kPadParameterNames[block];
}

// The plug-in's URI as a Turtle term. The plug-in, the panel and the manifest must name the same
// subject for a host to join their statements.
std::string plugin() {
    return std::string("<") + kPluginUri + ">";
}

// Builds tamo.ttl: first the things the plug-in refers to (sample map parameter, output group,
// project), then the plug-in with its ports as one long statement. Separators are written before
// an item rather than after it, so nothing dangles when a loop ends; the closing full stop comes
// after the last parameter port. Names, version and defaults are asked from the instrument, so its
// state at the call is what gets written.
std::string pluginTurtle(DrumInstrument& instrument) {
    std::ostringstream t;
    t << kPrefixes;
    // The patch:writable line below points to this parameter by the same URI. Its range tells a
    // host that the value is a file path.
    t << "<" << kSampleMap << ">\n    a lv2:Parameter ;\n    rdfs:label \"Sample map\" ;\n"
      << "    rdfs:comment \"A sample map file; loading it replaces the kit's sounds.\" ;\n"
      << "    rdfs:range atom:Path .\n\n";
    // Joins the first two audio ports into a stereo pair. The URI is repeated in pg:mainOutput and
    // in the ports' pg:group, and all must match.
    t << "<" << TAMO_LV2_PREFIX "out12>\n    a pg:StereoGroup, pg:OutputGroup ;\n"
      << "    lv2:symbol \"out12\" ;\n    rdfs:label \"Outputs 1 and 2\" .\n\n";

    char text[kMapNameLength];
    // The buffer serves twice, so the product name is copied out before the vendor name overwrites
    // it.
    instrument.getProductName(text);
    const std::string product = text;
    instrument.getVendorName(text);
    const std::string vendor = text;
    t << "<" << TAMO_LV2_PREFIX "project>\n    a doap:Project ;\n"
      << "    doap:name " << quoted(product) << " ;\n"
      << "    doap:maintainer [ foaf:name " << quoted(vendor) << " ] .\n\n";
    // An LV2 host must supply the required features to run the plug-in, here URI mapping and a
    // worker to schedule work on; it may leave out the optional ones.
    t << plugin() << "\n    a lv2:Plugin, lv2:InstrumentPlugin ;\n"
      << "    doap:name " << quoted(product) << " ;\n"
      << "    lv2:project <" << TAMO_LV2_PREFIX "project> ;\n"
      << "    lv2:minorVersion 0 ;\n    lv2:microVersion " << instrument.getVendorVersion()
      << " ;\n"
      << "    lv2:requiredFeature urid:map, work:schedule ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable, opts:options, state:mapPath, "
         "state:freePath ;\n"
      << "    lv2:extensionData state:interface, work:interface ;\n"
      << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
      << "    patch:writable <" << kSampleMap << "> ;\n"
      << "    pg:mainOutput <" << TAMO_LV2_PREFIX "out12> ;\n"
      << "    ui:ui <" << kUiUri << "> ;\n"
      << "    lv2:port [\n";

    // Takes MIDI and patch messages alike, the latter being how a host sets the writable sample
    // map. The text ends by opening the next port's bracket, which the notify port continues.
    t << "        a lv2:InputPort, atom:AtomPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports midi:MidiEvent, patch:Message ;\n"
      << "        lv2:designation lv2:control ;\n"
      << "        lv2:index " << kControlInPort << " ;\n"
      << "        lv2:symbol \"control\" ;\n        lv2:name \"Control\"\n    ] , [\n";
    // Messages to the host and the panel leave here. The minimum size asks the host for a buffer
    // of at least 16384 bytes.
    t << "        a lv2:OutputPort, atom:AtomPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports midi:MidiEvent, patch:Message ;\n"
      << "        lv2:designation lv2:control ;\n"
      << "        rsz:minimumSize 16384 ;\n"
      << "        lv2:index " << kNotifyOutPort << " ;\n"
      << "        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\"\n    ]";

    for (uint32_t bus = 0; bus < kAudioPortCount; ++bus) {
        // Zeroed first, so that a field the call does not fill holds no garbage.
        OutputInfo info{};
        instrument.getOutputInfo(static_cast<int32_t>(bus), &info);
        t << " , [\n        a lv2:OutputPort, lv2:AudioPort ;\n"
          << "        lv2:index " << kFirstAudioPort + bus << " ;\n"
          << "        lv2:symbol \"out" << bus + 1 << "\" ;\n"
          << "        lv2:name " << quoted(info.label);
        // Only buses 0 and 1 belong to the group, as its left and right. The other ports end after
        // their name, which is why the separator is written inside this branch.
        if (bus < 2)
            t << " ;\n        pg:group <" << TAMO_LV2_PREFIX "out12> ;\n"
              << "        lv2:designation " << (bus == 0 ? "pg:left" : "pg:right");
        t << "\n    ]";
    }

    // The programs count from 0, so the maximum is one less than their number. Integer and
    // enumeration together let a host show a list of names in place of a slider.
    t << " , [\n        a lv2:InputPort, lv2:ControlPort ;\n"
      << "        lv2:index " << kKitPort << " ;\n"
      << "        lv2:symbol \"kit\" ;\n        lv2:name \"Kit\" ;\n"
      << "        lv2:portProperty lv2:integer, lv2:enumeration ;\n"
      << "        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum "
      << kProgramCount - 1;
    const std::vector<std::string> labels = programLabels(instrument);
    // The value is the program number itself; only the label may carry a number counted from one.
    for (int32_t program = 0; program < kProgramCount; ++program)
        t << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(labels[size_t(program)])
          << " ; rdf:value " << program << " ]";
    t << "\n    ]";

    // Port indices follow parameter indices at a fixed distance. LV2 wants port indices to run
    // from 0 without gaps, so a new parameter moves any port placed after this block.
    for (int32_t index = 0; index < kKitParameterCount; ++index) {
        t << " , [\n        a lv2:InputPort, lv2:ControlPort ;\n"
          << "        lv2:index " << kFirstParameterPort + static_cast<uint32_t>(index) << " ;\n"
          << "        lv2:symbol " << quoted(parameterSymbol(index)) << " ;\n"
          << "        lv2:name " << quoted(parameterName(index)) << " ;\n"
          << "        lv2:default " << number(instrument.kitValue(index)) << " ;\n"
          << "        lv2:minimum " << number(kParameterPortMinimum) << " ;\n"
          << "        lv2:maximum " << number(kParameterPortMaximum);
        // Holds because the output block is the last one: a parameter added behind it would be
        // given the output choices as well.
        if (index >= kParamPadOutput) {
            // Not lv2:integer as on the Kit port, since the values are fractions: choice 1 is 0.2
            // and choice 5 is 1.0.
            t << " ;\n        lv2:portProperty lv2:enumeration";
            for (int choice = 0; choice < 6; ++choice)
                t << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(kOutputChoices[choice])
                  << " ; rdf:value " << number(static_cast<float>(choice) / 5.0f) << " ]";
        }
        t << "\n    ]";
    }
    t << " .\n";
    // The scale points use rdf:value, and kPrefixes has no rdf. Turtle needs a prefix declared
    // before its use, so the line goes in front.
    return "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n" + t.str();
}

// The panel: an X11 UI in its own binary, driven by the host's idle calls. It
// hears every control port and the notify port's messages.
std::string uiTurtle() {
    std::ostringstream t;
    t << kPrefixes;
    // The notify port is passed on as atom events, the control ports as plain floats. A host tells
    // the panel of changes on the ports listed here, so one left out would need another way to
    // reach it.
    t << "<" << kUiUri << ">\n    a ui:X11UI ;\n"
      << "    lv2:requiredFeature urid:map, ui:idleInterface, ui:parent ;\n"
      << "    lv2:optionalFeature ui:resize, ui:noUserResize ;\n"
      << "    lv2:extensionData ui:idleInterface ;\n"
      << "    ui:portNotification [\n        ui:plugin " << plugin() << " ;\n"
      << "        lv2:symbol \"notify\" ;\n        ui:protocol atom:eventTransfer ;\n"
      << "        ui:notifyType atom:Object\n    ] , [\n        ui:plugin " << plugin()
      << " ;\n        lv2:symbol \"kit\" ;\n        ui:protocol ui:floatProtocol\n    ]";
    // Covers the same index range as the port loop in pluginTurtle, so no symbol names a port that
    // is not there.
    for (int32_t index = 0; index < kKitParameterCount; ++index)
        t << " , [\n        ui:plugin " << plugin() << " ;\n        lv2:symbol "
          << quoted(parameterSymbol(index)) << " ;\n        ui:protocol ui:floatProtocol\n    ]";
    t << " .\n";
    return t.str();
}

// The 20 programs as presets, each with its kit's name: the Kit port, the
// parameters' defaults and the programs' names as they start, so that one
// chosen after an imported kit's preset plays the bundled kit again.
kitlibrary::PresetSettings programPreset(DrumInstrument& instrument, int32_t program,
                                         const std::string& label) {
    kitlibrary::PresetSettings settings;
    settings.label = label;
    settings.program = program;
    // Each preset stores the names of all programs, not just its own, at the position of their
    // number. These are the bare kit names; only the preset's label may have a number added.
    for (int32_t i = 0; i < kProgramCount; ++i) {
        char kit[kKitNameSize];
        instrument.getProgramNameAt(0, i, kit);
        settings.programNames.push_back(kit);
    }
    // Read from the same untouched instrument for each preset, so the presets differ only in label
    // and program.
    for (int32_t index = 0; index < kKitParameterCount; ++index)
        settings.parameters.push_back(instrument.kitValue(index));
    return settings;
}

// Called once by main, which gives the one list to both the manifest and presets.ttl.
std::vector<kitlibrary::PresetSettings> programPresets(DrumInstrument& instrument) {
    std::vector<kitlibrary::PresetSettings> presets;
    const std::vector<std::string> labels = programLabels(instrument);
    for (int32_t program = 0; program < kProgramCount; ++program)
        presets.push_back(programPreset(instrument, program, labels[size_t(program)]));
    return presets;
}

std::string presetsTurtle(const std::vector<kitlibrary::PresetSettings>& presets) {
    // The state keys the presets restore, described for the validators.
    std::string t = kitlibrary::presetPrefixes();
    // These two descriptions use the rdf, rdfs and atom prefixes, which presetPrefixes has to
    // declare.
    t += std::string("<") + kStateProgram +
         ">\n    a rdf:Property ;\n    rdfs:label \"Program\" ;\n"
         "    rdfs:comment \"The program (kit) chosen.\" ;\n    rdfs:range atom:Int .\n\n";
    t += std::string("<") + kStateProgramNames +
         ">\n    a rdf:Property ;\n    rdfs:label \"Program names\" ;\n"
         "    rdfs:comment \"The names of the programs, each the name of its kit's map.\" ;\n"
         "    rdfs:range atom:Tuple .\n\n";
    // The subject comes from programPresetUri, as in manifestTurtle. With a different URI the
    // manifest would announce a preset that presets.ttl does not describe.
    for (const kitlibrary::PresetSettings& preset : presets)
        t += kitlibrary::presetTurtle("<" + kitlibrary::programPresetUri(preset.program) + ">",
                                      preset) +
             "\n";
    return t;
}

std::string manifestTurtle(const std::string& dspBinary, const std::string& uiBinary,
                           const std::vector<kitlibrary::PresetSettings>& presets) {
    std::ostringstream t;
    // A list of its own, as pset is missing from kPrefixes and the manifest needs few of the
    // others. The binary names are written between angle brackets as given, relative to the
    // bundle, so they must be valid in a URI: a space, for one, is not.
    t << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
      << plugin() << "\n    a lv2:Plugin ;\n    lv2:binary <" << dspBinary << "> ;\n"
      << "    rdfs:seeAlso <tamo.ttl> .\n\n"
      << "<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << uiBinary << "> ;\n"
      << "    rdfs:seeAlso <tamo_ui.ttl> .\n";
    // Hosts discover a bundle through its manifest, so each preset needs an entry here that points
    // to presets.ttl for the rest.
    for (const kitlibrary::PresetSettings& preset : presets)
        t << "\n"
          << kitlibrary::presetManifestEntry("<" + kitlibrary::programPresetUri(preset.program) +
                                                 ">",
                                             preset.label, "presets.ttl");
    return t.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as written on any platform. An existing file is replaced,
    // but a missing folder is not created.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closed before the test, because buffered text may reach the disk only now and a full disk
    // would show no earlier. A failed open is caught by the same test, as the stream stays in its
    // failed state.
    out.close();
    if (!out) {
        std::cerr << "tamo-lv2-turtle: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 stands for wrong usage, 1 for a failure while running.
    if (argc != 4) {
        std::cerr << "usage: tamo-lv2-turtle BUNDLE_FOLDER DSP_BINARY UI_BINARY\n";
        return 2;
    }
    DrumInstrument instrument(nullptr);
    // Checked before the instrument is asked for names or values.
    if (!instrument.isComplete()) {
        std::cerr << "tamo-lv2-turtle: out of memory\n";
        return 1;
    }
    const std::string folder = argv[1];
    // Made from the instrument as constructed; nothing here changes a program or parameter first,
    // so its starting values become the defaults.
    const std::vector<kitlibrary::PresetSettings> presets = programPresets(instrument);
    // The chain stops at the first file that fails, and files written before it remain. The names
    // must match those the manifest refers to.
    const bool written =
        writeFile(folder + "/manifest.ttl", manifestTurtle(argv[2], argv[3], presets)) &&
        writeFile(folder + "/presets.ttl", presetsTurtle(presets)) &&
        writeFile(folder + "/tamo.ttl", pluginTurtle(instrument)) &&
        writeFile(folder + "/tamo_ui.ttl", uiTurtle());
    return written ? 0 : 1;
}
