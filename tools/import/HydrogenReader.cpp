// Hydrogen drumkits. drumkit.xml lists instruments; each has a volume, a
// gain, a pan (one value -1..1 since 1.0, a pan_L/pan_R pair before), a mute
// group, a MIDI note and velocity layers: <layer> elements directly under the
// instrument in older kits, under <instrumentComponent> since 0.9.7, with the
// component's gain and the kit component's volume. A layer plays for note
// velocities from its min to its max (0..1). Sample files are relative to
// the kit's folder.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "KitReaders.h"
#include "SourceFiles.h"

namespace kitimport {

namespace {

// The note Hydrogen gives instrument i of a kit that names none.
constexpr int kDefaultFirstNote = 36;

double number(const pugi::xml_node& node, const char* name, double fallback) {
    const pugi::xml_node child = node.child(name);
    return child ? child.text().as_double(fallback) : fallback;
}

// 0..1 velocity to MIDI velocity: the lowest velocity a range starts with.
int velocityFrom(double fraction) {
    return static_cast<int>(std::ceil(fraction * 127.0 - 1e-9));
}
int velocityTo(double fraction) {
    return static_cast<int>(std::floor(fraction * 127.0 + 1e-9));
}

// The pan of a pan_L/pan_R pair (each 0..1, equal in the middle).
double panOfPair(double left, double right) {
    if (left <= 0.0 && right <= 0.0)
        return 0.0;
    return left >= right ? right / left - 1.0 : 1.0 - left / right;
}

void noteSetting(const pugi::xml_node& instrument, const char* name, double neutral,
                 const std::string& who, const char* what, std::vector<std::string>* dropped) {
    const pugi::xml_node child = instrument.child(name);
    if (child && std::fabs(child.text().as_double(neutral) - neutral) > 1e-6)
        dropped->push_back(who + ": " + what + " " + child.text().as_string() + " not imported");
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

    // Volumes of the kit's components, by id.
    std::vector<std::pair<int, double>> componentVolumes;
    for (pugi::xml_node c : root.child("componentList").children("drumkitComponent"))
        componentVolumes.emplace_back(c.child("id").text().as_int(-1), number(c, "volume", 1.0));
    auto componentVolume = [&](int id) {
        for (const auto& [componentId, volume] : componentVolumes)
            if (componentId == id)
                return volume;
        return 1.0;
    };

    const pugi::xml_node list = root.child("instrumentList");
    if (!list.child("instrument")) {
        *error = xmlPath + " lists no instrument";
        return false;
    }
    int index = 0;
    for (pugi::xml_node node : list.children("instrument")) {
        Instrument instrument;
        instrument.name = node.child("name").text().as_string();
        if (instrument.name.empty())
            instrument.name = "Instrument " + std::to_string(index + 1);
        const std::string& who = instrument.name;
        const pugi::xml_node note = node.child("midiOutNote");
        instrument.keyIsGm = static_cast<bool>(note);
        instrument.rootKey =
            note ? note.text().as_int(kDefaultFirstNote + index) : kDefaultFirstNote + index;
        instrument.keyLow = instrument.keyHigh = instrument.rootKey;
        instrument.chokeGroup = node.child("muteGroup").text().as_int(-1);
        const pugi::xml_node hihat = node.child("isHihat");
        instrument.hihat = hihat && hihat.text().as_int(-1) >= 0;
        const double instrumentGain = number(node, "volume", 1.0) * number(node, "gain", 1.0);
        const double pan = node.child("pan")
                               ? number(node, "pan", 0.0)
                               : panOfPair(number(node, "pan_L", 1.0), number(node, "pan_R", 1.0));
        noteSetting(node, "pitchOffset", 0.0, who, "pitch offset", &kit->dropped);
        noteSetting(node, "randomPitchFactor", 0.0, who, "random pitch", &kit->dropped);
        noteSetting(node, "Attack", 0.0, who, "attack", &kit->dropped);
        noteSetting(node, "Decay", 0.0, who, "decay", &kit->dropped);
        noteSetting(node, "Sustain", 1.0, who, "sustain", &kit->dropped);
        if (std::string(node.child("filterActive").text().as_string()) == "true")
            kit->dropped.push_back(who + ": filter not imported");

        // The layers and the gain above them: the first component that has
        // layers, or the layers directly under the instrument.
        pugi::xml_node layerParent = node;
        double componentGain = 1.0;
        int componentCount = 0;
        for (pugi::xml_node component : node.children("instrumentComponent")) {
            if (!component.child("layer"))
                continue;
            if (componentCount++ == 0) {
                layerParent = component;
                componentGain = number(component, "gain", 1.0) *
                                componentVolume(component.child("component_id").text().as_int(0));
            } else {
                kit->dropped.push_back(who + ": component " +
                                       component.child("component_id").text().as_string() +
                                       " not imported (the first component plays)");
            }
        }
        for (pugi::xml_node layerNode : layerParent.children("layer")) {
            const std::string fileName = layerNode.child("filename").text().as_string();
            if (fileName.empty()) {
                kit->dropped.push_back(who + ": a layer without a sample file");
                continue;
            }
            Layer layer;
            layer.sample.path = findSourceFile(folder, fileName);
            layer.sample.name = fileName;
            if (layer.sample.path.empty()) {
                *error = who + ": sample " + fileName + " is missing from " + folder;
                return false;
            }
            layer.velocityLow = std::max(1, velocityFrom(number(layerNode, "min", 0.0)));
            layer.velocityHigh = velocityTo(number(layerNode, "max", 1.0));
            layer.gain = instrumentGain * componentGain * number(layerNode, "gain", 1.0);
            layer.pan = pan;
            if (std::fabs(number(layerNode, "pitch", 0.0)) > 1e-6)
                kit->dropped.push_back(who + ": pitch " +
                                       layerNode.child("pitch").text().as_string() + " of layer " +
                                       fileName + " not imported");
            instrument.layers.push_back(layer);
        }
        // Kits before layers named one file for the instrument.
        const std::string single = node.child("filename").text().as_string();
        if (instrument.layers.empty() && !single.empty()) {
            Layer layer;
            layer.sample.path = findSourceFile(folder, single);
            layer.sample.name = single;
            if (layer.sample.path.empty()) {
                *error = who + ": sample " + single + " is missing from " + folder;
                return false;
            }
            layer.gain = instrumentGain;
            layer.pan = pan;
            instrument.layers.push_back(layer);
        }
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
    return true;
}

} // namespace kitimport
