// SFZ files. Text of headers (<control>, <global>, <master>, <group>,
// <region>, ...) each followed by opcodes name=value; a region takes the
// opcodes of the global, master and group headers above it and its own win.
// "#define $NAME value" replaces $NAME in the text after it; "#include
// "file"" inserts a file (found beside the including file, else beside the
// main one). A value runs to the end of its line or to the next opcode, so
// sample paths may hold blanks. Comments: // to the end of the line, /* */.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "GmDrumMap.h"
#include "KitReaders.h"
#include "SourceFiles.h"

namespace kitimport {

namespace {

constexpr int kMaxIncludeDepth = 16;
// Limit for the main file and its includes together, counted before comments are removed; a file
// included twice counts twice.
constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

using Opcodes = std::map<std::string, std::string>;

// One object is shared by the whole include recursion. A #define met inside an included file
// therefore stays in force after the #include line, and the byte count covers all files read so
// far.
struct Preprocessor {
    std::string mainFolder;
    std::vector<std::pair<std::string, std::string>> defines;
    // Files being read right now, outermost first, not those already finished. This catches cycles
    // while still letting one file be included several times in a row.
    std::vector<std::string> includeStack;
    size_t bytes = 0;
};

bool readWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string withoutBlockComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            // The search starts behind the opening mark, so the star of that mark cannot also
            // serve for closing. A comment that is never closed swallows the rest of the text.
            const size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                break;
            // Keep the line count, so lines stay lines.
            out.append(
                static_cast<size_t>(std::count(text.begin() + i, text.begin() + close, '\n')),
                '\n');
            i = close + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string substituted(const std::string& line, const Preprocessor& pre) {
    std::string out = line;
    // Longer names first, so $KICK2 is not taken for $KICK followed by 2.
    std::vector<const std::pair<std::string, std::string>*> order;
    for (const auto& define : pre.defines)
        order.push_back(&define);
    std::stable_sort(order.begin(), order.end(),
                     [](auto* a, auto* b) { return a->first.size() > b->first.size(); });
    // With $KICK as 35 and $KICK2 as 36, key=$KICK2 has to become key=36, not key=352. Each search
    // goes on behind the inserted value, so a value that contains its own name does not loop
    // forever.
    for (const auto* define : order) {
        for (size_t at = out.find(define->first); at != std::string::npos;
             at = out.find(define->first, at + define->second.size()))
            out.replace(at, define->first.size(), define->second);
    }
    return out;
}

// The text of `path` with includes inserted, defines replaced and comments
// removed.
bool preprocess(const std::string& path, Preprocessor* pre, std::string* out, std::string* error) {
    // The main file sees an empty stack, so 16 levels of includes below it are read and the
    // seventeenth is refused.
    if (pre->includeStack.size() > static_cast<size_t>(kMaxIncludeDepth)) {
        *error = path + ": #include nested more than " + std::to_string(kMaxIncludeDepth) + " deep";
        return false;
    }
    // Resolves links and dot-dot parts, so that one file reached by two spellings still counts as
    // the same file in the cycle check.
    const std::string canonical = std::filesystem::weakly_canonical(path).string();
    if (std::find(pre->includeStack.begin(), pre->includeStack.end(), canonical) !=
        pre->includeStack.end()) {
        *error = path + " includes itself";
        return false;
    }
    std::string text;
    if (!readWholeFile(path, &text)) {
        *error = "cannot read " + path;
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3); // a UTF-8 byte order mark
    pre->bytes += text.size();
    if (pre->bytes > kMaxSourceBytes) {
        *error = path + ": the SFZ text is larger than " + std::to_string(kMaxSourceBytes) +
                 " bytes with its includes";
        return false;
    }
    pre->includeStack.push_back(canonical);
    std::istringstream lines(withoutBlockComments(text));
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.erase(comment);
        const std::string stripped = trimmed(line);
        // Directives act at once and in reading order: a #define touches only the lines below it,
        // and leaves no line of its own in the output.
        if (stripped.rfind("#define", 0) == 0) {
            std::istringstream words(stripped.substr(7));
            std::string name;
            words >> name;
            std::string value;
            std::getline(words, value);
            if (name.size() < 2 || name[0] != '$') {
                *error = path + " line " + std::to_string(lineNumber) +
                         ": #define needs a $NAME and a value";
                return false;
            }
            pre->defines.emplace_back(name, trimmed(value));
            continue;
        }
        if (stripped.rfind("#include", 0) == 0) {
            const std::string rest = trimmed(substituted(stripped.substr(8), *pre));
            if (rest.size() < 2 || rest.front() != '"' || rest.find('"', 1) == std::string::npos) {
                *error = path + " line " + std::to_string(lineNumber) +
                         ": #include needs a file name in quotes";
                return false;
            }
            const std::string name = rest.substr(1, rest.find('"', 1) - 1);
            std::string found = findSourceFile(folderOf(path), name);
            if (found.empty())
                found = findSourceFile(pre->mainFolder, name);
            if (found.empty()) {
                *error = path + " line " + std::to_string(lineNumber) + ": included file " + name +
                         " not found";
                return false;
            }
            // The included text is appended to the same output, at the place of the directive; a
            // failure inside has already set the message.
            if (!preprocess(found, pre, out, error))
                return false;
            continue;
        }
        *out += substituted(line, *pre);
        *out += '\n';
    }
    pre->includeStack.pop_back();
    return true;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Where the value that starts at `from` ends: the end of the line, a header,
// or blanks followed by the next opcode's name and '='.
size_t valueEnd(const std::string& text, size_t from) {
    size_t lineEnd = text.find('\n', from);
    if (lineEnd == std::string::npos)
        lineEnd = text.size();
    // In "sample=My Kick.wav key=36" the first blank is followed by Kick and a dot, so the value
    // goes on; the second is followed by key and an equals sign, so it ends there. Blanks at the
    // end of the line match neither test and stay in the value; the caller trims them.
    for (size_t i = from; i < lineEnd; ++i) {
        if (text[i] == '<')
            return i;
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            continue;
        size_t j = i;
        while (j < lineEnd && std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        size_t k = j;
        while (k < lineEnd && isNameChar(text[k]))
            ++k;
        if ((k > j && k < lineEnd && text[k] == '=') || (j < lineEnd && text[j] == '<'))
            return i;
    }
    return lineEnd;
}

// A key as a number or a note name (c4 = 60, c#4, db4); -1 if neither.
int parseKey(const std::string& text) {
    if (text.empty())
        return -1;
    // A negative number comes back as it is, so callers must test for below zero, not for -1. Text
    // after the digits, as in 36x, gives -1.
    if (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-') {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        return *end == '\0' ? static_cast<int>(value) : -1;
    }
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter < 'a' || letter > 'g')
        return -1;
    // Octaves start at c, with c-1 as 0: a4 is (4 + 1) * 12 + 9 = 69. Only the second character is
    // read as an accidental, so b4 is 71 and bb4 is 70.
    int semitone = kSemitones[letter - 'a'];
    size_t i = 1;
    if (i < text.size() && text[i] == '#') {
        ++semitone;
        ++i;
    } else if (i < text.size() && text[i] == 'b') {
        --semitone;
        ++i;
    }
    char* end = nullptr;
    const long octave = std::strtol(text.c_str() + i, &end, 10);
    if (end == text.c_str() + i || *end != '\0')
        return -1;
    return static_cast<int>((octave + 1) * 12 + semitone);
}

bool parseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The whole text must be one finite number, so empty text, 12abc, inf and nan fail. An opcode
    // that is absent reaches this as empty text, which is how callers fall back to their defaults.
    // The target is overwritten even on failure, so it may be used only after true.
    return end != text.c_str() && *end == '\0' && std::isfinite(*value);
}

struct Region {
    Opcodes opcodes;
    int index;
};

// The opcodes this importer reads, or that describe what it does anyway.
bool isHandled(const std::string& name, const std::string& value) {
    static const char* const kRead[] = {
        "sample",  "key",          "lokey",        "hikey",        "pitch_keycenter", "lovel",
        "hivel",   "volume",       "amplitude",    "pan",          "group",           "off_by",
        "offset",  "end",          "seq_position", "seq_length",   "lorand",          "hirand",
        "trigger", "default_path", "note_offset",  "octave_offset"};
    for (const char* read : kRead)
        if (name == read)
            return true;
    // One-shot playback without pitch tracking is how the module plays.
    if (name == "loop_mode")
        return value == "one_shot" || value == "no_loop";
    if (name == "pitch_keytrack")
        return value == "0";
    return false;
}

// Finds out which numbers belong together. Each points at a parent, and a root at itself; a number
// not met before becomes its own root. After join(1, 2) and join(2, 3), find(1) walks 1, 2, 3,
// answers 3 and points 1 straight at it.
struct UnionFind {
    std::map<long, long> parent;
    long find(long x) {
        auto it = parent.find(x);
        if (it == parent.end()) {
            parent[x] = x;
            return x;
        }
        if (it->second == x)
            return x;
        const long root = find(it->second);
        parent[x] = root;
        return root;
    }
    void join(long a, long b) { parent[find(a)] = find(b); }
};

} // namespace

