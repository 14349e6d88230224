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
#include <tuple>

#include "GmDrumMap.h"
#include "KitReaders.h"
#include "KitWriter.h"
#include "SourceFiles.h"
#include "SourceNumbers.h"

namespace kitimport {

namespace {

// Counts the includes below the main file: preprocess compares the stack before pushing, so 16
// nested files are read and the 17th is refused.
constexpr int kMaxIncludeDepth = 16;
// The text the preprocessor may produce, includes and expanded #defines
// counted: a few nested #defines can otherwise grow without bound.
constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;
// The longest $NAME a #define may have.
constexpr size_t kMaxDefineName = 256;
// Upper bound for offset and end, far enough below the 64-bit limit that adding 1 to `end` cannot
// overflow.
constexpr int64_t kMaxFrame = int64_t{1} << 40;

using Opcodes = std::map<std::string, std::string>;

// One object serves the main file and everything it includes. A #define made in an included file
// therefore still holds after the #include, and the byte count covers the whole text. The two
// stacks are pushed and popped together.
struct Preprocessor {
    std::string mainFolder;
    // Keys include the leading '$', as #define writes them.
    std::map<std::string, std::string> defines;
    std::vector<std::string> includeStack; // canonical paths
    std::vector<std::string> includeNames; // as the files name them
    size_t bytes = 0;                      // of text produced so far
};

bool readWholeFile(const std::string& path, std::string* text) {
    // Binary mode keeps the bytes as they are. A carriage return left at a line's end is a blank
    // to isBlank and gets trimmed with the others.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// The cast matters: std::isspace is undefined for negative values, which a plain char holds for
// bytes above 127 on many platforms.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string withoutBlockComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                break;
            // Keep the line count, so lines stay lines.
            out.append(
                static_cast<size_t>(std::count(text.begin() + i, text.begin() + close, '\n')),
                '\n');
            // Lands on the closing '/', which the loop's own increment then steps over.
            i = close + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// `line` with every $NAME replaced by its #define, in one pass: at each '$'
// the longest defined name wins ($KICK2 before $KICK), and replacements are
// not scanned again. False when the result would pass `room` bytes.
bool substitute(const std::string& line, const Preprocessor& pre, size_t room, std::string* out) {
    out->clear();
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '$' || pre.defines.empty()) {
            *out += line[i++];
        } else {
            // Takes in the longest run of name characters, so the tries below include the '$' and
            // at most kMaxDefineName characters.
            size_t end = i + 1;
            while (end < line.size() && end - i < kMaxDefineName && isNameChar(line[end]))
                ++end;
            bool replaced = false;
            // Shortens the name until one is defined: with just $A defined as 36, "$A1" fails,
            // "$A" matches, and the result is "361". It stops at length 2, as a bare '$' is no
            // name.
            for (size_t length = end - i; length >= 2 && !replaced; --length) {
                auto found = pre.defines.find(line.substr(i, length));
                if (found == pre.defines.end())
                    continue;
                *out += found->second;
                // Skips the name in the source line. The scan goes on behind it and not inside the
                // inserted value, so a value that mentions its own name cannot loop.
                i += length;
                replaced = true;
            }
            // A '$' that starts no defined name is copied as it stands, and the characters after
            // it are read as plain text.
            if (!replaced)
                *out += line[i++];
        }
        // Tested after every step, so a line that expands heavily stops at most one replacement
        // past the limit.
        if (out->size() > room)
            return false;
    }
    return true;
}

std::string tooLarge(const std::string& path) {
    return path + ": the SFZ text is larger than " + std::to_string(kMaxSourceBytes) +
           " bytes with its includes and #defines expanded";
}

// Gives the path of a cycle for the message, such as "a.sfz -> b.sfz -> a.sfz".
std::string includeChain(const Preprocessor& pre, const std::string& again) {
    std::string chain;
    for (const std::string& name : pre.includeNames)
        chain += name + " -> ";
    return chain + again;
}

// The text of `path` with includes inserted, defines replaced and comments
// removed.
bool preprocess(const std::string& path, Preprocessor* pre, std::string* out, std::string* error) {
    // Appends to `out` and calls itself for includes, so the included text lands where its
    // #include stood. A false return leaves the stacks as they are; it is passed up through every
    // level and ends the read.
    if (pre->includeStack.size() > static_cast<size_t>(kMaxIncludeDepth)) {
        *error = path + ": #include nested more than " + std::to_string(kMaxIncludeDepth) + " deep";
        return false;
    }
    std::error_code code;
    // Different spellings of a path come down to one, so a cycle is noticed even when a file is
    // named through "..".
    const std::string canonical = std::filesystem::weakly_canonical(path, code).string();
    if (std::find(pre->includeStack.begin(), pre->includeStack.end(), canonical) !=
        pre->includeStack.end()) {
        *error = "#include cycle: " + includeChain(*pre, path);
        return false;
    }
    std::string text;
    if (!readWholeFile(path, &text)) {
        *error = "cannot read " + path;
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3); // a UTF-8 byte order mark
    // A first test on the raw size, before the text is worked on. The count itself grows further
    // down, by what each line produces.
    if (pre->bytes + text.size() > kMaxSourceBytes) {
        *error = tooLarge(path);
        return false;
    }
    pre->includeStack.push_back(canonical);
    pre->includeNames.push_back(path);
    std::istringstream lines(withoutBlockComments(text));
    std::string line;
    std::string expanded;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::string where = path + " line " + std::to_string(lineNumber);
        const size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.erase(comment);
        const std::string stripped = trimmed(line);
        // Taken anew for each line, since #defines and included files raise the count as well as
        // plain lines.
        const size_t room = kMaxSourceBytes - pre->bytes;
        if (stripped.rfind("#define", 0) == 0) {
            std::istringstream words(stripped.substr(7));
            std::string name;
            words >> name;
            std::string value;
            std::getline(words, value);
            // The smallest name is '$' and one more character. substitute tries nothing longer
            // than kMaxDefineName, so a longer name could never match.
            if (name.size() < 2 || name[0] != '$' || name.size() > kMaxDefineName) {
                *error = where + ": #define needs a $NAME and a value";
                return false;
            }
            // Names in the value stand for what they mean now; the value
            // counts against the text's size, since every use copies it.
            if (!substitute(trimmed(value), *pre, room, &expanded)) {
                *error = tooLarge(path);
                return false;
            }
            pre->bytes += expanded.size();
            // A later #define of the same name replaces the earlier one for the text that follows;
            // lines already expanded keep the old value.
            pre->defines[name] = expanded;
            continue;
        }
        if (stripped.rfind("#include", 0) == 0) {
            // Names are replaced in the file name too, so a #define can choose the folder or the
            // file to include.
            if (!substitute(stripped.substr(8), *pre, room, &expanded)) {
                *error = tooLarge(path);
                return false;
            }
            const std::string rest = trimmed(expanded);
            if (rest.size() < 2 || rest.front() != '"' || rest.find('"', 1) == std::string::npos) {
                *error = where + ": #include needs a file name in quotes";
                return false;
            }
            // Takes what stands between the first two quotes; anything after the second one is
            // ignored.
            const std::string name = rest.substr(1, rest.find('"', 1) - 1);
            std::string found = findSourceFile(folderOf(path), name);
            if (found.empty())
                found = findSourceFile(pre->mainFolder, name);
            if (found.empty()) {
                *error = where + ": included file " + name + " not found";
                return false;
            }
            if (!preprocess(found, pre, out, error))
                return false;
            continue;
        }
        if (!substitute(line, *pre, room, &expanded)) {
            *error = tooLarge(path);
            return false;
        }
        // The extra byte is the newline that getline removed and that is put back below. parseSfz
        // needs it to find where values end.
        pre->bytes += expanded.size() + 1;
        *out += expanded;
        *out += '\n';
    }
    // Popped when the file is done, so the same file may be included again further on. A cycle is
    // a file that is still being read.
    pre->includeStack.pop_back();
    pre->includeNames.pop_back();
    return true;
}

