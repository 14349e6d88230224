/*
 * Turns an instrument's name into a suggested pad number. nameWords cuts the name into lower-case
 * words, and padFromName tests those words, first for hats in code of its own and then against a
 * pattern table. Both work only on their argument and constant data, so calls do not depend on one
 * another. Patterns are written in lower case because matching is case-sensitive and relies on
 * that splitting.
 */
#include "GmDrumMap.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "KitDescription.h"

namespace kitimport {

namespace {

// A pattern of one or two words; a word ending in '*' matches any word it
// begins. The more words a pattern matches, the more it says: "ride bell"
// is a bell, "bass drum" a kick, before "ride" or "drum" alone.
struct NamePattern {
    // A one-word entry leaves the second pointer null, and padFromName counts the words by that.
    const char* words[2];
    int pad;
};

constexpr int kTomPad = 10;
constexpr int kAnyTom = -1; // floor toms on the first tom pad, others higher

// Order matters among entries with the same number of words, since the earlier one wins: "Snare
// Clap" gives 4 because "clap*" stands before "snare*". An entry without '*' needs the whole word,
// so "tom" does not catch "tombak".
const NamePattern kPatterns[] = {
    {{"bass", "drum"}, 1},  {{"kick", "drum"}, 1},
    {{"side", "stick"}, 3}, {{"cross", "stick"}, 3},
    {{"snare", "rim*"}, 2}, {{"ride", "bell"}, 16},
    {{"cow", "bell"}, 18},  {{"agogo", "bell"}, 18},
    {{"bell", "tree"}, 16}, {{"floor", "tom*"}, 8},
    {{"ride", "cym*"}, 15}, {{"cowbell*"}, 18},
    {{"agogo*"}, 18},       {{"triangle*"}, 16},
    {{"bell*"}, 16},        {{"ride*"}, 15},
    {{"crash*"}, 14},       {{"china"}, 14},
    {{"chinese"}, 14},      {{"splash*"}, 14},
    {{"cym*"}, 14},         {{"tamb*"}, 17},
    {{"shak*"}, 17},        {{"marac*"}, 17},
    {{"cabasa"}, 17},       {{"vibra*"}, 17},
    {{"whistle*"}, 17},     {{"guiro"}, 17},
    {{"jingle*"}, 17},      {{"tom"}, kAnyTom},
    {{"toms"}, kAnyTom},    {{"tomtom"}, kAnyTom},
    {{"conga*"}, kAnyTom},  {{"bongo*"}, kAnyTom},
    {{"timbal*"}, kAnyTom}, {{"surdo"}, kAnyTom},
    {{"cuica"}, kAnyTom},   {{"tumba"}, kAnyTom},
    {{"quinto*"}, kAnyTom}, {{"taiko"}, kAnyTom},
    {{"clap*"}, 4},         {{"handclap*"}, 4},
    {{"castanet*"}, 4},     {{"snare*"}, 2},
    {{"snr"}, 2},           {{"sd"}, 2},
    {{"rim*"}, 3},          {{"stick*"}, 3},
    {{"clave*"}, 3},        {{"block"}, 3},
    {{"woodblock"}, 3},     {{"kick*"}, 1},
    {{"kik"}, 1},           {{"bd"}, 1},
    {{"bass"}, 1},          {{"bassdrum"}, 1},
};

bool wordMatches(const std::string& word, const char* pattern) {
    const std::string p = pattern;
    if (!p.empty() && p.back() == '*')
        return word.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0;
    return word == p;
}

bool hasWord(const std::vector<std::string>& words, const char* pattern) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return wordMatches(w, pattern); });
}

bool hasAnyWord(const std::vector<std::string>& words, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* p) { return hasWord(words, p); });
}

} // namespace

std::vector<std::string> nameWords(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        // Separators in a row, or at either end, add no empty words.
        if (!word.empty())
            words.push_back(lowerCase(word));
        word.clear();
    };
    auto kindOf = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isdigit(u) ? 1 : std::isupper(u) ? 2 : std::islower(u) ? 3 : 0;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Bytes from 128 up, such as those of UTF-8 letters, count as separators, so only ASCII
        // reaches the words.
        const int kind = static_cast<unsigned char>(c) < 128 ? kindOf(c) : 0;
        if (kind == 0) {
            finish();
            continue;
        }
        if (!word.empty()) {
            const int last = kindOf(word.back());
            // "Tom1" becomes tom, 1; left whole, it would miss the exact pattern "tom".
            const bool digitEdge = (kind == 1) != (last == 1);
            // "BassDrum" -> Bass Drum; "HHCl" -> HH Cl (the capital before a
            // small letter starts the word).
            const bool camel = kind == 2 && last == 3;
            const bool capitalRun =
                kind == 2 && last == 2 && i + 1 < name.size() && kindOf(name[i + 1]) == 3;
            if (digitEdge || camel || capitalRun)
                finish();
        }
        word += c;
    }
    // The last word has no separator after it to close it.
    finish();
    return words;
}

int padFromName(const std::string& name) {
    const std::vector<std::string> words = nameWords(name);
    // A hat is a hat whatever else it says ("Hi-Hat Cymbal"); its words
    // choose which.
    if (hasAnyWord(words, {"hat", "hats", "hihat*", "hh", "hatclosed", "hatopen"})) {
        // Pedal words are tested before open ones, so "Open Pedal Hat" gives 6. A hat with neither
        // counts as closed: "HHCl" gives 5.
        if (hasAnyWord(words, {"pedal*", "ped", "foot", "chick", "pdl"}))
            return 6;
        if (hasAnyWord(words, {"open*", "op", "semi*", "half", "hatopen"}))
            return 7;
        return 5;
    }
    const NamePattern* best = nullptr;
    int bestWords = 0;
    for (const NamePattern& pattern : kPatterns) {
        const int count = pattern.words[1] != nullptr ? 2 : 1;
        bool all = true;
        // The words may stand anywhere and in either order: "Tom 2 Floor" still matches "floor
        // tom*" and gives 8.
        for (int k = 0; k < count && all; ++k)
            all = hasWord(words, pattern.words[k]);
        // The strict comparison keeps the earlier entry on a tie.
        if (all && count > bestWords) {
            best = &pattern;
            bestWords = count;
        }
    }
    if (best == nullptr)
        return 0;
    // "Floor Tom" has its own two-word entry, so this test serves names like "Floor Conga".
    if (best->pad == kAnyTom)
        return hasWord(words, "floor") ? kFirstTomPad : kTomPad;
    return best->pad;
}

} // namespace kitimport
