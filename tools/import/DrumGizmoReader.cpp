// DrumGizmo kits. drumkit.xml lists the kit's output channels (one per
// microphone) and its instruments, each with its own XML file, a channel map
// from the instrument's channels to the kit's ("main" marks the close
// microphones), an optional choke group ("group") and chokes. An instrument
// file lists samples, each one audio file channel per instrument channel;
// version 1 files choose samples by velocity ranges (0..1), version 2 by
// each sample's power. midimap.xml ties MIDI notes to instruments.
//
// The microphones are mixed to stereo by the kit channel's name: a name
// ending in a capital L, "_l" or "left" goes left, the same with R right,
// any other to both sides.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "KitReaders.h"
#include "KitWriter.h"
#include "SampleFile.h"
#include "SourceFiles.h"
#include "SourceNumbers.h"

namespace kitimport {

namespace {

namespace fs = std::filesystem;

// The many hits of one instrument become this many velocity layers, each a
// set of the hits of similar power, which a note draws from at random.
constexpr size_t kMaxLayers = 8;

enum class Side { Left, Right, Both };

Side sideOf(const std::string& channel) {
    // The tails are compared in lower case, the last letter as written: OH_L matches both ways,
    // ambl neither, and Floor, ending in a small r, stays on both sides.
    const std::string name = lowerCase(channel);
    auto endsWith = [&](const char* tail) {
        const size_t length = std::char_traits<char>::length(tail);
        return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
    };
    // "AmbL", "OH_L", "Room Left"; a lower-case l or r ends words ("Floor").
    const char last = channel.empty() ? '\0' : channel.back();
    if (last == 'L' || endsWith("left") || endsWith("_l") || endsWith("-l") || endsWith(" l"))
        return Side::Left;
    if (last == 'R' || endsWith("right") || endsWith("_r") || endsWith("-r") || endsWith(" r"))
        return Side::Right;
    return Side::Both;
}

std::string xmlError(const std::string& path, const pugi::xml_parse_result& parsed) {
    return path + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset);
}

struct AudioFileRef {
    std::string channel; // the instrument channel
    std::string file;
    int fileChannel = 1; // 1-based
};

struct HitSample {
    std::string name;
    double power = 0.0;
    std::vector<AudioFileRef> files;
};

// The microphones of one hit mixed to stereo: each side the mean of its
// channels, channels of neither side counted on both.
bool mixHit(const HitSample& hit, const std::string& folder,
            const std::map<std::string, std::string>& kitChannelOf,
            const std::set<std::string>& used, SampleAudio* audio, std::string* error) {
    // Keyed by resolved path, so a file holding eight microphones is decoded once per hit; the
    // cache ends with the call.
    std::map<std::string, SampleAudio> files;
    std::vector<float> left;
    std::vector<float> right;
    int leftCount = 0;
    int rightCount = 0;
    // A rate of 0 means no file has been used yet; the first one used sets it. Bits start at 16
    // and rise to the deepest file used.
    audio->rate = 0;
    audio->bits = 16;
    for (const AudioFileRef& ref : hit.files) {
        // Channels the kit does not map, or that are outside the chosen set, are passed over
        // without looking for their file. readDrumGizmoKit checks for missing files by the same
        // test, so the two must change together.
        auto kitChannel = kitChannelOf.find(ref.channel);
        if (kitChannel == kitChannelOf.end() || used.count(kitChannel->second) == 0)
            continue;
        const std::string path = findSourceFile(folder, ref.file);
        if (path.empty()) {
            *error = "sample " + ref.file + " of " + hit.name + " is missing from " + folder;
            return false;
        }
        // Read once for all the channels it holds.
        auto cached = files.find(path);
        if (cached == files.end()) {
            SampleAudio whole;
            if (!readSoundFile(path, &whole, error))
                return false;
            cached = files.emplace(path, std::move(whole)).first;
        }
        const SampleAudio& frames = cached->second;
        // Refuses the 0 that fileChannel gives for unreadable text as well as a channel beyond the
        // file's last.
        if (ref.fileChannel < 1 || ref.fileChannel > frames.channels) {
            *error = ref.file + " has no channel " + std::to_string(ref.fileChannel);
            return false;
        }
        if (audio->rate == 0)
            audio->rate = frames.rate;
        audio->bits = std::max(audio->bits, frames.bits);
        // Samples are interleaved: 2000 values in a two-channel file are 1000 frames, and channel
        // 2 of frame f is at index 2 * f + 1.
        const size_t count = frames.frames.size() / frames.channels;
        const Side side = sideOf(kitChannel->second);
        for (std::vector<float>* target : {&left, &right}) {
            const bool wanted = side == Side::Both || (side == Side::Left) == (target == &left);
            if (!wanted)
                continue;
            // Each side grows to its longest microphone; shorter ones add nothing to the tail,
            // though they still count in the mean.
            if (target->size() < count)
                target->resize(count, 0.0f);
            for (size_t f = 0; f < count; ++f)
                (*target)[f] += frames.frames[f * frames.channels + (ref.fileChannel - 1)];
            ++(target == &left ? leftCount : rightCount);
        }
    }
    // Both sides need a channel, which also keeps the divisors below from being 0.
    if (leftCount == 0 || rightCount == 0) {
        *error = hit.name + " has no audio on the kit's channels";
        return false;
    }
    const size_t frames = std::max(left.size(), right.size());
    left.resize(frames, 0.0f);
    right.resize(frames, 0.0f);
    audio->channels = 2;
    audio->frames.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        // With OH_L, OH_R and Snare, the left output is (OH_L + Snare) / 2 and the right (OH_R +
        // Snare) / 2, so the level does not grow with the number of microphones.
        audio->frames[2 * f] = left[f] / static_cast<float>(leftCount);
        audio->frames[2 * f + 1] = right[f] / static_cast<float>(rightCount);
    }
    return true;
}