// Where the value that starts at `from` ends: `lineEnd`, a header, or
// blanks followed by the next opcode's name and '='. Each character is
// looked at a bounded number of times, so a line of many opcodes reads in
// linear time.
size_t valueEnd(const std::string& text, size_t from, size_t lineEnd) {
    // In "Kick Hard.wav lokey=36" the first blank is followed by "Hard", which ends at '.', so the
    // value goes on. The second blank is followed by "lokey=", so the value ends there as "Kick
    // Hard.wav".
    for (size_t i = from; i < lineEnd; ++i) {
        // A header ends the value even without a blank before it, so a value cannot contain '<'.
        if (text[i] == '<')
            return i;
        if (!isBlank(text[i]))
            continue;
        size_t j = i;
        while (j < lineEnd && isBlank(text[j]))
            ++j;
        size_t k = j;
        while (k < lineEnd && isNameChar(text[k]))
            ++k;
        if ((k > j && k < lineEnd && text[k] == '=') || (j < lineEnd && text[j] == '<'))
            return i;
        // The blanks and the word after them belong to the value.
        i = k > j ? k - 1 : j - 1;
    }
    return lineEnd;
}

// A key as a number or a note name (c4 = 60, c#4, db4); -1 if neither or
// outside 0..127.
int parseKey(const std::string& text) {
    if (text.empty())
        return -1;
    int key = -1;
    // A first character that is a digit or a sign means a number, as note names start with a
    // letter. The result -1 stands for failure, so a key written as -1 reads as no key.
    if (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')
        return parseInteger(text, 0, 127, &key) ? key : -1;
    // Starts at a, while octaves start at c; that is why a and b hold the highest numbers.
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter < 'a' || letter > 'g')
        return -1;
    int semitone = kSemitones[letter - 'a'];
    size_t i = 1;
    // A 'b' in second place is a flat, in first place the note: bb3 is 11 - 1 = 10 semitones into
    // octave 3, key 58.
    if (i < text.size() && text[i] == '#') {
        ++semitone;
        ++i;
    } else if (i < text.size() && text[i] == 'b') {
        --semitone;
        ++i;
    }
    int octave = 0;
    const std::string digits = text.substr(i);
    // Refuses whatever follows the octave and also a '+', so "c4x" is no key.
    if (digits.empty() || digits.find_first_not_of("-0123456789") != std::string::npos ||
        !parseInteger(digits, -1, 9, &octave))
        return -1;
    // Octave -1 starts at key 0, so c-1 is 0 and g9 is 127, while g#9 gives 128 and is refused. An
    // accidental may cross the octave: cb4 is 59.
    key = (octave + 1) * 12 + semitone;
    return key >= 0 && key <= 127 ? key : -1;
}

