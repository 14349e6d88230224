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
#include <filesystem>
#include <map>
#include <set>

#include "KitReaders.h"
#include "SampleFile.h"
#include "SourceFiles.h"

namespace kitimport {

namespace {

namespace fs = std::filesystem;

// Of the many hits of one instrument, this many are kept as velocity layers.
constexpr size_t kMaxLayers = 8;

// Both means that the channel is added to the left and to the right mix.
enum class Side { Left, Right, Both };

// Left is tested before right, and a name that matches neither is Both: "AmbL" is Left, "OH_r" is
// Right, "Snare" is Both.
Side sideOf(const std::string& channel) {
    const std::string name = lowerCase(channel);
    auto endsWith = [&](const char* tail) {
        const size_t length = std::char_traits<char>::length(tail);
        // The length test must come first, because the subtraction would wrap around for a name
        // shorter than the tail.
        return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
    };
    // "AmbL", "OH_L", "Room Left"; a lower-case l or r ends words ("Floor").
    const char last = channel.empty() ? '\0' : channel.back();
    // The capital is looked for in the original spelling, since the lower-cased copy no longer
    // shows the difference.
    if (last == 'L' || endsWith("left") || endsWith("_l") || endsWith("-l") || endsWith(" l"))
        return Side::Left;
    if (last == 'R' || endsWith("right") || endsWith("_r") || endsWith("-r") || endsWith(" r"))
        return Side::Right;
    return Side::Both;
}

// Serves files that cannot be opened as well as malformed ones, since pugixml reports both through
// the same result.
std::string xmlError(const std::string& path, const pugi::xml_parse_result& parsed) {
    return path + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset);
}

struct AudioFileRef {
    std::string channel; // the instrument channel
    std::string file;
    int fileChannel = 1; // 1-based
};

// One recorded hit with its microphone channels. The power stays 0 when the file gives none, and
// it matters only where layers are chosen by power.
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
    // Decoded files of this one hit, keyed by the path found. Eight microphones stored in one file
    // cost one read, and the memory is freed on return.
    std::map<std::string, SampleAudio> files;
    std::vector<float> left;
    std::vector<float> right;
    int leftCount = 0;
    int rightCount = 0;
    // A rate of 0 means that no file has been used yet; the first one used sets it. The bit depth
    // starts at 16 and only rises, so files of 16 and 24 bits give 24.
    audio->rate = 0;
    audio->bits = 16;
    for (const AudioFileRef& ref : hit.files) {
        auto kitChannel = kitChannelOf.find(ref.channel);
        // Unmapped and unused channels are passed over before their file is looked up, so a
        // missing file for a microphone outside the mix is no error.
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
        // The channel number is 1-based and comes from the XML, so it is checked before it becomes
        // an offset. Passing the check also proves that the file has at least one channel, which
        // the division below relies on.
        if (ref.fileChannel < 1 || ref.fileChannel > frames.channels) {
            *error = ref.file + " has no channel " + std::to_string(ref.fileChannel);
            return false;
        }
        if (audio->rate == 0)
            audio->rate = frames.rate;
        audio->bits = std::max(audio->bits, frames.bits);
        // Samples are interleaved: 1000 values in 2 channels are 500 frames.
        const size_t count = frames.frames.size() / frames.channels;
        const Side side = sideOf(kitChannel->second);
        for (std::vector<float>* target : {&left, &right}) {
            // The comparison is true for a left channel on the left target and for a right channel
            // on the right target; Both passes for either.
            const bool wanted = side == Side::Both || (side == Side::Left) == (target == &left);
            if (!wanted)
                continue;
            // The target only grows, so a shorter file adds to the beginning and leaves the tail
            // of a longer one alone.
            if (target->size() < count)
                target->resize(count, 0.0f);
            for (size_t f = 0; f < count; ++f)
                (*target)[f] += frames.frames[f * frames.channels + (ref.fileChannel - 1)];
            // Counts channels, not frames. A snare microphone on both sides with one left overhead
            // gives 2 on the left and 1 on the right, so the left sum is halved and the right one
            // is kept.
            ++(target == &left ? leftCount : rightCount);
        }
    }
    // Each side needs at least one channel, since both counts are divisors below.
    if (leftCount == 0 || rightCount == 0) {
        *error = hit.name + " has no audio on the kit's channels";
        return false;
    }
    // The shorter side is padded with silence so that both can be interleaved at one length.
    const size_t frames = std::max(left.size(), right.size());
    left.resize(frames, 0.0f);
    right.resize(frames, 0.0f);
    audio->channels = 2;
    audio->frames.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        audio->frames[2 * f] = left[f] / static_cast<float>(leftCount);
        audio->frames[2 * f + 1] = right[f] / static_cast<float>(rightCount);
    }
    return true;
}