// Works in three steps: preprocess makes one text, the scan turns it into regions that already
// hold their inherited opcodes, and the last loop gathers these by key range into instruments with
// layers. Broken syntax or a missing sample fails the whole import; a region that cannot be
// carried over is noted in kit->dropped and skipped. On false the kit may be partly filled.
bool readSfzKit(const std::string& file, Kit* kit, std::string* error) {
    Preprocessor pre;
    pre.mainFolder = folderOf(file);
    std::string text;
    if (!preprocess(file, &pre, &text, error))
        return false;
    kit->name = fileStem(file);

    // Says where the next name=value goes. Opcodes below an ignored header are still parsed, to
    // get past them, but stored nowhere.
    enum class Level { None, Control, Global, Master, Group, Region, Ignored };
    Opcodes control, global, master, group;
    std::vector<Region> regions;
    Level level = Level::None;
    std::map<std::string, int> droppedHeaders;
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos;
            continue;
        }
        if (c == '<') {
            const size_t close = text.find('>', pos);
            if (close == std::string::npos) {
                *error = file + ": a header is not closed with '>'";
                return false;
            }
            const std::string header = text.substr(pos + 1, close - pos - 1);
            pos = close + 1;
            if (header == "control") {
                level = Level::Control;
                control.clear();
            } else if (header == "global") {
                level = Level::Global;
                // A wider header ends the narrower ones: after a new global header the old master
                // and group opcodes no longer reach later regions. A master header clears the
                // group in the same way.
                global.clear();
                master.clear();
                group.clear();
            } else if (header == "master") {
                level = Level::Master;
                master.clear();
                group.clear();
            } else if (header == "group") {
                level = Level::Group;
                group.clear();
            } else if (header == "region") {
                level = Level::Region;
                // A region starts with the opcodes of the headers above it.
                Opcodes merged = global;
                // The copy runs from widest to narrowest, so the nearest header wins: volume=-6
                // under global and volume=-3 under group give -3. It is taken when the region
                // header is met, and the region's own opcodes are written over it afterwards.
                for (const auto& [k, v] : master)
                    merged[k] = v;
                for (const auto& [k, v] : group)
                    merged[k] = v;
                regions.push_back({merged, static_cast<int>(regions.size()) + 1});
            } else if (header == "curve" || header == "effect" || header == "midi" ||
                       header == "sample") {
                level = Level::Ignored;
                ++droppedHeaders[header];
            } else {
                *error = file + ": unknown header <" + header + ">";
                return false;
            }
            continue;
        }
        size_t nameEnd = pos;
        while (nameEnd < text.size() && isNameChar(text[nameEnd]))
            ++nameEnd;
        if (nameEnd == pos || nameEnd >= text.size() || text[nameEnd] != '=') {
            const size_t lineEnd = text.find('\n', pos);
            *error = file + ": cannot read \"" +
                     trimmed(text.substr(pos, std::min<size_t>(lineEnd - pos, 40))) +
                     "\" (expected a header or name=value)";
            return false;
        }
        const std::string name = text.substr(pos, nameEnd - pos);
        const size_t end = valueEnd(text, nameEnd + 1);
        // An empty value is kept as an empty string, so a bare sample= in a region hides the
        // group's sample.
        const std::string value = trimmed(text.substr(nameEnd + 1, end - nameEnd - 1));
        pos = end;
        switch (level) {
        case Level::None:
            *error = file + ": opcode " + name + " before any header";
            return false;
        case Level::Control:
            control[name] = value;
            break;
        case Level::Global:
            global[name] = value;
            break;
        case Level::Master:
            master[name] = value;
            break;
        case Level::Group:
            group[name] = value;
            break;
        case Level::Region:
            regions.back().opcodes[name] = value;
            break;
        case Level::Ignored:
            break;
        }
    }
    for (const auto& [header, count] : droppedHeaders)
        kit->dropped.push_back("<" + header + "> header not imported (" + std::to_string(count) +
                               "x)");
    if (regions.empty()) {
        *error = file + " has no <region>";
        return false;
    }
    const std::string defaultPath = control.count("default_path") ? control["default_path"] : "";
    double keyOffset = 0.0;
    double number = 0.0;
    // Both offsets add up in semitones: note_offset=2 with octave_offset=-1 gives 2 - 12 = -10,
    // which turns key 60 into 50.
    if (control.count("note_offset") && parseNumber(control["note_offset"], &number))
        keyOffset += number;
    if (control.count("octave_offset") && parseNumber(control["octave_offset"], &number))
        keyOffset += 12.0 * number;
    for (const auto& [name, value] : control)
        if (!isHandled(name, value))
            kit->dropped.push_back("opcode " + name + "=" + value + " of <control> not imported");

    // Choke groups: a region of group G is stopped by regions of the group
    // its off_by names; the voice groups of the map cut both ways, so groups
    // joined by off_by become one.
    UnionFind chokes;
    // Numbers seen on either side of an off_by. It is needed besides the sets because chokes.find
    // answers for any number, even one that chokes nothing.
    std::map<long, bool> choking;
    // All joins are made before any instrument is built, since a later region can still merge two
    // sets and change the root that stands for them.
    for (const Region& region : regions) {
        auto offBy = region.opcodes.find("off_by");
        auto groupOf = region.opcodes.find("group");
        if (offBy == region.opcodes.end() || groupOf == region.opcodes.end())
            continue;
        const long g = std::strtol(groupOf->second.c_str(), nullptr, 10);
        const long o = std::strtol(offBy->second.c_str(), nullptr, 10);
        if (g == 0 || o == 0)
            continue;
        chokes.join(g, o);
        choking[g] = choking[o] = true;
    }

    // Counts regions, not lines of the source: an opcode in a group header above four regions
    // counts four times, and regions dropped further down count as well.
    std::map<std::string, int> unhandled;
    std::map<std::pair<int, int>, size_t> instrumentOf;
    for (const Region& region : regions) {
        const Opcodes& op = region.opcodes;
        const std::string where = "region " + std::to_string(region.index);
        auto get = [&](const char* name) -> std::string {
            auto it = op.find(name);
            return it == op.end() ? "" : it->second;
        };
        for (const auto& [name, value] : op)
            if (!isHandled(name, value))
                ++unhandled[name];
        std::string sampleName = get("sample");
        if (sampleName.empty()) {
            kit->dropped.push_back(where + ": no sample");
            continue;
        }
        if (sampleName[0] == '*') {
            kit->dropped.push_back(where + ": built-in sound " + sampleName + " not imported");
            continue;
        }
        const std::string trigger = get("trigger");
        if (trigger == "release" || trigger == "release_key") {
            kit->dropped.push_back(where + " (" + sampleName + "): release trigger not imported");
            continue;
        }
        const std::string seqPosition = get("seq_position");
        if (!seqPosition.empty() && seqPosition != "1") {
            kit->dropped.push_back(where + " (" + sampleName + "): round robin alternative " +
                                   seqPosition + " (the first plays)");
            continue;
        }
        // Only alternatives whose range begins at 0 are kept. Of lorand=0 hirand=0.5 and
        // lorand=0.5 hirand=1 the second is dropped; a region without lorand fails the parse and
        // stays.
        if (parseNumber(get("lorand"), &number) && number > 0.0) {
            kit->dropped.push_back(where + " (" + sampleName + "): random alternative from " +
                                   get("lorand") + " (the first plays)");
            continue;
        }
        // default_path is put in front as plain text, with no slash added, and the search starts
        // from the main file's folder even for regions from an include. It comes after the checks
        // above, so a missing file of a dropped region stops nothing.
        const std::string path = findSourceFile(pre.mainFolder, defaultPath + sampleName);
        if (path.empty()) {
            *error = file + " " + where + ": sample " + defaultPath + sampleName + " not found";
            return false;
        }

        int keyLow = 0;
        int keyHigh = 127;
        int root = 60;
        const std::string key = get("key");
        if (!key.empty()) {
            // Order matters: key sets all three, and the more special opcodes then overrule it.
            // key=36 with hikey=38 spans 36 to 38 with root 36.
            keyLow = keyHigh = root = parseKey(key);
        }
        if (!get("lokey").empty())
            keyLow = parseKey(get("lokey"));
        if (!get("hikey").empty())
            keyHigh = parseKey(get("hikey"));
        if (!get("pitch_keycenter").empty())
            root = parseKey(get("pitch_keycenter"));
        // Tested before the offset is added; a failed key of -1 with an offset of 12 would
        // otherwise pass as 11.
        if (keyLow < 0 || keyHigh < 0 || root < 0) {
            kit->dropped.push_back(where + " (" + sampleName + "): key is not a key");
            continue;
        }
        const int offset = static_cast<int>(keyOffset);
        keyLow += offset;
        keyHigh += offset;
        root += offset;
        // The root should be a key that plays the region, since gmDrum looks the drum up by it. A
        // region on key 36 with pitch_keycenter=60 gets root 36.
        if (root < keyLow || root > keyHigh)
            root = keyLow;

        Layer layer;
        layer.sample.path = path;
        layer.sample.name = sampleName;
        double value = 0.0;
        layer.velocityLow = parseNumber(get("lovel"), &value) ? static_cast<int>(value) : 1;
        layer.velocityHigh = parseNumber(get("hivel"), &value) ? static_cast<int>(value) : 127;
        layer.velocityLow = std::max(layer.velocityLow, 1);
        if (parseNumber(get("volume"), &value))
            layer.gain *= decibelsToGain(value);
        if (parseNumber(get("amplitude"), &value))
            layer.gain *= value / 100.0;
        if (parseNumber(get("pan"), &value))
            layer.pan = std::clamp(value / 100.0, -1.0, 1.0);
        if (parseNumber(get("offset"), &value) && value > 0.0)
            layer.sample.start = static_cast<int64_t>(value);
        // Read after offset, because the end is checked against the start. sample.end is the first
        // frame not played, so end=99 is stored as 100, and an end equal to the offset still plays
        // one frame.
        if (parseNumber(get("end"), &value)) {
            if (value < 0.0 || value < static_cast<double>(layer.sample.start)) {
                kit->dropped.push_back(where + " (" + sampleName + "): end " + get("end") +
                                       " leaves nothing to play");
                continue;
            }
            layer.sample.end = static_cast<int64_t>(value) + 1; // end names the last frame
        }
        if (layer.gain <= 0.0) {
            kit->dropped.push_back(where + " (" + sampleName + "): silent (amplitude 0)");
            continue;
        }

        // Regions with the same key range become layers of one instrument. Name, label, root and
        // choke group come from the first of them that was kept; later ones add only a layer.
        const auto range = std::make_pair(keyLow, keyHigh);
        auto found = instrumentOf.find(range);
        if (found == instrumentOf.end()) {
            Instrument instrument;
            const GmDrum gm = gmDrum(root);
            instrument.name = fileStem(sampleName);
            if (gm.name != nullptr && keyLow == keyHigh)
                instrument.label = gm.name;
            instrument.rootKey = root;
            instrument.keyLow = keyLow;
            instrument.keyHigh = keyHigh;
            const long groupNumber = std::strtol(get("group").c_str(), nullptr, 10);
            // The root of the joined set serves as the group's number, so groups 1 and 2 linked by
            // off_by give their instruments the same one.
            if (groupNumber != 0 && choking.count(groupNumber) != 0)
                instrument.chokeGroup = static_cast<int>(chokes.find(groupNumber));
            found = instrumentOf.emplace(range, kit->instruments.size()).first;
            kit->instruments.push_back(instrument);
        }
        kit->instruments[found->second].layers.push_back(layer);
    }
    for (const auto& [name, count] : unhandled)
        kit->dropped.push_back("opcode " + name + " not imported (" + std::to_string(count) +
                               (count == 1 ? " region)" : " regions)"));
    // True is returned even when every region was dropped; planKit is where a kit with nothing to
    // play is refused.
    return true;
}

} // namespace kitimport