// The opcodes this importer reads, or that describe what it does anyway.
bool isHandled(const std::string& name, const std::string& value) {
    // Decides what is reported as not imported. An opcode newly read by interpretSfz has to be
    // listed here as well, or the report will say it was left out.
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

// Sets of numbers that belong together. find answers the one number that stands for a set and
// takes an unknown number in as a set of its own.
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
        // Points x straight at the root, so later lookups are short.
        parent[x] = root;
        return root;
    }
    // The root of b's set comes to stand for both. After join(1, 2) and join(2, 3), find answers 3
    // for 1, 2 and 3.
    void join(long a, long b) { parent[find(a)] = find(b); }
};

struct Region {
    Opcodes opcodes;
    // Counted from 1 in the order of the text with its includes inserted; used in messages.
    int index;
};

// What the text says, before any of it is interpreted.
struct SfzDocument {
    Opcodes control;
    std::vector<Region> regions;
    // How often each skipped header occurs, for one line per kind in the report.
    std::map<std::string, int> droppedHeaders;
};

// Splits the preprocessed text into headers and opcodes; a region takes
// the opcodes of the headers above it and its own win.
bool parseSfz(const std::string& file, const std::string& text, SfzDocument* document,
              std::string* error) {
    enum class Level { None, Control, Global, Master, Group, Region, Ignored };
    Opcodes global, master, group;
    Level level = Level::None;
    size_t lineEnd = 0; // of the line `pos` is on
    bool lineKnown = false;
    for (size_t pos = 0; pos < text.size();) {
        // The line's end is looked up again only after `pos` has passed it, so a long line is not
        // searched once per opcode. At `lineEnd` itself `pos` is on the newline, which is skipped
        // as a blank.
        if (!lineKnown || pos > lineEnd) {
            lineEnd = text.find('\n', pos);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            lineKnown = true;
        }
        const char c = text[pos];
        if (isBlank(c)) {
            ++pos;
            continue;
        }
        if (c == '<') {
            const size_t close = text.find('>', pos);
            // A header must close on its own line; otherwise a stray '<' would swallow text up to
            // some later '>'.
            if (close == std::string::npos || close > lineEnd) {
                *error = file + ": a header is not closed with '>'";
                return false;
            }
            const std::string header = text.substr(pos + 1, close - pos - 1);
            pos = close + 1;
            if (header == "control") {
                level = Level::Control;
                document->control.clear();
            } else if (header == "global") {
                level = Level::Global;
                // A header empties its own level and those below it, so opcodes of an earlier
                // group do not reach regions under a new <global> or <master>.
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
                // Copied when the region starts, from the widest level to the nearest, with later
                // writes winning: volume=-6 in <global> and volume=-3 in <group> give -3. The
                // region's own opcodes are then written over this copy.
                Opcodes merged = global;
                for (const auto& [k, v] : master)
                    merged[k] = v;
                for (const auto& [k, v] : group)
                    merged[k] = v;
                document->regions.push_back(
                    {merged, static_cast<int>(document->regions.size()) + 1});
            } else if (header == "curve" || header == "effect" || header == "midi" ||
                       header == "sample") {
                // The opcodes below such a header are still parsed, so bad syntax there is an
                // error too, and then discarded.
                level = Level::Ignored;
                ++document->droppedHeaders[header];
            } else {
                *error = file + ": unknown header <" + printable(header.substr(0, 40)) + ">";
                return false;
            }
            continue;
        }
        size_t nameEnd = pos;
        while (nameEnd < lineEnd && isNameChar(text[nameEnd]))
            ++nameEnd;
        if (nameEnd == pos || nameEnd >= lineEnd || text[nameEnd] != '=') {
            *error = file + ": cannot read \"" +
                     printable(trimmed(text.substr(pos, std::min<size_t>(lineEnd - pos, 40)))) +
                     "\" (expected a header or name=value)";
            return false;
        }
        const std::string name = text.substr(pos, nameEnd - pos);
        const size_t end = valueEnd(text, nameEnd + 1, lineEnd);
        const std::string value = trimmed(text.substr(nameEnd + 1, end - nameEnd - 1));
        // `end` lies on a blank, a '<' or the line's end, each of which the next turn of the loop
        // handles.
        pos = end;
        switch (level) {
        case Level::None:
            *error = file + ": opcode " + name + " before any header";
            return false;
        case Level::Control:
            document->control[name] = value;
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
            // A region exists here, because this level is entered only where one is pushed.
            document->regions.back().opcodes[name] = value;
            break;
        case Level::Ignored:
            break;
        }
    }
    return true;
}