// A 1-based file channel; 0 (none) for anything else, which mixHit refuses.
int fileChannel(const std::string& text) {
    int channel = 0;
    return parseInteger(text, 1, 1 << 16, &channel) ? channel : 0;
}

// A velocity layer: its range and the hits a note on it draws from.
struct ChosenLayer {
    // Borrowed pointers into the caller's list of hits, which must stay alive and unmoved while
    // the layers are in use.
    std::vector<const HitSample*> hits;
    int low = 1;
    int high = 127;
};

// Hits chosen by power: runs of neighbouring powers, as even in count as
// they come, up to kMaxLayers layers.
std::vector<ChosenLayer> layersByPower(const std::vector<const HitSample*>& present,
                                       const std::string& name, Kit* kit) {
    std::vector<ChosenLayer> chosen;
    std::vector<const HitSample*> sorted = present;
    // Stable, so hits of equal power keep their file order and repeated imports give the same
    // layers.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return a->power < b->power; });
    // Fewer than eight hits give one layer each; no hits give no layers.
    const size_t layerCount = std::min(kMaxLayers, sorted.size());
    size_t left = 0;
    for (size_t i = 0; i < layerCount; ++i) {
        // Integer rounding spreads the remainder: ten hits in eight layers end at 1, 2, 3, 5, 6,
        // 7, 8 and 10, so the fourth and eighth layers hold two hits and the others one.
        const size_t right = (i + 1) * sorted.size() / layerCount;
        ChosenLayer layer;
        layer.hits.assign(sorted.begin() + static_cast<long>(left),
                          sorted.begin() + static_cast<long>(right));
        if (layer.hits.size() > kMaxSetMembers) {
            kit->dropped.push_back(name + ": " +
                                   std::to_string(layer.hits.size() - kMaxSetMembers) +
                                   " hits of similar power not imported (a set holds " +
                                   std::to_string(kMaxSetMembers) + ")");
            // Spread the kept ones over the run.
            std::vector<const HitSample*> spread;
            // Evenly spaced picks: a run twice the limit keeps its hits 0, 2, 4 and so on, softest
            // first, so the order by power survives for the boundaries below.
            for (size_t k = 0; k < kMaxSetMembers; ++k)
                spread.push_back(layer.hits[k * layer.hits.size() / kMaxSetMembers]);
            layer.hits = spread;
        }
        chosen.push_back(layer);
        left = right;
    }
    // A layer's velocities end half way between its loudest hit and
    // the next layer's softest, by power relative to the loudest hit.
    const double top = chosen.empty() ? 1.0 : std::max(sorted.back()->power, 1e-12);
    // Each range starts one above the end of the one before, the first at velocity 1.
    int low = 1;
    for (size_t i = 0; i < chosen.size(); ++i) {
        int high = 127;
        if (i + 1 < chosen.size()) {
            // Powers 0.2 and 0.6 meeting under a loudest hit of 1.0 give a boundary of 0.4, or 0.4
            // * 127 = 50.8 before it becomes an integer. The last layer has no neighbour above and
            // keeps 127.
            const double boundary =
                (chosen[i].hits.back()->power + chosen[i + 1].hits.front()->power) / 2.0;
            int at = low;
            checkedInteger(boundary / top * 127.0, low, 126, &at);
            high = std::clamp(at, low, 126);
        }
        chosen[i].low = low;
        chosen[i].high = high;
        low = high + 1;
        if (low > 127) {
            chosen.resize(i + 1);
            chosen.back().high = 127;
            break;
        }
    }
    return chosen;
}

