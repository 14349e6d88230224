/*
 * Judges a kit's sounds against those of a reference. The hardest layer of each key is given a
 * family, by key for mapped rows and by file name for loose ones. For each measure, the reference
 * rows of that family span a range, which is widened by the measure's tolerance; a value outside
 * it becomes a Deviation. The reference is not cut down to its hardest layers, so its softer ones
 * widen the range too.
 */
#include "KitReport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace kitreport {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool has(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// The numbers are General MIDI percussion keys. A key not listed gives None, which keeps its row
// out of the comparison.
Family familyOfKey(int key) {
    switch (key) {
    case 35:
    case 36:
        return Family::Kick;
    case 38:
    case 40:
        return Family::Snare;
    case 37:
        return Family::Stick;
    case 39:
        return Family::Clap;
    case 42:
        return Family::HatClosed;
    case 44:
        return Family::HatPedal;
    case 46:
        return Family::HatOpen;
    case 41:
    case 43:
    case 45:
    case 47:
    case 48:
    case 50:
        return Family::Tom;
    case 49:
    case 57:
        return Family::Crash;
    case 52:
        return Family::China;
    case 55:
        return Family::Splash;
    case 51:
    case 59:
        return Family::Ride;
    case 53:
        return Family::Bell;
    case 54:
        return Family::Tambourine;
    case 56:
        return Family::Cowbell;
    default:
        return Family::None;
    }
}

// The words sample libraries name their files with. A rim shot and a half
// open hat are strokes of their own, set against nothing here.
Family familyOfName(const std::string& fileName) {
    // The first word found decides, so the order of the tests is part of the rule: a word
    // contained in another, or one that names a special stroke, has to be tried before the more
    // general one.
    const std::string name = lowered(fileName);
    // Must come before "bell", which "cowbell" contains.
    if (has(name, "cowbell")) {
        return Family::Cowbell;
    }
    // Stands before "ride" so that "ride_bell" is a bell and not a ride.
    if (has(name, "bell")) {
        return Family::Bell;
    }
    // Stands before "snare" and "open": "snare_rimshot" and "hat_semiopen" would otherwise be
    // taken for a plain snare and an open hat.
    if (has(name, "rimshot") || has(name, "semiopen") || has(name, "half")) {
        return Family::None;
    }
    // Tried before "snare", so "snare_sidestick" is a stick.
    if (has(name, "stick")) {
        return Family::Stick;
    }
    if (has(name, "kick") || has(name, "bassdrum") || has(name, "bass drum")) {
        return Family::Kick;
    }
    // Coming before "tom" matters here: "snare_bottom" contains that word as well.
    if (has(name, "snare")) {
        return Family::Snare;
    }
    if (has(name, "clap")) {
        return Family::Clap;
    }
    // Hats are known by the stroke alone; a name that says just "hihat" matches none of the three
    // tests and ends as None.
    if (has(name, "closed")) {
        return Family::HatClosed;
    }
    if (has(name, "pedal")) {
        return Family::HatPedal;
    }
    if (has(name, "open")) {
        return Family::HatOpen;
    }
    if (has(name, "tom")) {
        return Family::Tom;
    }
    if (has(name, "crash")) {
        return Family::Crash;
    }
    if (has(name, "china")) {
        return Family::China;
    }
    if (has(name, "splash")) {
        return Family::Splash;
    }
    if (has(name, "ride")) {
        return Family::Ride;
    }
    if (has(name, "tamb")) {
        return Family::Tambourine;
    }
    return Family::None;
}

// How far past the reference's span a measure may lie before it counts as
// outside: a fraction for times, frequencies and ratios, decibels for band
// shares, a share or a count for the lines.
enum class Tolerance { Ratio, Decibels, Share, Count };

// One line of the comparison: the label a Deviation carries, how far the range is widened, and how
// to fetch the value from a row. With tomsOnly set, rows of other families skip the measure.
struct MeasureSpec {
    const char* name;
    Tolerance tolerance;
    std::function<double(const ReportRow&)> value;
    bool tomsOnly = false;
};

const std::vector<MeasureSpec>& measureSpecs() {
    // Built on the first call and kept, so the comparison loops can ask for the table again at no
    // cost.
    static const std::vector<MeasureSpec> specs = {
        {"attack s", Tolerance::Ratio, [](const ReportRow& r) { return r.measures.attack; }},
        {"decay20 s", Tolerance::Ratio, [](const ReportRow& r) { return r.measures.decay20; }},
        {"within 20 dB s", Tolerance::Ratio,
         [](const ReportRow& r) { return r.character.within20; }},
        {"centroid Hz", Tolerance::Ratio, [](const ReportRow& r) { return r.measures.centroidHz; }},
        {"rolloff90 Hz", Tolerance::Ratio,
         [](const ReportRow& r) { return r.measures.rolloff90Hz; }},
        {"<150 Hz dB", Tolerance::Decibels,
         [](const ReportRow& r) { return r.measures.below150Db; }},
        {"150-500 Hz dB", Tolerance::Decibels,
         [](const ReportRow& r) { return r.measures.body150to500Db; }},
        {"500-2k dB", Tolerance::Decibels,
         [](const ReportRow& r) { return r.measures.mid500to2kDb; }},
        {">1 kHz dB", Tolerance::Decibels, [](const ReportRow& r) { return r.measures.above1kDb; }},
        {"flatness", Tolerance::Ratio, [](const ReportRow& r) { return r.measures.flatness; }},
        {"line share", Tolerance::Share, [](const ReportRow& r) { return r.character.lineShare; }},
        {"lines", Tolerance::Count, [](const ReportRow& r) { return r.character.lines; }},
        {"tail/strike", Tolerance::Ratio,
         [](const ReportRow& r) { return r.character.tailToStrike; }},
        {"strike glide", Tolerance::Ratio,
         [](const ReportRow& r) { return r.character.strikeGlide; }, true},
    };
    return specs;
}