// A region as a layer of its instrument, with what decides its place in a
// set of alternatives.
struct RegionLayer {
    Layer layer;
    // Index into kit->instruments. An index stays valid while that vector grows; a pointer would
    // not.
    size_t instrument = 0;
    int sequencePosition = 0; // 0: not in a round robin
    int sequenceLength = 0;
    double randomLow = 0.0; // [lorand, hirand)
    double randomHigh = 1.0;
    // Set when either opcode is present, since the default limits 0 and 1 alone would not show
    // that a random choice was meant.
    bool random = false;
    std::string where;
};

// How many times each of `weights` (shares summing to 1) is repeated in a
// set of at most `limit` members so that even draws over the members come
// closest to the shares.
std::vector<int> memberCounts(const std::vector<double>& weights, size_t limit) {
    // One of each is the fallback: with more weights than `limit` the loop does not run, and every
    // region is kept once.
    std::vector<int> best(weights.size(), 1);
    double bestError = 1e9;
    // Tries each set size in turn. Shares of 0.75 and 0.25 first give counts 2 and 1, off by
    // 0.083; size 4 gives 3 and 1, which is exact.
    for (size_t total = weights.size(); total <= limit; ++total) {
        std::vector<int> counts;
        size_t sum = 0;
        for (double w : weights) {
            // At least 1, so a tiny share is still heard. This and the rounding can make the sum
            // differ from `total`, so the sum is checked and used for the error.
            counts.push_back(std::max(1, static_cast<int>(std::lround(w * total))));
            sum += static_cast<size_t>(counts.back());
        }
        if (sum > limit)
            continue;
        double error = 0.0;
        for (size_t i = 0; i < weights.size(); ++i)
            error = std::max(error, std::fabs(counts[i] / static_cast<double>(sum) - weights[i]));
        // The margin keeps the smaller set when a larger one is no better: two equal shares stay
        // at 1 and 1 instead of growing to 2 and 2.
        if (error + 1e-9 < bestError) {
            bestError = error;
            best = counts;
        }
    }
    return best;
}