// Hits chosen by the velocity ranges of an older instrument file, the
// sample references of each range its set.
std::vector<ChosenLayer> layersByVelocity(const pugi::xml_node& instrument,
                                          const std::vector<const HitSample*>& present,
                                          const std::vector<HitSample>& hits,
                                          const std::string& name,
                                          const std::string& instrumentPath, Kit* kit) {
    std::vector<ChosenLayer> chosen;
    // Each velocity element becomes at most one layer, in file order. Ranges are not compared with
    // each other, so they may overlap or leave gaps.
    for (pugi::xml_node v : instrument.child("velocities").children("velocity")) {
        ChosenLayer layer;
        for (pugi::xml_node refNode : v.children("sampleref")) {
            const std::string ref = refNode.attribute("name").as_string();
            // Only hits with complete files are found here. One that is in hits but not in present
            // was reported when it was left out, so it is skipped without a second message; a name
            // in neither is reported as unknown.
            auto hit = std::find_if(present.begin(), present.end(),
                                    [&](const HitSample* h) { return h->name == ref; });
            if (hit != present.end() && layer.hits.size() < kMaxSetMembers)
                layer.hits.push_back(*hit);
            else if (hit != present.end())
                kit->dropped.push_back(name + ": hit " + printable(ref) +
                                       " not imported (a set holds " +
                                       std::to_string(kMaxSetMembers) + ")");
            else if (std::none_of(hits.begin(), hits.end(),
                                  [&](const HitSample& h) { return h.name == ref; }))
                kit->dropped.push_back(instrumentPath +
                                       ": a velocity range names the "
                                       "unknown sample " +
                                       printable(ref));
        }
        double lower = 0.0;
        double upper = 1.0;
        parseNumber(v.attribute("lower").as_string("0"), &lower);
        parseNumber(v.attribute("upper").as_string("1"), &upper);
        int low = 1;
        int high = 127;
        // Rounding inwards keeps neighbours apart: a bound of 0.5 is 63.5, so the range below ends
        // at 63 and the one above starts at 64. The 1e-9 absorbs floating-point error where a
        // bound falls on a whole velocity, which could otherwise move it by one.
        checkedInteger(std::ceil(std::clamp(lower, 0.0, 1.0) * 127.0 - 1e-9), 1, 127, &low);
        checkedInteger(std::floor(std::clamp(upper, 0.0, 1.0) * 127.0 + 1e-9), 0, 127, &high);
        layer.low = std::max(1, low);
        layer.high = high;
        // A range with no usable hit yields no layer, and its velocities are not given to a
        // neighbour.
        if (!layer.hits.empty())
            chosen.push_back(layer);
    }
    return chosen;
}

// The MIDI notes of each instrument, from midimap.xml or another midimap
// file beside the kit.
bool readMidiMap(const std::string& folder, std::multimap<std::string, int>* notes,
                 std::string* error) {
    // The standard name wins; only without it is the folder searched for an .xml file with midimap
    // in its name, and the first in directory order, which is unspecified, is taken. A folder that
    // cannot be listed leaves path empty and ends in the error below.
    std::string path = findSourceFile(folder, "midimap.xml");
    if (path.empty()) {
        std::error_code code;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
            const std::string name = lowerCase(entry.path().filename().string());
            if (name.find("midimap") != std::string::npos && entry.path().extension() == ".xml") {
                path = entry.path().string();
                break;
            }
        }
    }
    if (path.empty()) {
        *error = "no midimap.xml beside the kit in " + folder;
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) {
        *error = xmlError(path, parsed);
        return false;
    }
    // The multimap keeps several notes for one instrument. Entries whose note is not an integer
    // from 0 to 127 are skipped without a report.
    for (pugi::xml_node map : document.child("midimap").children("map")) {
        int note = -1;
        if (parseInteger(map.attribute("note").as_string(), 0, 127, &note))
            notes->emplace(map.attribute("instr").as_string(), note);
    }
    if (notes->empty()) {
        *error = path + " maps no note";
        return false;
    }
    return true;
}

} // namespace

