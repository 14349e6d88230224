/*
 * Turns a Kit read from any source into a plan of pads, keys, velocity ranges and file names, and
 * then writes that plan as a sample map and a folder of WAV files. planKit touches no files: it
 * settles conflicts between instruments and notes in the plan's dropped list what it leaves out or
 * changes. writeKit builds everything in a staging folder inside the bundle and moves it into
 * place at the end, samples before map. The plan's zones point at layers of the Kit, so the Kit
 * must stay alive and unchanged until writeKit returns.
 */
#include "KitWriter.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <set>

#include "Common/Limits.h"
#include "GmDrumMap.h"
#include "SampleFile.h"
#include "SampleMapWriter.h"
#include "SourceNumbers.h"

namespace kitimport {

namespace fs = std::filesystem;

namespace {

constexpr int kLowestKey = 1; // key 0 is in no zone of the map
constexpr int kHighestKey = kMidiKeyCount - 1;
constexpr int kKeyCount = kMidiKeyCount;
constexpr double kLeastGain = 0.0001;                // the map reads 0 as 1.0
constexpr double kMostGain = kZoneGainLimit - 0.001; // and the limit or more as 1.0 too
// Counts bytes of the name part; layer and member numbers and the extension come on top.
constexpr size_t kMaxStem = 40;
// The folder as the map spells it, with backslashes. writeKit builds the same folder on disk as
// Kits/Imported, so the two must change together.
constexpr char kImportFolder[] = "Kits\\Imported";

bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The letter and digit runs of a text ("Hat Semi-Open" -> Hat, Semi, Open).
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        // The limit of 128 keeps bytes of multi-byte UTF-8 letters out whatever the locale says,
        // so such a letter parts words, and later cuts by length cannot split one.
        if (isAlnum(c) && static_cast<unsigned char>(c) < 128) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::string capitalised(std::string word) {
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

// The words run together, each capitalised, cut to `limit` by giving every
// word its share: "Snare Rimshot" -> "SnarRim" for 7.
std::string joinedName(const std::vector<std::string>& words, size_t limit) {
    std::string all;
    for (const std::string& w : words)
        all += capitalised(w);
    if (all.size() <= limit)
        return all;
    std::string out;
    size_t left = limit;
    for (size_t i = 0; i < words.size() && left > 0; ++i) {
        const size_t wordsLeft = words.size() - i;
        // The share is what is left divided by the words left, rounded up. For "Snare Rimshot" and
        // 7 that is 4 for "Snar", then the remaining 3 for "Rim". A word shorter than its share
        // leaves the difference to the words after it.
        const size_t share = std::max<size_t>(1, (left + wordsLeft - 1) / wordsLeft);
        const std::string part = capitalised(words[i]).substr(0, std::min(share, left));
        out += part;
        left -= part.size();
    }
    return out;
}

// `base` made different from every name in `taken` (compared without case,
// as file systems may) by a number at its end, within `limit` characters.
std::string uniqueName(const std::string& base, size_t limit, std::set<std::string>* taken,
                       const std::string& suffix = "") {
    std::string name = base;
    for (int n = 2; taken->count(lowerCase(name + suffix)) != 0; ++n) {
        const std::string number = std::to_string(n);
        // The number is put on the base afresh in every round, so numbers do not pile up, and the
        // base gives way to it: "SnareRim" taken at a limit of 8 becomes "SnareRi2". A base that
        // is free at once is returned as it is, even when longer than the limit.
        name = base.substr(0, limit > number.size() ? limit - number.size() : 0) + number;
    }
    // Recorded with the suffix, though the name is returned without it; the caller appends the
    // suffix itself.
    taken->insert(lowerCase(name + suffix));
    return name;
}

// A layer with the velocity range it will get. low and high are moved to remove overlaps and gaps,
// while the source range stays as it was so that repeats can still be recognised. The layer
// pointer refers into the Kit.
struct RangedLayer {
    const Layer* layer;
    int low;
    int high;
    int sourceLow; // the range as the source gave it (within 1..127)
    int sourceHigh;
};

std::string velocityText(int low, int high) {
    return std::to_string(low) + "-" + std::to_string(high);
}

// The layers as velocity ranges that neither overlap nor leave a gap: an
// exact repeat of an earlier range (a round-robin or random alternative)
// and a layer that earlier ones hide are dropped; overlaps go to the earlier
// layer; gaps are closed by the layer below.
std::vector<RangedLayer> velocityLayers(const Instrument& instrument,
                                        std::vector<std::string>* dropped) {
    std::vector<RangedLayer> ranged;
    for (const Layer& layer : instrument.layers) {
        const int low = std::clamp(layer.velocityLow, 1, 127);
        const int high = std::clamp(layer.velocityHigh, 1, 127);
        // Clamping keeps an ordered range from becoming empty (0-20 becomes 1-20), so this catches
        // ranges given backwards, such as 90-40.
        if (low > high) {
            dropped->push_back(instrument.name + ": layer " + layer.sample.name +
                               " has no velocity in 1..127");
            continue;
        }
        ranged.push_back({&layer, low, high, low, high});
    }
    // The stable sort keeps layers with the same low velocity in source order, which decides which
    // of them counts as the earlier one below.
    std::stable_sort(ranged.begin(), ranged.end(),
                     [](const RangedLayer& a, const RangedLayer& b) { return a.low < b.low; });
    std::vector<RangedLayer> kept;
    for (RangedLayer r : ranged) {
        // Compares source ranges because the kept layer's low may have been moved. With 1-60,
        // 40-90 and 40-90, the second is kept as 61-90, and the third is still seen as its repeat.
        if (!kept.empty() && r.sourceLow == kept.back().sourceLow &&
            r.sourceHigh == kept.back().sourceHigh) {
            dropped->push_back(instrument.name + ": layer " + r.layer->sample.name +
                               " repeats velocities " + velocityText(r.low, r.high) +
                               " (an alternative); the first one plays");
            continue;
        }
        // Each kept layer ends above the one before, so the last one's high is the highest so far
        // and comparing with it is enough.
        if (!kept.empty() && r.high <= kept.back().high) {
            dropped->push_back(instrument.name + ": layer " + r.layer->sample.name +
                               " lies under velocities " + velocityText(r.low, r.high) +
                               " of another layer");
            continue;
        }
        if (!kept.empty() && r.low <= kept.back().high)
            r.low = kept.back().high + 1;
        kept.push_back(r);
    }
    if (!kept.empty()) {
        // Closes the gaps now that the ranges are in order and apart. From 20-60, 50-90 and
        // 100-120 the loop above made 20-60, 61-90 and 100-120; here they become 1-60, 61-99 and
        // 100-127. Every velocity from 1 to 127 then has exactly one layer.
        kept.front().low = 1;
        for (size_t i = 1; i < kept.size(); ++i)
            kept[i - 1].high = kept[i].low - 1;
        kept.back().high = 127;
    }
    return kept;
}

int clampKey(int key) {
    return std::clamp(key, kLowestKey, kHighestKey);
}

// The pad by General MIDI role: the key's role when the key means one, else
// what the name says, else the nearest key's; hi-hats always on a hat pad.
int padOf(const Instrument& instrument) {
    // A null byKey means the root key is no General MIDI drum, and a byName of 0 means the name
    // suggests no pad. In the last case the key is moved to the nearer end of the General MIDI
    // drum range before it is looked up again.
    const GmDrum* byKey = gmDrum(instrument.rootKey);
    const int byName = padFromName(instrument.name);
    int pad = 0;
    if (instrument.keyIsGm && byKey != nullptr)
        pad = byKey->pad;
    else if (byName != 0)
        pad = byName;
    else if (byKey != nullptr)
        pad = byKey->pad;
    else
        pad = gmDrum(
                  std::clamp(instrument.rootKey, mapfile::kFirstGmDrumKey, mapfile::kLastGmDrumKey))
                  ->pad;
    // A hi-hat overrides the choice above, even one made from a General MIDI key, because planKit
    // finds the members of the hat voice group by their pad. The pad the name suggests is
    // preferred if it is a hat pad.
    const bool hat = instrument.hihat || isHatPad(byName);
    if (hat && !isHatPad(pad))
        pad = isHatPad(byName) ? byName : kFirstHatPad;
    return pad;
}

// Order of toms named rather than keyed: floor, low, mid, high.
int tomRank(const std::string& name) {
    const std::vector<std::string> words = nameWords(name);
    auto has = [&](std::initializer_list<const char*> list) {
        for (const char* w : list)
            if (std::find(words.begin(), words.end(), w) != words.end())
                return true;
        return false;
    };
    // Whole words are compared, and the order of the tests matters: a name holding both "floor"
    // and "low" ranks as floor. A name with none of the words ranks with the mid toms.
    if (has({"floor", "fl"}))
        return 0;
    if (has({"low", "lo", "l"}))
        return 1;
    if (has({"mid", "middle", "med", "medium", "m"}))
        return 2;
    if (has({"high", "hi", "h"}))
        return 3;
    return 2;
}

// An instrument that has been given keys, with what planKit works out for it step by step. The
// instrument pointer refers into the Kit, and group 0 means no voice group.
struct Candidate {
    const Instrument* instrument = nullptr;
    int pad = 1;
    int keyLow = 36;
    int keyHigh = 36;
    int rootKey = 36;
    std::vector<RangedLayer> layers;
    int group = 0;
    std::string label;
};

// The longest run of keys still free within [low, high], preferring one
// that holds `root`. False when every key is taken.
bool freeKeys(const std::array<int, kKeyCount>& owner, int low, int high, int root, int* runLow,
              int* runHigh) {
    // Starting with an end below the start makes even a run of one key longer than no run, and
    // makes the result false when nothing is free.
    int bestLow = 0;
    int bestHigh = -1;
    bool bestHasRoot = false;
    for (int k = low; k <= high;) {
        if (owner[k] >= 0) {
            ++k;
            continue;
        }
        int end = k;
        while (end + 1 <= high && owner[end + 1] < 0)
            ++end;
        const bool hasRoot = root >= k && root <= end;
        // A run holding the root beats a longer one without it; otherwise length decides, and the
        // lower run wins a tie. For 36-45 with key 40 taken, root 38 gives 36-39, while root 40
        // gives the longer 41-45.
        if ((hasRoot && !bestHasRoot) || (hasRoot == bestHasRoot && end - k > bestHigh - bestLow)) {
            bestLow = k;
            bestHigh = end;
            bestHasRoot = hasRoot;
        }
        k = end + 1;
    }
    *runLow = bestLow;
    *runHigh = bestHigh;
    return bestHigh >= bestLow;
}

// Gains the map reads: above 0 and below kZoneGainLimit.
double mapGain(double gain, const std::string& what, std::vector<std::string>* dropped) {
    // Only the upper limit is reported. A gain of 0, as a fully panned layer has on one side, is
    // raised silently to kLeastGain, since the map would play 0 at full level.
    if (gain > kMostGain) {
        char text[64];
        char most[32];
        std::snprintf(text, sizeof text, "%.2f", gain);
        std::snprintf(most, sizeof most, "%g", kMostGain);
        dropped->push_back(what + ": gain " + text + " held to the map's largest, " + most);
        return kMostGain;
    }
    return std::max(gain, kLeastGain);
}

// The same frames of the same file (samples made when written never are).
bool sameSample(const SampleSource& a, const SampleSource& b) {
    return !a.make && !b.make && a.path == b.path && a.audio == b.audio &&
           a.rightAudio == b.rightAudio && a.start == b.start && a.end == b.end &&
           a.rightStart == b.rightStart && a.rightEnd == b.rightEnd;
}

} // namespace

// An empty result means the name can be used. The name becomes both the map's file name and part
// of its text, so it has to suit both. The check for an empty name must stay first, as later ones
// read the first and last characters.
std::string kitNameProblem(const std::string& name) {
    if (name.empty())
        return "the kit name is empty";
    if (name.size() > kMaxKitName)
        return "the kit name is longer than " + std::to_string(kMaxKitName) + " characters";
    if (name == "Init")
        return "a kit named Init plays \"Init N.txt\", not Init.txt; choose another name";
    if (name[0] == '.' || name[0] == ' ' || name.back() == ' ')
        return "the kit name starts with a period or a blank, or ends with a blank";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes above 127 pass here and are judged together by the UTF-8 check after the loop.
        if (u < 32 || u == 127 || std::string("/\\:*?\"<>|,").find(c) != std::string::npos)
            return "the kit name holds '" + printable(std::string(1, c)) +
                   "', which a file name or the map cannot hold";
    }
    if (!isValidUtf8(name))
        return "the kit name \"" + printable(name) + "\" is not valid UTF-8";
    return "";
}

// Runs of other characters become one blank, put in only when another word follows: "My_Kit
// (v1.0)" gives "My Kit v1.0".
std::string defaultKitName(const std::string& sourceName) {
    // Letters, digits and periods ("Kit 1.0"); anything else parts words.
    std::string text;
    bool gap = false;
    for (char c : sourceName) {
        if ((isAlnum(c) && static_cast<unsigned char>(c) < 128) || c == '.') {
            if (gap && !text.empty())
                text += ' ';
            text += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    while (!text.empty() && text[0] == '.')
        text.erase(0, 1);
    if (text.size() > kMaxKitName)
        text.resize(kMaxKitName);
    // Must follow the cut to kMaxKitName, which can end right after the blank between two words.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text.empty() ? "Imported Kit" : text;
}

// Works in passes: give out keys, spread the toms, assign voice groups, sort, then name the
// instruments and lay out their zones. Pass an empty plan: dropped is replaced, but instruments,
// zones and the set count are added to. When it returns false, the plan holds just the dropped
// notes.
bool planKit(const Kit& kit, KitPlan* plan, std::string* error, bool alternatives) {
    plan->dropped = kit.dropped;
    std::vector<Candidate> candidates;
    // For each key, the index in candidates of the instrument that plays it, or -1 while it is
    // free. Instruments are served in source order, so an earlier one keeps its keys.
    std::array<int, kKeyCount> owner;
    owner.fill(-1);
    for (const Instrument& instrument : kit.instruments) {
        const int wantedLow = clampKey(std::min(instrument.keyLow, instrument.keyHigh));
        const int wantedHigh = clampKey(std::max(instrument.keyLow, instrument.keyHigh));
        // Tests the keys as the source gave them; the clamped ones always lie in range, and key 0
        // would pass as key 1.
        if (instrument.keyHigh < kLowestKey || instrument.keyLow > kHighestKey) {
            plan->dropped.push_back(instrument.name + ": key " +
                                    keyText(instrument.keyLow, instrument.keyHigh) +
                                    " is outside 1..127");
            continue;
        }
        // Done before any key is claimed, so that an instrument with nothing to play does not
        // block the keys for a later one.
        std::vector<RangedLayer> layers = velocityLayers(instrument, &plan->dropped);
        if (layers.empty()) {
            plan->dropped.push_back(instrument.name + ": no layer to play");
            continue;
        }
        int low = 0;
        int high = 0;
        // On failure every wanted key has an owner, so owner[wantedLow] is a valid index; the
        // message names that one instrument even when several share the range.
        if (!freeKeys(owner, wantedLow, wantedHigh, clampKey(instrument.rootKey), &low, &high)) {
            plan->dropped.push_back(
                instrument.name + ": key " + keyText(wantedLow, wantedHigh) + " already plays " +
                candidates[static_cast<size_t>(owner[wantedLow])].instrument->name);
            continue;
        }
        if (low != wantedLow || high != wantedHigh)
            plan->dropped.push_back(instrument.name + ": keys " + keyText(wantedLow, wantedHigh) +
                                    " narrowed to " + keyText(low, high) +
                                    ", the rest play other instruments");
        for (int k = low; k <= high; ++k)
            owner[k] = static_cast<int>(candidates.size());
        Candidate c;
        c.instrument = &instrument;
        c.pad = padOf(instrument);
        c.keyLow = low;
        c.keyHigh = high;
        // When narrowing cut the root key off, the nearest remaining key replaces it: root 40 with
        // keys 41-45 becomes 41.
        c.rootKey = std::clamp(instrument.rootKey, low, high);
        c.layers = std::move(layers);
        candidates.push_back(std::move(c));
    }
    if (candidates.empty()) {
        *error = "the kit has no instrument that can be played";
        return false;
    }

    // Toms placed by name rather than by a General MIDI key are spread over
    // the tom pads from low to high.
    std::vector<Candidate*> namedToms;
    // Collects pointers into candidates. They hold because the vector no longer grows, but they go
    // stale in the sort by pad further down, so the tom pads must be settled before it.
    for (Candidate& c : candidates) {
        const GmDrum* byKey = gmDrum(c.instrument->rootKey);
        // A tom with a true General MIDI tom key keeps the pad of that key and is not spread.
        const bool keyedTom = c.instrument->keyIsGm && byKey != nullptr &&
                              byKey->pad >= kFirstTomPad && byKey->pad <= kLastTomPad;
        if (c.pad >= kFirstTomPad && c.pad <= kLastTomPad && !keyedTom)
            namedToms.push_back(&c);
    }
    std::stable_sort(namedToms.begin(), namedToms.end(),
                     [](const Candidate* a, const Candidate* b) {
                         // Within one rank the lower root key comes first; toms equal in both keep
                         // their source order.
                         const int ra = tomRank(a->instrument->name);
                         const int rb = tomRank(b->instrument->name);
                         return ra != rb ? ra < rb : a->rootKey < b->rootKey;
                     });
    // Each on the pad its word suggests, or the next one up when a lower
    // tom took that; the rest share the high tom's pad.
    int previous = kFirstTomPad - 1;
    for (Candidate* tom : namedToms) {
        static const int kPadOfRank[] = {kFirstTomPad, kFirstTomPad + 2, kFirstTomPad + 3,
                                         kLastTomPad};
        // Two floor toms and a mid tom get kFirstTomPad, kFirstTomPad + 1 and kFirstTomPad + 3:
        // the second floor tom moves up by one, and the mid tom's own pad is still above that.
        // Once kLastTomPad is reached, the minimum holds all further toms there.
        tom->pad = std::min(kLastTomPad,
                            std::max(kPadOfRank[tomRank(tom->instrument->name)], previous + 1));
        previous = tom->pad;
    }

    // Voice groups: the hi-hats one group that lets one sound at a time;
    // each other choke group of the source a group of its own.
    std::set<int> hatChokes;
    // A full pass of its own, because an instrument that shares a choke group with a hi-hat may
    // come before that hi-hat in the list.
    for (const Candidate& c : candidates)
        if (isHatPad(c.pad) && c.instrument->chokeGroup >= 0)
            hatChokes.insert(c.instrument->chokeGroup);
    std::vector<std::pair<int, int>> chokeToGroup;
    int nextGroup = kHatGroup + 1;
    for (Candidate& c : candidates) {
        const int choke = c.instrument->chokeGroup;
        // An instrument off the hat pads joins the hat group too when the source lets it choke
        // with a hi-hat, so that the two still cut each other off.
        if (isHatPad(c.pad) || (choke >= 0 && hatChokes.count(choke) != 0)) {
            c.group = kHatGroup;
            continue;
        }
        if (choke < 0)
            continue;
        auto found = std::find_if(chokeToGroup.begin(), chokeToGroup.end(),
                                  [&](const std::pair<int, int>& p) { return p.first == choke; });
        // Source choke numbers can be anything, so map groups are handed out in order of first
        // appearance, from kHatGroup + 1 up to kLastGroup. When they run out, the instrument stays
        // in group 0 and the loss is noted.
        if (found != chokeToGroup.end()) {
            c.group = found->second;
        } else if (nextGroup <= kLastGroup) {
            chokeToGroup.emplace_back(choke, nextGroup);
            c.group = nextGroup++;
        } else {
            plan->dropped.push_back(c.instrument->name + ": choke group " + std::to_string(choke) +
                                    " (the map has no voice group left)");
        }
    }

    // Fixes the order of the map's zones and which of two equal names gets the number. The indices
    // in owner and the pointers in namedToms no longer match after this.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.pad != b.pad ? a.pad < b.pad : a.keyLow < b.keyLow;
                     });
    std::set<std::string> labels;
    std::set<std::string> files;
    for (Candidate& c : candidates) {
        const std::vector<std::string> words = wordsOf(c.instrument->name);
        std::string base = c.instrument->label.empty()
                               ? joinedName(words, kMaxZoneName)
                               : joinedName(wordsOf(c.instrument->label), kMaxZoneName);
        // A name without ASCII letters or digits yields no words; the General MIDI label of the
        // root key stands in, or else a name such as "Key36".
        if (base.empty()) {
            const GmDrum* gm = gmDrum(c.rootKey);
            base = gm != nullptr ? gm->label : "Key" + std::to_string(c.rootKey);
        }
        // The second of two instruments called "Snare" becomes "Snare2"; the comparison ignores
        // case.
        c.label = uniqueName(base, kMaxZoneName, &labels);
        // File names may be longer than zone names, so without a source label the stem is cut from
        // the full name again rather than taken from the shorter label.
        std::string stem = c.instrument->label.empty() ? joinedName(words, kMaxStem) : c.label;
        if (stem.empty())
            stem = c.label;
        PlannedInstrument row;
        row.pad = c.pad;
        row.name = c.label;
        row.sourceName = c.instrument->name;
        row.keyLow = c.keyLow;
        row.keyHigh = c.keyHigh;
        row.layers = static_cast<int>(c.layers.size());
        row.group = c.group;
        plan->instruments.push_back(row);
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const RangedLayer& r = c.layers[i];
            // Numbers appear only where there is something to tell apart. For "Snare" with two
            // layers, the second having three members, the files are Snare.1.wav, Snare.2.1.wav,
            // Snare.2.2.wav and Snare.2.3.wav.
            const std::string numbered =
                c.layers.size() > 1 ? stem + "." + std::to_string(i + 1) : stem;
            // The layer and its alternatives: one zone each, a set of them
            // when there are several.
            std::vector<const Layer*> members{r.layer};
            for (const Layer& alternative : r.layer->alternatives)
                members.push_back(&alternative);
            if (!alternatives && members.size() > 1) {
                plan->dropped.push_back(
                    c.instrument->name + ": " + std::to_string(members.size() - 1) +
                    " alternatives of velocities " + velocityText(r.low, r.high) +
                    " not imported (the first plays)");
                members.resize(1);
            }
            if (members.size() > kMaxSetMembers) {
                plan->dropped.push_back(
                    c.instrument->name + ": " + std::to_string(members.size() - kMaxSetMembers) +
                    " of " + std::to_string(members.size()) + " alternatives of velocities " +
                    velocityText(r.low, r.high) + " not imported (a set holds " +
                    std::to_string(kMaxSetMembers) + ")");
                members.resize(kMaxSetMembers);
            }
            // Sets are numbered from 1 through the whole plan, and 0 marks a zone without
            // alternatives. The count is taken after the cuts above, so a layer reduced to one
            // member uses up no number.
            const int set = members.size() > 1 ? ++plan->sets : 0;
            for (size_t m = 0; m < members.size(); ++m) {
                const Layer& member = *members[m];
                PlannedZone z;
                z.pad = c.pad;
                z.rootKey = c.rootKey;
                z.keyLow = c.keyLow;
                z.keyHigh = c.keyHigh;
                z.velocityLow = r.low;
                z.velocityHigh = r.high;
                z.name = c.label;
                // Layers that play the very same frames share one file: a
                // member repeated to weigh a random draw, renders that came
                // out the same.
                const PlannedZone* same = nullptr;
                // Searches the zones of all instruments planned so far, not just this layer's.
                // writeKit relies on the outcome: equal file names must mean equal frames, because
                // it writes a name once.
                for (const PlannedZone& earlier : plan->zones)
                    if (sameSample(earlier.layer->sample, member.sample)) {
                        same = &earlier;
                        break;
                    }
                const std::string file =
                    members.size() > 1 ? numbered + "." + std::to_string(m + 1) : numbered;
                // A shared file reserves no new name. Otherwise the name is made unique among all
                // files of the kit, with the extension included in the comparison.
                z.file = same != nullptr ? same->file
                                         : uniqueName(file, kMaxStem + 8, &files, ".wav") + ".wav";
                const double pan = std::clamp(member.pan, -1.0, 1.0);
                double left = 1.0 - pan;
                double right = 1.0 + pan;
                // Both laws leave a centred layer at 1.0 on each side. At pan 0.5 the general one
                // gives 0.5 left and 1.5 right, while Ratio only lowers the far side: 0.5 left and
                // 1.0 right.
                if (member.panLaw == PanLaw::Ratio) {
                    left = pan <= 0.0 ? 1.0 : 1.0 - pan;
                    right = pan >= 0.0 ? 1.0 : 1.0 + pan;
                }
                const std::string what = c.instrument->name + " layer " + member.sample.name;
                z.gainLeft = mapGain(member.gain * left, what, &plan->dropped);
                z.gainRight = mapGain(member.gain * right, what, &plan->dropped);
                z.group = c.group;
                // Every voice group, not just the hi-hats', lets one sound play at a time; zones
                // outside a group have no limit.
                z.groupLimit = c.group != 0 ? 1 : 0;
                z.set = set;
                // The first layer's mode holds for the whole set; the modes of its alternatives
                // are not consulted.
                z.mode = set != 0 ? r.layer->mode : AlternativeMode::RoundRobin;
                z.layer = &member;
                plan->zones.push_back(z);
            }
        }
    }
    return true;
}