// The regions of one instrument and velocity range as one layer: a round
// robin by seq_position, a random set by lorand/hirand, else the first.
void gatherAlternatives(std::vector<RegionLayer*> same, Kit* kit, Layer* out) {
    // `same` is not empty: interpretSfz makes an entry just when it has a region to put in it. The
    // vector is a copy, so sorting it leaves the caller's order alone.
    bool sequenced = false;
    bool random = false;
    for (const RegionLayer* r : same) {
        // A length or position of 1 alone is no round robin, since such a region plays on every
        // turn.
        sequenced = sequenced || r->sequenceLength > 1 || r->sequencePosition > 1;
        random = random || r->random;
    }
    if (sequenced && random)
        kit->dropped.push_back(same.front()->where +
                               ": seq_position and lorand/hirand on one key and velocity; the "
                               "round robin is imported, lorand/hirand left out");
    if (sequenced) {
        // Stable, so regions with equal positions keep the file's order. Regions without a
        // position hold 0 and come first.
        std::stable_sort(same.begin(), same.end(), [](const RegionLayer* a, const RegionLayer* b) {
            return a->sequencePosition < b->sequencePosition;
        });
        // The player counts 1..seq_length and is silent on a position no
        // region holds; the set cycles over the regions there are.
        int length = 0;
        for (const RegionLayer* r : same)
            length = std::max(length, r->sequenceLength);
        // Complete means positions 1 to n and a seq_length of n. Regions on 1, 2 and 4 with
        // seq_length 4 are three for four turns, so the change is reported and the set plays them
        // one after another.
        bool everyPosition = length == static_cast<int>(same.size());
        for (size_t i = 0; i < same.size() && everyPosition; ++i)
            everyPosition = same[i]->sequencePosition == static_cast<int>(i) + 1;
        if (!everyPosition)
            kit->dropped.push_back(same.front()->where + ": a round robin of seq_length " +
                                   std::to_string(length) + " with " + std::to_string(same.size()) +
                                   " regions on other positions; the set plays them in "
                                   "seq_position order, without silent turns");
        *out = same.front()->layer;
        out->mode = AlternativeMode::RoundRobin;
        for (size_t i = 1; i < same.size(); ++i)
            out->alternatives.push_back(same[i]->layer);
        return;
    }
    if (random) {
        std::vector<double> weights;
        std::vector<RegionLayer*> drawn;
        for (RegionLayer* r : same) {
            // Limits outside 0..1 are cut first: 0.5 to 1.5 is a share of 0.5. Equal or reversed
            // limits leave none.
            const double share =
                std::clamp(r->randomHigh, 0.0, 1.0) - std::clamp(r->randomLow, 0.0, 1.0);
            if (share <= 0.0) {
                kit->dropped.push_back(r->where + ": lorand/hirand leave it no share; left out");
                continue;
            }
            weights.push_back(share);
            drawn.push_back(r);
        }
        if (drawn.empty()) {
            *out = same.front()->layer;
            return;
        }
        double total = 0.0;
        for (double w : weights)
            total += w;
        // memberCounts expects shares that sum to 1: two regions of 0.3 each become 0.5 and 0.5.
        for (double& w : weights)
            w /= total;
        const std::vector<int> counts = memberCounts(weights, kMaxSetMembers);
        bool first = true;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Weight is expressed by repetition: counts of 3 and 1 give the members A, A, A, B, so
            // an even draw picks A three times in four.
            for (int n = 0; n < counts[i]; ++n) {
                if (first) {
                    *out = drawn[i]->layer;
                    out->mode = AlternativeMode::Random;
                    first = false;
                } else {
                    out->alternatives.push_back(drawn[i]->layer);
                }
            }
        }
        return;
    }
    *out = same.front()->layer;
    // Starts at 1, as the first region is the one kept; each other one gets its own line in the
    // report.
    for (size_t i = 1; i < same.size(); ++i)
        kit->dropped.push_back(same[i]->where + " (" + printable(same[i]->layer.sample.name) +
                               "): repeats the key and velocities of " + same.front()->where +
                               " without a round robin or random choice; the first plays");
}

