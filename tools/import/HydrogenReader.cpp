// Hydrogen drumkits. drumkit.xml lists instruments; each has a volume, a
// gain, a pan (one value -1..1 since 1.0, a pan_L/pan_R pair before), a mute
// group, a MIDI note, a sample selection and velocity layers: <layer>
// elements directly under the instrument in older kits, under
// <instrumentComponent> since 0.9.7, with the component's gain and the kit
// component's volume. A layer plays for note velocities from its min to its
// max (0..1). Sample files are relative to the kit's folder.
//
// A note's level in Hydrogen is its velocity times the layer gain,
// instrument gain, component gain, kit component volume and instrument
// volume, with the pan law below: the zones carry all but the velocity.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "KitReaders.h"
#include "SourceFiles.h"
#include "SourceNumbers.h"

namespace kitimport {

namespace {

// The note Hydrogen gives instrument i of a kit that names none.
constexpr int kDefaultFirstNote = 36;
constexpr int kMaxVelocity = 127;

// Where the numbers of one instrument come from, for messages.
struct Place {
    std::string file;
    std::string instrument;
    std::string at(const char* element) const {
        return file + ": instrument \"" + printable(instrument) + "\" <" + element + ">";
    }
};

std::string textOf(const pugi::xml_node& node, const char* name) {
    return node.child(name).text().as_string();
}

double level(const pugi::xml_node& node, const char* name, const Place& place,
             std::vector<std::string>* notes) {
    return checkedLevel(textOf(node, name), 1.0, place.at(name), "value", notes);
}

double signedNumber(const pugi::xml_node& node, const char* name, double fallback,
                    const Place& place, std::vector<std::string>* notes) {
    return checkedNumber(textOf(node, name), fallback, place.at(name), "value", notes);
}

// The pan of a pan_L/pan_R pair (each 0..1, equal in the middle), as
// Hydrogen reads old kits.
double panOfPair(double left, double right) {
    if (left < 0.0 || right < 0.0 || (left == 0.0 && right == 0.0))
        return 0.0;
    return left >= right ? right / left - 1.0 : 1.0 - left / right;
}

void noteSetting(const pugi::xml_node& instrument, const char* name, double neutral,
                 const std::string& who, const char* what, std::vector<std::string>* dropped) {
    double value = 0.0;
    const std::string text = textOf(instrument, name);
    if (parseNumber(text, &value) && std::fabs(value - neutral) > 1e-6)
        dropped->push_back(who + ": " + what + " " + printable(text) + " not imported");
}

// One <layer> as Hydrogen holds it: its velocities in floats, as compared.
struct SourceLayer {
    Layer layer;
    float low = 0.0f;
    float high = 1.0f;
};

// The layers a note of MIDI velocity `velocity` may play, as Hydrogen picks
// them: every layer whose range holds velocity/127 (the first of them for
// selection by velocity), else the layer whose range starts nearest.
std::vector<size_t> layersFor(const std::vector<SourceLayer>& layers, int velocity,
                              bool onlyFirst) {
    const float v = static_cast<float>(velocity) / 127.0f;
    std::vector<size_t> found;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (v >= layers[i].low && v <= layers[i].high) {
            found.push_back(i);
            if (onlyFirst)
                break;
        }
    }
    if (!found.empty())
        return found;
    float nearest = 1.0f;
    for (size_t i = 0; i < layers.size(); ++i) {
        const float distance = std::fabs(layers[i].low - v);
        if (distance < nearest) {
            nearest = distance;
            found.assign(1, i);
        }
    }
    return found;
}

// The instrument's layers as velocity ranges of 1..127: runs of velocities
// that pick the same layers become one layer, several picked layers its
// alternatives.
void pickLayers(const std::vector<SourceLayer>& layers, bool byVelocity, AlternativeMode mode,
                Instrument* instrument) {
    std::vector<size_t> previous;
    for (int velocity = 1; velocity <= kMaxVelocity; ++velocity) {
        const std::vector<size_t> picked = layersFor(layers, velocity, byVelocity);
        if (picked.empty())
            continue;
        if (picked == previous && !instrument->layers.empty()) {
            instrument->layers.back().velocityHigh = velocity;
            continue;
        }
        previous = picked;
        Layer layer = layers[picked.front()].layer;
        layer.velocityLow = layer.velocityHigh = velocity;
        layer.mode = mode;
        for (size_t k = 1; k < picked.size(); ++k)
            layer.alternatives.push_back(layers[picked[k]].layer);
        instrument->layers.push_back(std::move(layer));
    }
}

// The first component with layers and the gain above them, or the layers
// directly under the instrument.
struct LayerSource {
    pugi::xml_node parent;
    double gain = 1.0;
};

LayerSource layerSource(const pugi::xml_node& node,
                        const std::vector<std::pair<std::string, double>>& componentVolumes,
                        const Place& place, const std::string& who, Kit* kit) {
    LayerSource source{node, 1.0};
    int count = 0;
    for (pugi::xml_node component : node.children("instrumentComponent")) {
        if (!component.child("layer"))
            continue;
        const std::string id = textOf(component, "component_id");
        if (count++ != 0) {
            kit->dropped.push_back(who + ": component " + printable(id) +
                                   " not imported (the first component plays)");
            continue;
        }
        source.parent = component;
        double volume = 1.0;
        for (const auto& [componentId, componentVolume] : componentVolumes)
            if (componentId == (id.empty() ? "0" : id))
                volume = componentVolume;
        source.gain = level(component, "gain", place, &kit->dropped) * volume;
    }
    return source;
}

// Reads one <instrument>; false when it is left out (with the reason in
// kit->dropped).
bool readInstrument(const pugi::xml_node& node, int index, const std::string& folder,
                    const std::string& xmlPath,
                    const std::vector<std::pair<std::string, double>>& componentVolumes, Kit* kit,
                    Instrument* instrument) {
    instrument->name = textOf(node, "name");
    if (instrument->name.empty())
        instrument->name = "Instrument " + std::to_string(index + 1);
    const std::string& who = instrument->name;
    const Place place{xmlPath, who};
    std::vector<std::string>* notes = &kit->dropped;

    const pugi::xml_node note = node.child("midiOutNote");
    instrument->keyIsGm = static_cast<bool>(note);
    instrument->rootKey = kDefaultFirstNote + index;
    if (note && !parseInteger(note.text().as_string(), 0, kMaxVelocity, &instrument->rootKey)) {
        notes->push_back(place.at("midiOutNote") + ": \"" + printable(note.text().as_string()) +
                         "\" is not a MIDI note; the import goes on with the note of its place");
        instrument->keyIsGm = false;
        instrument->rootKey = kDefaultFirstNote + index;
    }
    instrument->keyLow = instrument->keyHigh = instrument->rootKey;
    if (!parseInteger(textOf(node, "muteGroup"), -1, 1 << 20, &instrument->chokeGroup))
        instrument->chokeGroup = -1;
    int hihat = -1;
    instrument->hihat = parseInteger(textOf(node, "isHihat"), -1, 1 << 20, &hihat) && hihat >= 0;

    if (textOf(node, "isMuted") == "true") {
        kit->dropped.push_back(who + ": muted in the kit; left out");
        return false;
    }
    const double instrumentGain =
        level(node, "volume", place, notes) * level(node, "gain", place, notes);
    double pan = 0.0;
    if (node.child("pan")) {
        pan = std::clamp(signedNumber(node, "pan", 0.0, place, notes), -1.0, 1.0);
    } else if (node.child("pan_L") || node.child("pan_R")) {
        pan = panOfPair(level(node, "pan_L", place, notes), level(node, "pan_R", place, notes));
    }
    noteSetting(node, "pitchOffset", 0.0, who, "pitch offset", notes);
    noteSetting(node, "randomPitchFactor", 0.0, who, "random pitch", notes);
    noteSetting(node, "Attack", 0.0, who, "attack", notes);
    noteSetting(node, "Decay", 0.0, who, "decay", notes);
    noteSetting(node, "Sustain", 1.0, who, "sustain", notes);
    if (textOf(node, "filterActive") == "true")
        notes->push_back(who + ": filter not imported");
    if (textOf(node, "applyVelocity") == "false")
        notes->push_back(who + ": plays every velocity at one level in Hydrogen; here the "
                               "Velocity setting decides");

    const std::string algorithm = textOf(node, "sampleSelectionAlgo");
    const bool byVelocity = algorithm != "ROUND_ROBIN" && algorithm != "RANDOM";
    const AlternativeMode mode =
        algorithm == "RANDOM" ? AlternativeMode::Random : AlternativeMode::RoundRobin;

    const LayerSource source = layerSource(node, componentVolumes, place, who, kit);
    std::vector<SourceLayer> layers;
    auto addLayer = [&](const std::string& fileName, double gain, float low, float high) {
        if (fileName.empty()) {
            notes->push_back(who + ": a layer without a sample file");
            return;
        }
        SourceLayer layer;
        layer.layer.sample.path = findSourceFile(folder, fileName);
        layer.layer.sample.name = fileName;
        if (layer.layer.sample.path.empty()) {
            notes->push_back(who + ": sample " + printable(fileName) + " is missing from " +
                             folder + "; its layer is left out");
            return;
        }
        layer.layer.gain = instrumentGain * gain;
        layer.layer.pan = pan;
        layer.layer.panLaw = PanLaw::Ratio;
        layer.low = low;
        layer.high = high;
        layers.push_back(std::move(layer));
    };
    for (pugi::xml_node layerNode : source.parent.children("layer")) {
        const std::string fileName = textOf(layerNode, "filename");
        const Place layerPlace{xmlPath, who + "\" layer \"" + fileName};
        // Velocities outside 0..1 are held there; only a number is read.
        const double low =
            std::clamp(signedNumber(layerNode, "min", 0.0, layerPlace, notes), 0.0, 1.0);
        const double high =
            std::clamp(signedNumber(layerNode, "max", 1.0, layerPlace, notes), 0.0, 1.0);
        const double gain = source.gain * level(layerNode, "gain", layerPlace, notes);
        if (std::fabs(signedNumber(layerNode, "pitch", 0.0, layerPlace, notes)) > 1e-6)
            notes->push_back(who + ": pitch " + printable(textOf(layerNode, "pitch")) +
                             " of layer " + printable(fileName) + " not imported");
        addLayer(fileName, gain, static_cast<float>(low), static_cast<float>(high));
    }
    // Kits before layers named one file for the instrument.
    const std::string single = textOf(node, "filename");
    if (!source.parent.child("layer") && !single.empty())
        addLayer(single, 1.0, 0.0f, 1.0f);
    if (layers.empty()) {
        if (source.parent.child("layer") || !single.empty())
            notes->push_back(who + ": no sample of it is there; the instrument is left out");
        return false;
    }
    if (instrumentGain <= 0.0) {
        notes->push_back(who + ": silent (volume or gain 0); left out");
        return false;
    }
    pickLayers(layers, byVelocity, mode, instrument);
    return true;
}

} // namespace