// The MIDI notes of each instrument, from midimap.xml or another midimap
// file beside the kit.
bool readMidiMap(const std::string& folder, std::multimap<std::string, int>* notes,
                 std::string* error) {
    // The exact name is preferred. Otherwise the first XML file with "midimap" in its name is
    // taken, in whatever order the directory lists them.
    std::string path = findSourceFile(folder, "midimap.xml");
    if (path.empty()) {
        std::error_code code;
        // With the error code, a folder that cannot be opened yields no entries instead of an
        // exception, and the empty path is reported below.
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
    // A multimap, because an instrument may be mapped to several notes; each one later gets its
    // own copy of the instrument.
    for (pugi::xml_node map : document.child("midimap").children("map"))
        notes->emplace(map.attribute("instr").as_string(), map.attribute("note").as_int(-1));
    if (notes->empty()) {
        *error = path + " maps no note";
        return false;
    }
    return true;
}

} // namespace

// Works in two passes over the instruments, first for the choke groups and then for the samples.
// Whatever can be left out is noted in kit->dropped and the import goes on; a broken or missing
// file ends it with false and a message. The kit may then be partly filled, so the caller must not
// use it.
bool readDrumGizmoKit(const std::string& drumkitFile, Kit* kit, std::string* error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(drumkitFile.c_str());
    if (!parsed) {
        *error = xmlError(drumkitFile, parsed);
        return false;
    }
    const pugi::xml_node root = document.child("drumkit");
    // Well-formed XML of another kind gets this far, so the root element is checked separately.
    if (!root) {
        *error = drumkitFile + " is not a DrumGizmo kit (no <drumkit>)";
        return false;
    }
    const std::string folder = folderOf(drumkitFile);
    // The name comes from the metadata title, then the name attribute, then the name of the kit's
    // folder.
    kit->name = root.child("metadata").child("title").text().as_string();
    if (kit->name.empty())
        kit->name = root.attribute("name").as_string();
    if (kit->name.empty())
        kit->name = fileStem(folder);
    std::multimap<std::string, int> notes;
    if (!readMidiMap(folder, &notes, error))
        return false;

    std::map<std::string, int> chokeOf; // group names and choke partners, by instrument
    int nextChoke = 0;
    // Gives every instrument tied by a group or a choke one shared number. If the closed hat
    // chokes the open hat, both get 0; a pedal that later chokes the open hat finds that 0 and
    // joins it. A choke listed in one direction therefore works in both.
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
        for (pugi::xml_node choke : node.child("chokes").children("choke"))
            members.push_back(choke.attribute("instrument").as_string());
        // No group and no chokes leaves the instrument out of the map, unless another instrument
        // names it.
        if (members.empty())
            continue;
        // The instrument may already be listed through its own group; a repeat does no harm, as it
        // only stores the same number twice.
        members.push_back(name);
        int id = -1;
        // A number that a member already has is reused, so that a later instrument joins an
        // existing group instead of starting a new one.
        for (const std::string& member : members)
            if (chokeOf.count(member) != 0)
                id = chokeOf[member];
        if (id < 0)
            id = nextChoke++;
        for (const std::string& member : members)
            chokeOf[member] = id;
    }

    // Runs after the choke pass because an instrument's number can come from one listed after it.
    for (pugi::xml_node node : root.child("instruments").children("instrument")) {
        const std::string name = node.attribute("name").as_string();
        const std::string file = node.attribute("file").as_string();
        auto noteRange = notes.equal_range(name);
        // Checked before the instrument file is opened, so an unmapped instrument is dropped even
        // if its file is missing, while a mapped one with a missing file ends the import.
        if (noteRange.first == noteRange.second) {
            kit->dropped.push_back(name + ": no MIDI note in the midimap");
            continue;
        }
        const std::string instrumentPath = findSourceFile(folder, file);
        if (instrumentPath.empty()) {
            *error = name + ": instrument file " + file + " is missing from " + folder;
            return false;
        }
        pugi::xml_document instrumentDocument;
        const pugi::xml_parse_result instrumentParsed =
            instrumentDocument.load_file(instrumentPath.c_str());
        if (!instrumentParsed) {
            *error = xmlError(instrumentPath, instrumentParsed);
            return false;
        }
        const pugi::xml_node instrument = instrumentDocument.child("instrument");
        // A file without a version counts as 1.0. Every version other than the three spellings
        // below is read by power.
        const std::string version = instrument.attribute("version").as_string("1.0");
        const bool byPower = !(version == "1" || version == "1.0" || version == "1.0.0");

        // Instrument channel -> kit channel, and the kit channels to mix.
        std::map<std::string, std::string> kitChannelOf;
        std::set<std::string> mains;
        std::set<std::string> all;
        for (pugi::xml_node map : node.children("channelmap")) {
            const std::string in = map.attribute("in").as_string();
            const std::string out = map.attribute("out").as_string();
            // If an instrument channel is mapped twice, the later kit channel replaces the earlier
            // one, but both stay in the set of all channels.
            kitChannelOf[in] = out;
            all.insert(out);
            if (std::string(map.attribute("main").as_string()) == "true")
                mains.insert(out);
        }
        // One channel marked main is enough to leave out the unmarked ones, such as overheads and
        // room; with none marked, all mapped channels are mixed.
        const std::set<std::string>& used = mains.empty() ? all : mains;

        // Must be complete before the choosing starts: the lists below hold pointers into this
        // vector, and adding to it could move the hits.
        std::vector<HitSample> hits;
        for (pugi::xml_node s : instrument.child("samples").children("sample")) {
            HitSample hit;
            hit.name = s.attribute("name").as_string();
            hit.power = s.attribute("power").as_double(0.0);
            for (pugi::xml_node a : s.children("audiofile"))
                hit.files.push_back({a.attribute("channel").as_string(),
                                     a.attribute("file").as_string(),
                                     a.attribute("filechannel").as_int(1)});
            hits.push_back(hit);
        }
        if (hits.empty()) {
            kit->dropped.push_back(name + ": no samples");
            continue;
        }
        // Audio file names are looked up from the instrument file's folder, not from the kit's.
        const std::string instrumentFolder = folderOf(instrumentPath);

        // The chosen hits and their velocity ranges.
        std::vector<std::pair<const HitSample*, std::pair<int, int>>> chosen;
        if (byPower) {
            std::vector<const HitSample*> sorted;
            for (const HitSample& hit : hits)
                sorted.push_back(&hit);
            // From soft to loud; the stable sort keeps hits of equal power in file order, so the
            // choice is the same each time.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](auto* a, auto* b) { return a->power < b->power; });
            const size_t keep = std::min(kMaxLayers, sorted.size());
            std::vector<const HitSample*> kept;
            // Picks evenly spaced hits, always with the softest and the loudest. Of 20 hits the 8
            // kept are 0, 2, 5, 8, 10, 13, 16 and 19; with 8 or fewer each is kept. A single hit
            // is handled apart because keep - 1 would be a zero divisor.
            for (size_t i = 0; i < keep; ++i)
                kept.push_back(
                    sorted[keep == 1 ? sorted.size() - 1 : i * (sorted.size() - 1) / (keep - 1)]);
            // The floor avoids dividing by zero when every power is 0. Three such hits then get
            // the velocities 1, 2 and 3 to 127.
            const double top = std::max(kept.back()->power, 1e-12);
            int low = 1;
            // Each border lies halfway between two neighbouring powers, scaled so that the loudest
            // is 127. Powers 0.1, 0.3 and 0.5 put the borders at 50 and 101, which gives 1 to 50,
            // 51 to 101 and 102 to 127.
            for (size_t i = 0; i < kept.size(); ++i) {
                const int high =
                    i + 1 == kept.size()
                        ? 127
                        : std::clamp(static_cast<int>((kept[i]->power + kept[i + 1]->power) / 2.0 /
                                                      top * 127.0),
                                     low, 126);
                chosen.push_back({kept[i], {low, high}});
                low = high + 1;
            }
            if (sorted.size() > keep)
                kit->dropped.push_back(name + ": " + std::to_string(sorted.size() - keep) + " of " +
                                       std::to_string(sorted.size()) + " hits not imported (" +
                                       std::to_string(keep) + " kept as velocity layers)");
        } else {
            // Takes the ranges as the file gives them and uses the first sample named in each; the
            // others are only counted and reported as dropped.
            for (pugi::xml_node v : instrument.child("velocities").children("velocity")) {
                const pugi::xml_node first = v.child("sampleref");
                const std::string ref = first.attribute("name").as_string();
                auto hit = std::find_if(hits.begin(), hits.end(),
                                        [&](const HitSample& h) { return h.name == ref; });
                if (hit == hits.end()) {
                    *error = instrumentPath + ": velocity range names unknown sample " + ref;
                    return false;
                }
                // The lower end is rounded up and the upper end down, so ranges that meet at 0.5
                // do not overlap: the first ends at 63 and the second starts at 64. A lower end of
                // 0 becomes 1.
                const int low =
                    std::max(1, static_cast<int>(v.attribute("lower").as_double() * 127.0 + 0.999));
                const int high = static_cast<int>(v.attribute("upper").as_double() * 127.0);
                chosen.push_back({&*hit, {low, high}});
                const auto alternatives =
                    std::distance(v.children("sampleref").begin(), v.children("sampleref").end());
                if (alternatives > 1)
                    kit->dropped.push_back(name + ": " + std::to_string(alternatives - 1) +
                                           " alternatives of " + ref + " not imported");
            }
        }

        Instrument imported;
        imported.name = name;
        auto choke = chokeOf.find(name);
        // -1 stands for no choke group, as the numbers given out start at 0.
        imported.chokeGroup = choke == chokeOf.end() ? -1 : choke->second;
        // Each chosen hit is mixed once here, before the copies per note are made.
        for (const auto& [hit, range] : chosen) {
            auto audio = std::make_shared<SampleAudio>();
            if (!mixHit(*hit, instrumentFolder, kitChannelOf, used, audio.get(), error))
                return false;
            Layer layer;
            layer.sample.audio = audio;
            layer.sample.name = hit->name;
            layer.velocityLow = range.first;
            layer.velocityHigh = range.second;
            imported.layers.push_back(layer);
        }
        // The copies share the mixed audio through its shared pointer, so an instrument on three
        // notes does not hold its samples three times. Root, lowest and highest key are all the
        // one note.
        for (auto it = noteRange.first; it != noteRange.second; ++it) {
            Instrument onNote = imported;
            onNote.rootKey = onNote.keyLow = onNote.keyHigh = it->second;
            kit->instruments.push_back(onNote);
        }
    }
    // Reached when every instrument was dropped; an empty kit counts as a failure.
    if (kit->instruments.empty()) {
        *error = drumkitFile + ": no instrument has a MIDI note";
        return false;
    }
    return true;
}

} // namespace kitimport