// Widens the range in place, so low and high must already hold the reference's span. A Ratio range
// of 2 to 4 becomes about 1.74 to 4.6, and a Count range of 3 to 5 becomes 2 to 6. A Ratio bound
// of 0 stays at 0, since scaling cannot move it.
void widen(Tolerance t, double& low, double& high) {
    switch (t) {
    case Tolerance::Ratio:
        low /= 1.15;
        high *= 1.15;
        return;
    case Tolerance::Decibels:
        low -= 1.5;
        high += 1.5;
        return;
    case Tolerance::Share:
        low -= 0.03;
        high += 0.03;
        return;
    case Tolerance::Count:
        low -= 1.0;
        high += 1.0;
        return;
    }
}

// The hardest layer of every key (the first member of a set), or every
// loose file.
std::vector<const ReportRow*> hardestRows(const std::vector<ReportRow>& rows) {
    // The pointers lead into `rows`, so the caller must keep that vector alive and unchanged while
    // using them.
    std::vector<const ReportRow*> picked;
    // Holds each key's position in `picked`, so a harder layer found later takes the place of the
    // softer one and the order of first appearance is kept.
    std::map<int, std::size_t> byKey;
    for (const ReportRow& r : rows) {
        if (!r.error.empty()) {
            continue;
        }
        // Pad 0 marks a loose file, which has no key or layers to choose between.
        if (r.pad == 0) {
            picked.push_back(&r);
            continue;
        }
        const auto it = byKey.find(r.rootKey);
        if (it == byKey.end()) {
            byKey[r.rootKey] = picked.size();
            // The test is strict, so of several rows with the same lower velocity the first stays.
            // With layers 1-63 and 64-127 on key 38, the second replaces the first.
            picked.push_back(&r);
        } else if (r.velocityLow > picked[it->second]->velocityLow) {
            picked[it->second] = &r;
        }
    }
    return picked;
}

} // namespace

Family familyOf(const ReportRow& row) {
    // Rows from a map number their pads from 1, so a pad of 0 means there is no key to go by and
    // the name has to serve.
    return row.pad != 0 ? familyOfKey(row.rootKey) : familyOfName(row.name);
}

const char* familyName(Family family) {
    switch (family) {
    case Family::Kick:
        return "kick";
    case Family::Snare:
        return "snare";
    case Family::Stick:
        return "side stick";
    case Family::Clap:
        return "clap";
    case Family::HatClosed:
        return "closed hat";
    case Family::HatPedal:
        return "pedal hat";
    case Family::HatOpen:
        return "open hat";
    case Family::Tom:
        return "tom";
    case Family::Crash:
        return "crash";
    case Family::China:
        return "china";
    case Family::Splash:
        return "splash";
    case Family::Ride:
        return "ride";
    case Family::Bell:
        return "ride bell";
    case Family::Tambourine:
        return "tambourine";
    case Family::Cowbell:
        return "cowbell";
    case Family::None:
        break;
    }
    return "other";
}

std::vector<Deviation> compareWithReference(const std::vector<ReportRow>& kit,
                                            const std::vector<ReportRow>& reference) {
    std::vector<Deviation> out;
    for (const ReportRow* row : hardestRows(kit)) {
        const Family family = familyOf(*row);
        if (family == Family::None) {
            continue;
        }
        for (const MeasureSpec& spec : measureSpecs()) {
            if (spec.tomsOnly && family != Family::Tom) {
                continue;
            }
            // Until a reference row is found, low and high mean nothing; the flag keeps their
            // starting zeros from entering the range.
            bool any = false;
            double low = 0.0;
            double high = 0.0;
            for (const ReportRow& ref : reference) {
                // Rows that could not be read hold no measures and would distort the range.
                if (!ref.error.empty() || familyOf(ref) != family) {
                    continue;
                }
                const double v = spec.value(ref);
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
            // With no reference sound of this family there is nothing to be outside of, so the
            // measure is passed over without a deviation.
            if (!any) {
                continue;
            }
            widen(spec.tolerance, low, high);
            const double v = spec.value(*row);
            // A value exactly on a bound counts as inside. The bounds stored in the deviation are
            // the widened ones.
            if (v < low || v > high) {
                out.push_back(Deviation{family, spec.name,
                                        row->name + " " + std::to_string(row->rootKey), v, low,
                                        high});
            }
        }
    }
    return out;
}

void printDeviations(std::FILE* out, const std::vector<Deviation>& deviations) {
    for (const Deviation& d : deviations) {
        std::fprintf(out, "%-11s %-12s %-15s %10.4g  outside %.4g .. %.4g\n", familyName(d.family),
                     d.row.c_str(), d.measure.c_str(), d.value, d.low, d.high);
    }
    std::fprintf(out, "%zu measures outside\n", deviations.size());
}

std::vector<const ReportRow*> sheetRows(const std::vector<ReportRow>& rows) {
    // Offers the same choice of rows to callers outside, under the same condition on the lifetime
    // of `rows`.
    return hardestRows(rows);
}

} // namespace kitreport