namespace {

// Reduces free text to ASCII words with single blanks between them, so no separator or control
// character from a kit name gets into the map. Text without any such word becomes "imported".
std::string mapFieldText(const std::string& text) {
    std::string out;
    for (const std::string& word : wordsOf(text))
        out += (out.empty() ? "" : " ") + word;
    return out.empty() ? "imported" : out.substr(0, 200);
}

// One record per zone, in the order planKit left them. The folder is given once for the whole map,
// so the records carry bare file names.
std::string mapText(const KitPlan& plan, const std::string& kitName,
                    const std::string& folderField) {
    std::vector<mapfile::MapRecord> records;
    for (const PlannedZone& z : plan.zones) {
        mapfile::MapRecord r;
        r.pad = z.pad;
        r.rootKey = z.rootKey;
        r.name = z.name;
        r.file = z.file;
        r.velocityLow = z.velocityLow;
        r.velocityHigh = z.velocityHigh;
        r.keyLow = z.keyLow;
        r.keyHigh = z.keyHigh;
        r.gainLeft = z.gainLeft;
        r.gainRight = z.gainRight;
        r.group = z.group;
        r.groupLimit = z.groupLimit;
        r.set = z.set;
        r.mode = z.mode == AlternativeMode::Random ? mapfile::AlternativeMode::Random
                                                   : mapfile::AlternativeMode::RoundRobin;
        records.push_back(r);
    }
    return mapfile::sampleMapText(mapFieldText(kitName + " imported by tamo host"), folderField,
                                  records);
}

// A folder that is removed with its contents when the object goes, unless
// kept.
struct StagingFolder {
    // Set only after makeStaging has created the folder, so an early return cannot delete a folder
    // that this run did not make.
    fs::path path;
    ~StagingFolder() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

constexpr char kStagingPrefix[] = ".tamo-import-";

// The process id in a staging folder's name (".tamo-import-PID-N"); 0 for
// a name of any other form.
long stagingOwner(const std::string& name) {
    // sizeof counts the terminating zero, hence the 1 taken off.
    const size_t prefix = sizeof kStagingPrefix - 1;
    if (name.compare(0, prefix, kStagingPrefix) != 0)
        return 0;
    const size_t dash = name.find('-', prefix);
    // Both numbers must have at least one digit, and the first at most nine, which keeps std::stol
    // within range. In ".tamo-import-1234-77" the prefix ends at 13 and the dash is at 17, so the
    // four digits between give 1234.
    if (dash == std::string::npos || dash == prefix || dash + 1 >= name.size() || dash - prefix > 9)
        return 0;
    for (size_t i = prefix; i < name.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
    return std::stol(name.substr(prefix, dash - prefix));
}

// Staging lies in the bundle itself so that the final moves are normally renames within one file
// system, which need no copying. The process id in the name lets removeAbandonedStaging tell
// whether the owner is still running.
bool makeStaging(const fs::path& bundle, StagingFolder* staging, std::string* error) {
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = bundle / (kStagingPrefix + std::to_string(getpid()) + "-" +
                                             std::to_string(device() % 1000000));
        std::error_code code;
        if (fs::create_directory(candidate, code)) {
            staging->path = candidate;
            return true;
        }
        // create_directory returns false without an error when the folder already exists; only
        // then is another random number worth trying. A real error would come back each time, so
        // it ends the loop.
        if (code) {
            *error = "cannot write into " + bundle.string() + ": " + code.message();
            return false;
        }
    }
    *error = "cannot make a temporary folder in " + bundle.string();
    return false;
}

bool writeTextFile(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after close, which flushes the buffer, so a full disk is noticed as well as a failed
    // open or write.
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Creates the folders of `path` that are missing, outermost first, and
// lists them so they can go again.
bool createFolders(const fs::path& path, std::vector<fs::path>* created, std::string* error) {
    // Climbs from the path to the first folder that exists, which puts the innermost first; the
    // second loop runs backwards because a parent must exist before its child. The created list is
    // also filled when a later folder fails, so the caller can undo the part that was made.
    std::vector<fs::path> missing;
    for (fs::path p = path; !p.empty() && !fs::exists(p); p = p.parent_path())
        missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code code;
        if (!fs::create_directory(*it, code) && code) {
            *error = "cannot create " + it->string() + ": " + code.message();
            return false;
        }
        created->push_back(*it);
    }
    return true;
}

void removeEmptyFolders(const std::vector<fs::path>& created) {
    // Backwards, because an outer folder is empty only once the inner one is gone.
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        std::error_code ignored;
        fs::remove(*it, ignored); // only succeeds while empty
    }
}

} // namespace