// Fills the kit in passes: name, notes, choke ids, then instruments. Trouble with the kit file or
// the midimap returns false with a message; trouble with one instrument or hit is noted in
// kit->dropped and the rest goes on. On failure the kit may already be partly filled.
bool readDrumGizmoKit(const std::string& drumkitFile, Kit* kit, std::string* error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(drumkitFile.c_str());
    if (!parsed) {
        *error = xmlError(drumkitFile, parsed);
        return false;
    }
    const pugi::xml_node root = document.child("drumkit");
    if (!root) {
        *error = drumkitFile + " is not a DrumGizmo kit (no <drumkit>)";
        return false;
    }
    const std::string folder = folderOf(drumkitFile);
    kit->name = root.child("metadata").child("title").text().as_string();
    if (kit->name.empty())
        kit->name = root.attribute("name").as_string();
    if (kit->name.empty())
        kit->name = fileStem(folder);
    kit->recommendedVelocity = 0.0f;
    kit->playingAdvice = "Velocity 0 plays every hit at the level it was recorded at; the "
                         "velocity chooses among the hits by their power, as DrumGizmo does";
    std::multimap<std::string, int> notes;
    if (!readMidiMap(folder, &notes, error))
        return false;

    // Worked out for the whole kit before the instruments are read, because an instrument can get
    // its id from a partner listed later, or from a choke named only on the other side.
    std::map<std::string, int> chokeOf; // group names and choke partners, by instrument
    int nextChoke = 0;
    for (pugi::xml_node node : root.child("instruments").children("instrument")) {
        const std::string name = node.attribute("name").as_string();
        const std::string group = node.attribute("group").as_string();
        std::vector<std::string> members;
        if (!group.empty()) {
            // Instruments of one group stop each other.
            for (pugi::xml_node other : root.child("instruments").children("instrument"))
                if (std::string(other.attribute("group").as_string()) == group)
                    members.push_back(other.attribute("name").as_string());
        }
        // A choke named on one instrument puts both under the same id, so the relation becomes
        // mutual.
        for (pugi::xml_node choke : node.child("chokes").children("choke"))
            members.push_back(choke.attribute("instrument").as_string());
        // In neither a group nor a choke of its own; another instrument's chokes may still give it
        // an id.
        if (members.empty())
            continue;
        members.push_back(name);
        int id = -1;
        // An id that a member already has is reused, the last found winning. For closed and open
        // hi-hats in one group, listed first, the closed one takes id 0 for both, and the open
        // one's pass finds 0 and keeps it.
        for (const std::string& member : members)
            if (chokeOf.count(member) != 0)
                id = chokeOf[member];
        if (id < 0)
            id = nextChoke++;
        for (const std::string& member : members)
            chokeOf[member] = id;
    }

    for (pugi::xml_node node : root.child("instruments").children("instrument")) {
        const std::string name = node.attribute("name").as_string();
        const std::string file = node.attribute("file").as_string();
        // Looked up before the instrument's file is read, as an instrument without a note could
        // not be placed on a key.
        auto noteRange = notes.equal_range(name);
        if (noteRange.first == noteRange.second) {
            kit->dropped.push_back(name + ": no MIDI note in the midimap");
            continue;
        }
        const std::string instrumentPath = findSourceFile(folder, file);
        if (instrumentPath.empty()) {
            kit->dropped.push_back(name + ": instrument file " + printable(file) +
                                   " is missing from " + folder + "; the instrument is left out");
            continue;
        }
        pugi::xml_document instrumentDocument;
        const pugi::xml_parse_result instrumentParsed =
            instrumentDocument.load_file(instrumentPath.c_str());
        if (!instrumentParsed) {
            kit->dropped.push_back(xmlError(instrumentPath, instrumentParsed) +
                                   "; the instrument is left out");
            continue;
        }
        const pugi::xml_node instrument = instrumentDocument.child("instrument");
        // A file without a version counts as 1.0. Only the three spellings of version 1 use
        // velocity ranges; any other text, such as 2.0, selects by power.
        const std::string version = instrument.attribute("version").as_string("1.0");
        const bool byPower = !(version == "1" || version == "1.0" || version == "1.0.0");

        // Instrument channel -> kit channel, and the kit channels to mix.
        std::map<std::string, std::string> kitChannelOf;
        std::set<std::string> mains;
        std::set<std::string> all;
        for (pugi::xml_node map : node.children("channelmap")) {
            const std::string in = map.attribute("in").as_string();
            const std::string out = map.attribute("out").as_string();
            kitChannelOf[in] = out;
            all.insert(out);
            if (std::string(map.attribute("main").as_string()) == "true")
                mains.insert(out);
        }
        // The close microphones alone are mixed when any are marked main; otherwise every mapped
        // channel is.
        const std::set<std::string>& used = mains.empty() ? all : mains;

        std::vector<HitSample> hits;
        for (pugi::xml_node s : instrument.child("samples").children("sample")) {
            HitSample hit;
            hit.name = s.attribute("name").as_string();
            // A missing power counts as 0 without a report. That does not matter to version 1
            // files, as layersByVelocity does not read it.
            if (!parseNumber(s.attribute("power").as_string("0"), &hit.power) || hit.power < 0.0) {
                kit->dropped.push_back(instrumentPath + ": hit " + printable(hit.name) +
                                       " power \"" + printable(s.attribute("power").as_string()) +
                                       "\" is not a power; the import goes on with 0");
                hit.power = 0.0;
            }
            for (pugi::xml_node a : s.children("audiofile"))
                hit.files.push_back({a.attribute("channel").as_string(),
                                     a.attribute("file").as_string(),
                                     fileChannel(a.attribute("filechannel").as_string("1"))});
            hits.push_back(hit);
        }
        if (hits.empty()) {
            kit->dropped.push_back(name + ": no samples");
            continue;
        }
        const std::string instrumentFolder = folderOf(instrumentPath);

        // Hits whose files are all there; the others are left out.
        std::vector<const HitSample*> present;
        // present points into hits, so hits must not be changed from here until the layers are
        // built.
        for (const HitSample& hit : hits) {
            bool complete = true;
            for (const AudioFileRef& ref : hit.files) {
                auto kitChannel = kitChannelOf.find(ref.channel);
                // A file missing from an unused microphone does not cost the hit, as mixHit never
                // asks for it.
                if (kitChannel == kitChannelOf.end() || used.count(kitChannel->second) == 0)
                    continue;
                if (findSourceFile(instrumentFolder, ref.file).empty()) {
                    kit->dropped.push_back(name + ": sample " + printable(ref.file) + " of hit " +
                                           printable(hit.name) + " is missing from " +
                                           instrumentFolder + "; the hit is left out");
                    complete = false;
                    break;
                }
            }
            if (complete)
                present.push_back(&hit);
        }

        const std::vector<ChosenLayer> chosen =
            byPower ? layersByPower(present, name, kit)
                    : layersByVelocity(instrument, present, hits, name, instrumentPath, kit);
        Instrument imported;
        imported.name = name;
        auto choke = chokeOf.find(name);
        imported.chokeGroup = choke == chokeOf.end() ? -1 : choke->second;
        for (const ChosenLayer& c : chosen) {
            // The first hit becomes the layer itself and the others its alternatives, all with the
            // same range: hits A, B and C give layer A with B and C to draw from as well.
            Layer layer;
            for (const HitSample* hit : c.hits) {
                Layer member;
                // Mixed when the kit is written: the reader keeps only names.
                member.sample.make = [hit = *hit, instrumentFolder, kitChannelOf,
                                      used](SampleAudio* audio, std::string* error) {
                    // Everything is captured by copy, used included although it is a reference
                    // here: hits and the channel sets end with this pass of the loop, while the
                    // call comes later.
                    return mixHit(hit, instrumentFolder, kitChannelOf, used, audio, error);
                };
                member.sample.name = hit->name;
                member.velocityLow = c.low;
                member.velocityHigh = c.high;
                if (layer.sample.name.empty()) {
                    layer = member;
                    layer.mode = AlternativeMode::Random;
                } else {
                    layer.alternatives.push_back(member);
                }
            }
            imported.layers.push_back(layer);
        }
        if (imported.layers.empty()) {
            kit->dropped.push_back(name + ": no hit of it can be played; left out");
            continue;
        }
        // Each note gets its own copy, with that single key as root and range. An instrument on
        // notes 35 and 36 becomes two, with the same layers and choke group.
        for (auto it = noteRange.first; it != noteRange.second; ++it) {
            Instrument onNote = imported;
            onNote.rootKey = onNote.keyLow = onNote.keyHigh = it->second;
            kit->instruments.push_back(onNote);
        }
    }
    // Instruments left out for any reason count here, so a kit whose instrument files are all
    // missing fails too, with the reasons in kit->dropped.
    if (kit->instruments.empty()) {
        *error = drumkitFile + ": no instrument has a MIDI note";
        return false;
    }
    return true;
}

} // namespace kitimport