// Turns the regions into instruments, one per key range.
bool interpretSfz(const std::string& file, const SfzDocument& document,
                  const std::string& mainFolder, Kit* kit, std::string* error) {
    for (const auto& [header, count] : document.droppedHeaders)
        kit->dropped.push_back("<" + header + "> header not imported (" + std::to_string(count) +
                               "x)");
    if (document.regions.empty()) {
        *error = file + " has no <region>";
        return false;
    }
    const Opcodes& control = document.control;
    // Answers an empty string for a missing opcode, so a missing and an empty one are treated
    // alike.
    auto controlValue = [&](const char* name) {
        auto it = control.find(name);
        return it == control.end() ? std::string() : it->second;
    };
    const std::string defaultPath = controlValue("default_path");
    int noteOffset = 0;
    int octaveOffset = 0;
    if (!controlValue("note_offset").empty() &&
        !parseInteger(controlValue("note_offset"), -127, 127, &noteOffset))
        kit->dropped.push_back(file +
                               ": <control> note_offset=" + printable(controlValue("note_offset")) +
                               " is not a key offset; the import goes on with 0");
    if (!controlValue("octave_offset").empty() &&
        !parseInteger(controlValue("octave_offset"), -10, 10, &octaveOffset))
        kit->dropped.push_back(
            file + ": <control> octave_offset=" + printable(controlValue("octave_offset")) +
            " is not an octave offset; the import goes on with 0");
    // note_offset=2 with octave_offset=-1 gives 2 - 12 = -10 keys.
    const int keyOffset = noteOffset + 12 * octaveOffset;
    for (const auto& [name, value] : control)
        if (!isHandled(name, value))
            kit->dropped.push_back("opcode " + name + "=" + printable(value) +
                                   " of <control> not imported");

    constexpr int kMaxGroup = 1 << 30;
    // 0 means no group, for a missing opcode as well as for one that is not a number in range.
    auto groupNumber = [&](const Opcodes& op, const char* name) {
        auto it = op.find(name);
        int value = 0;
        if (it != op.end() && !parseInteger(it->second, -kMaxGroup, kMaxGroup, &value))
            return 0;
        return value;
    };
    // Choke groups: a region of group G is stopped by regions of the group
    // its off_by names; the voice groups of the map cut both ways, so groups
    // joined by off_by become one.
    UnionFind chokes;
    // Groups that take part in an off_by on either side. One that is absent here cuts nothing and
    // gives its instruments no choke group.
    std::map<long, bool> choking;
    // A pass of its own before instruments are made, because a region near the end of the file can
    // still join groups used at its start.
    for (const Region& region : document.regions) {
        const int g = groupNumber(region.opcodes, "group");
        const int o = groupNumber(region.opcodes, "off_by");
        if (g == 0 || o == 0)
            continue;
        chokes.join(g, o);
        choking[g] = choking[o] = true;
    }

    std::map<std::string, int> unhandled;
    // From a key range to its instrument's index. Ranges must match exactly: 36..36 and 36..38
    // make two instruments.
    std::map<std::pair<int, int>, size_t> instrumentOf;
    std::vector<RegionLayer> regionLayers;
    for (const Region& region : document.regions) {
        const Opcodes& op = region.opcodes;
        auto get = [&](const char* name) -> std::string {
            auto it = op.find(name);
            return it == op.end() ? "" : it->second;
        };
        // Counted per region after inheritance, so one opcode in a <group> above ten regions
        // counts ten times. Regions left out below are counted too.
        for (const auto& [name, value] : op)
            if (!isHandled(name, value))
                ++unhandled[name];
        const std::string sampleName = get("sample");
        const std::string where = file + " region " + std::to_string(region.index);
        const std::string named = where + " (" + printable(sampleName) + ")";
        // A number the region cannot do without: refused, the region left out.
        auto refuse = [&](const char* name, const char* what) {
            // Only writes the report; the caller has to follow it with `continue` to leave the
            // region out.
            kit->dropped.push_back(named + ": " + name + "=" + printable(get(name)) + " is not " +
                                   what + "; the region is left out");
        };
        if (sampleName.empty()) {
            kit->dropped.push_back(where + ": no sample");
            continue;
        }
        if (sampleName[0] == '*') {
            kit->dropped.push_back(named + ": built-in sound not imported");
            continue;
        }
        const std::string trigger = get("trigger");
        if (trigger == "release" || trigger == "release_key") {
            kit->dropped.push_back(named + ": release trigger not imported");
            continue;
        }
        // default_path is put in front as plain text without a separator, so it may end in a slash
        // or in the start of a file name.
        const std::string path = findSourceFile(mainFolder, defaultPath + sampleName);
        if (path.empty()) {
            kit->dropped.push_back(named + ": sample " + printable(defaultPath + sampleName) +
                                   " not found; the region is left out");
            continue;
        }

        // Without key opcodes a region covers the whole keyboard around 60. `key` sets all three
        // values, and the more specific opcodes then override it: key=36 with hikey=38 gives
        // 36..38 with root 36.
        int keyLow = 0;
        int keyHigh = 127;
        int root = 60;
        if (!get("key").empty())
            keyLow = keyHigh = root = parseKey(get("key"));
        if (!get("lokey").empty())
            keyLow = parseKey(get("lokey"));
        if (!get("hikey").empty())
            keyHigh = parseKey(get("hikey"));
        if (!get("pitch_keycenter").empty())
            root = parseKey(get("pitch_keycenter"));
        // Tested before the offset is added, as a negative offset could otherwise not be told from
        // parseKey's -1.
        if (keyLow < 0 || keyHigh < 0 || root < 0) {
            kit->dropped.push_back(named + ": key is not a key 0..127; the region is left out");
            continue;
        }
        keyLow += keyOffset;
        keyHigh += keyOffset;
        root += keyOffset;
        // A root outside the range moves to its lowest key: lokey=36 and hikey=38 alone leave the
        // default 60, which becomes 36.
        if (root < keyLow || root > keyHigh)
            root = keyLow;

        RegionLayer entry;
        entry.where = where;
        Layer& layer = entry.layer;
        layer.sample.path = path;
        layer.sample.name = sampleName;
        // Without the opcode, the default range of Layer stays in place.
        if (!get("lovel").empty() && !parseInteger(get("lovel"), 0, 127, &layer.velocityLow)) {
            refuse("lovel", "a velocity 0..127");
            continue;
        }
        if (!get("hivel").empty() && !parseInteger(get("hivel"), 0, 127, &layer.velocityHigh)) {
            refuse("hivel", "a velocity 0..127");
            continue;
        }
        // In MIDI a note-on of velocity 0 means note off, so a range written from 0 starts at 1.
        layer.velocityLow = std::max(layer.velocityLow, 1);
        // Decibels beyond what any kit uses are held there (1e300 dB has no gain).
        layer.gain = decibelsToGain(std::clamp(
            checkedNumber(get("volume"), 0.0, where, "volume", &kit->dropped), -144.0, 48.0));
        // amplitude is a percentage applied on top of volume: 50 halves the gain that the decibels
        // gave.
        layer.gain *=
            checkedLevel(get("amplitude"), 100.0, where, "amplitude", &kit->dropped) / 100.0;
        // SFZ writes pan as -100..100, the layer holds -1..1; values beyond are held at the edge.
        layer.pan = std::clamp(checkedNumber(get("pan"), 0.0, where, "pan", &kit->dropped) / 100.0,
                               -1.0, 1.0);
        // Read before `end`, whose test compares against this start.
        if (!get("offset").empty() &&
            !parseInteger(get("offset"), int64_t{0}, kMaxFrame, &layer.sample.start)) {
            refuse("offset", "a frame of the sample");
            continue;
        }
        if (!get("end").empty()) {
            int64_t last = 0;
            if (!parseInteger(get("end"), int64_t{0}, kMaxFrame, &last) ||
                last < layer.sample.start) {
                kit->dropped.push_back(named + ": end " + printable(get("end")) +
                                       " leaves nothing to play; the region is left out");
                continue;
            }
            // Turns it into the exclusive end that readSample expects: offset=0 and end=999 play
            // 1000 frames.
            layer.sample.end = last + 1; // end names the last frame
        }
        if (layer.gain <= 0.0) {
            kit->dropped.push_back(named + ": silent (amplitude 0); left out");
            continue;
        }
        if (!get("seq_position").empty() &&
            !parseInteger(get("seq_position"), 1, 100, &entry.sequencePosition)) {
            refuse("seq_position", "a position 1..100");
            continue;
        }
        if (!get("seq_length").empty() &&
            !parseInteger(get("seq_length"), 1, 100, &entry.sequenceLength)) {
            refuse("seq_length", "a length 1..100");
            continue;
        }
        if (!get("lorand").empty() || !get("hirand").empty()) {
            entry.random = true;
            entry.randomLow = checkedNumber(get("lorand"), 0.0, where, "lorand", &kit->dropped);
            entry.randomHigh = checkedNumber(get("hirand"), 1.0, where, "hirand", &kit->dropped);
        }

        // The first region of a key range creates the instrument and decides its name, root and
        // choke group. Later regions of that range add layers only.
        const auto range = std::make_pair(keyLow, keyHigh);
        auto found = instrumentOf.find(range);
        if (found == instrumentOf.end()) {
            Instrument instrument;
            // The General MIDI label is used for a single key only, since a range of keys has no
            // one drum to be named after.
            const GmDrum* gm = gmDrum(root);
            instrument.name = fileStem(sampleName);
            if (gm != nullptr && keyLow == keyHigh)
                instrument.label = gm->label;
            instrument.rootKey = root;
            instrument.keyLow = keyLow;
            instrument.keyHigh = keyHigh;
            const int groupOf = groupNumber(op, "group");
            // find gives the same number to all groups joined by off_by, so an open hi-hat in
            // group 2 and a closed one in group 1 that cut each other share a choke group.
            if (groupOf != 0 && choking.count(groupOf) != 0)
                instrument.chokeGroup = static_cast<int>(chokes.find(groupOf));
            // The size before the push_back is the index the new instrument is about to get.
            found = instrumentOf.emplace(range, kit->instruments.size()).first;
            kit->instruments.push_back(instrument);
        }
        entry.instrument = found->second;
        regionLayers.push_back(std::move(entry));
    }
    for (const auto& [name, count] : unhandled)
        kit->dropped.push_back("opcode " + name + " not imported (" + std::to_string(count) +
                               (count == 1 ? " region)" : " regions)"));

    // The regions of one instrument and velocity range, in the file's order.
    using Cell = std::tuple<size_t, int, int>;
    // Holds pointers into regionLayers, so nothing may be added to that vector from here on.
    std::map<Cell, std::vector<RegionLayer*>> sameCell;
    // The map sorts by instrument and velocity; this list keeps the order in which the cells first
    // appear in the file.
    std::vector<Cell> order;
    for (RegionLayer& r : regionLayers) {
        const Cell cell{r.instrument, r.layer.velocityLow, r.layer.velocityHigh};
        if (sameCell.count(cell) == 0)
            order.push_back(cell);
        sameCell[cell].push_back(&r);
    }
    for (const Cell& cell : order) {
        Layer layer;
        gatherAlternatives(sameCell[cell], kit, &layer);
        // Each instrument was created together with a region layer, so each gets at least one
        // layer here.
        kit->instruments[std::get<0>(cell)].layers.push_back(std::move(layer));
    }
    return true;
}

} // namespace

// Three stages, each needing the one before: preprocess makes one flat text, parseSfz sorts it
// into headers and opcodes, interpretSfz fills the kit. Syntax errors stop the read, while a
// region with a bad value is left out and reported in kit->dropped. After a false return the kit
// may already hold a name and some report lines.
bool readSfzKit(const std::string& file, Kit* kit, std::string* error) {
    Preprocessor pre;
    pre.mainFolder = folderOf(file);
    std::string text;
    if (!preprocess(file, &pre, &text, error))
        return false;
    kit->name = fileStem(file);
    kit->recommendedVelocity = 1.0f;
    kit->playingAdvice = "Velocity 1 comes closest to the SFZ player's dynamics (here a note's "
                         "level follows its velocity linearly, there as its square)";
    SfzDocument document;
    return parseSfz(file, text, &document, error) &&
           interpretSfz(file, document, pre.mainFolder, kit, error);
}

} // namespace kitimport