bool readHydrogenKit(const std::string& xmlPath, Kit* kit, std::string* error) {
    const std::string folder = folderOf(xmlPath);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(xmlPath.c_str());
    if (!parsed) {
        *error =
            xmlPath + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    const pugi::xml_node root = document.child("drumkit_info");
    if (!root) {
        *error = xmlPath + " is not a Hydrogen drumkit (no <drumkit_info>)";
        return false;
    }
    kit->name = root.child("name").text().as_string();
    if (kit->name.empty())
        kit->name = fileStem(folder);
    kit->recommendedVelocity = 1.0f;
    kit->playingAdvice = "Velocity 1 plays the kit's dynamics as Hydrogen does (a note's level "
                         "follows its velocity linearly)";

    // Volumes of the kit's components, by id.
    std::vector<std::pair<std::string, double>> componentVolumes;
    for (pugi::xml_node c : root.child("componentList").children("drumkitComponent")) {
        const std::string id = textOf(c, "id");
        componentVolumes.emplace_back(
            id, checkedLevel(textOf(c, "volume"), 1.0,
                             xmlPath + ": component " + printable(id) + " <volume>", "value",
                             &kit->dropped));
    }

    const pugi::xml_node list = root.child("instrumentList");
    if (!list.child("instrument")) {
        *error = xmlPath + " lists no instrument";
        return false;
    }
    int index = 0;
    for (pugi::xml_node node : list.children("instrument")) {
        Instrument instrument;
        if (readInstrument(node, index, folder, xmlPath, componentVolumes, kit, &instrument))
            kit->instruments.push_back(std::move(instrument));
        ++index;
    }

    // Kits that give every instrument the same note (60 in some versions'
    // files) say nothing with their notes: the default notes play them and
    // the names place them.
    std::vector<int> notes;
    for (const Instrument& instrument : kit->instruments)
        if (instrument.keyIsGm)
            notes.push_back(instrument.rootKey);
    std::sort(notes.begin(), notes.end());
    const auto repeated = std::adjacent_find(notes.begin(), notes.end());
    if (repeated != notes.end()) {
        kit->dropped.push_back("MIDI note " + std::to_string(*repeated) +
                               " is given to several instruments: the kit plays on the notes "
                               "36 up in its order, and the names choose the pads");
        for (size_t i = 0; i < kit->instruments.size(); ++i) {
            Instrument& instrument = kit->instruments[i];
            instrument.rootKey = instrument.keyLow = instrument.keyHigh =
                kDefaultFirstNote + static_cast<int>(i);
            instrument.keyIsGm = false;
        }
    }
    if (kit->instruments.empty()) {
        *error = xmlPath + ": no instrument of the kit can be played";
        return false;
    }
    return true;
}

} // namespace kitimport