std::vector<std::string> removeAbandonedStaging(const std::string& bundleFolder) {
    std::vector<std::string> removed;
    std::error_code code;
    for (const fs::directory_entry& entry : fs::directory_iterator(bundleFolder, code)) {
        const std::string name = entry.path().filename().string();
        const long owner = stagingOwner(name);
        // Names of any other form give 0 and are passed over, and so is this process's own
        // staging. An id of 0 must not reach kill, where it would mean the caller's whole process
        // group.
        if (owner <= 0 || owner == static_cast<long>(getpid()) || !entry.is_directory(code))
            continue;
        // Signal 0 only asks whether the process exists; EPERM means it does.
        if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        if (fs::remove_all(entry.path(), ignored) > 0)
            removed.push_back(name);
    }
    return removed;
}

// Checks the name and the targets first, then stages, then moves. Any return before the moves
// leaves the bundle's kits as they were, because the staging folder removes itself. The written
// record is filled in only on success.
bool writeKit(const KitPlan& plan, const std::string& kitName, const std::string& bundleFolder,
              WrittenKit* written, std::string* error, const WriteProgress& progress) {
    const std::string problem = kitNameProblem(kitName);
    if (!problem.empty()) {
        *error = problem;
        return false;
    }
    const fs::path bundle(bundleFolder);
    std::error_code code;
    if (!fs::is_directory(bundle, code)) {
        *error = "the bundle folder " + bundleFolder + " does not exist";
        return false;
    }
    const fs::path mapPath = bundle / (kitName + ".txt");
    // Checked early so that a name already in use is reported before any sample is rendered; it is
    // checked again just before the move.
    if (fs::exists(mapPath, code)) {
        *error = mapPath.string() + " already exists; remove it or choose another --name";
        return false;
    }

    // The sample folder's name, unused so far (compared without case).
    const fs::path importRoot = bundle / "Kits" / "Imported";
    std::set<std::string> takenFolders;
    if (fs::is_directory(importRoot, code))
        for (const fs::directory_entry& entry : fs::directory_iterator(importRoot, code))
            takenFolders.insert(lowerCase(entry.path().filename().string()));
    std::string stem = joinedName(wordsOf(kitName), kMaxStem);
    if (stem.empty())
        stem = "Kit";
    // If Kits/Imported already holds "MyKit" or "mykit", the new folder becomes "MyKit2". The
    // kit's name and its map file keep the name that was asked for.
    stem = uniqueName(stem, kMaxStem, &takenFolders);

    StagingFolder staging;
    if (!makeStaging(bundle, &staging, error))
        return false;
    const fs::path stagedSamples = staging.path / "samples";
    if (!fs::create_directory(stagedSamples, code)) {
        *error = "cannot create " + stagedSamples.string() + ": " + code.message();
        return false;
    }
    std::set<std::string> writtenFiles;
    for (size_t i = 0; i < plan.zones.size(); ++i) {
        const PlannedZone& zone = plan.zones[i];
        // Called before every zone, also those whose file is already written, so the count runs
        // evenly to the total. A callback returning false stops the import.
        if (progress && !progress(i, plan.zones.size())) {
            *error = "interrupted";
            return false;
        }
        // Zones that share frames share a file name, and the first of them has already written it.
        if (!writtenFiles.insert(zone.file).second)
            continue;
        SampleAudio audio;
        if (!readSample(zone.layer->sample, &audio, error) || !fitSample(&audio, error) ||
            !writeWave((stagedSamples / zone.file).string(), audio, error))
            return false;
    }
    // Uses the stem made unique above, which also names the folder on disk; the map finds its
    // samples only while the two agree.
    const std::string folderField = std::string(kImportFolder) + "\\" + stem;
    const fs::path stagedMap = staging.path / "map.txt";
    if (!writeTextFile(stagedMap, mapText(plan, kitName, folderField), error))
        return false;

    // The last point at which the callback can stop the import; no such stop can fall between the
    // two moves below.
    if (progress && !progress(plan.zones.size(), plan.zones.size())) {
        *error = "interrupted";
        return false;
    }

    // Into place: the samples first, then the map that points at them.
    std::vector<fs::path> created;
    const fs::path sampleFolder = importRoot / stem;
    if (!createFolders(importRoot, &created, error)) {
        removeEmptyFolders(created);
        return false;
    }
    // The whole folder moves in one rename, so it does not appear in place half filled.
    fs::rename(stagedSamples, sampleFolder, code);
    if (code) {
        *error = "cannot move the samples to " + sampleFolder.string() + ": " + code.message();
        removeEmptyFolders(created);
        return false;
    }
    // The existence test is needed because a rename would replace an existing file without an
    // error. If the file is there, the rename is skipped and code is still clear from the move
    // before, which is how the message tells the two cases apart.
    if (fs::exists(mapPath) || (fs::rename(stagedMap, mapPath, code), code)) {
        *error = "cannot move the map to " + mapPath.string() +
                 (code ? ": " + code.message() : ": it appeared meanwhile");
        // Reuses code, so it has to come after the message is built. Without the map nothing
        // refers to these samples, so they go again.
        fs::remove_all(sampleFolder, code);
        removeEmptyFolders(created);
        return false;
    }
    written->mapPath = mapPath.string();
    written->sampleFolder = sampleFolder.string();
    written->folderField = folderField;
    return true;
}

// Undoes a finished writeKit. The map goes first, so that it does not stay behind pointing at
// samples already deleted. Empty paths are skipped and errors are ignored, so a partly removed kit
// can be passed again.
void removeWrittenKit(const WrittenKit& written) {
    std::error_code ignored;
    if (!written.mapPath.empty())
        fs::remove(written.mapPath, ignored);
    if (!written.sampleFolder.empty()) {
        const fs::path folder(written.sampleFolder);
        fs::remove_all(folder, ignored);
        // Kits/Imported and Kits, when nothing else is in them.
        fs::remove(folder.parent_path(), ignored);
        // Has to follow the removal of the inner folder; fs::remove takes a directory only when it
        // is empty, so other imported kits keep both.
        fs::remove(folder.parent_path().parent_path(), ignored);
    }
}

// Works byte by byte. The cast matters because std::tolower is undefined for negative values,
// which bytes above 127 can be as plain char.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keys 36 to 36 read "36", and 36 to 38 read "36-38".
std::string keyText(int low, int high) {
    return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
}

} // namespace kitimport
