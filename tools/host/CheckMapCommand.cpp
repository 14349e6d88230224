// tamo-host check-map: reads a sample map with the module's own loader and
// explains what it read: the header, every zone field by field, where and
// why reading stopped, zones that later ones hide, the sets of alternatives,
// General MIDI drum keys left without a sound, and what the module makes of
// the map.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Common/AudioFile.h"
#include "Common/Limits.h"
#include "GmDrums.h"
#include "HostProgram.h"
#include "instrument/DrumKit.h"
#include "samples/SampleMap.h"

namespace tamohost {

namespace {

// The map the module falls back to when a kit's own map yields no zone.
constexpr char kFallbackMap[] = "Drums.smps";
// Raw field text longer than this is shown cut, with "...".
constexpr size_t kShownRawLength = 40;

// Field numbers from the loader start at 1, so both tables are indexed with the number minus 1:
// record field 7 finds entry 6, "velocity low". The order of the entries is the order in which the
// fields stand in the map, and the record table must keep kRecordFields entries.
const char* const kHeaderFieldNames[] = {"header", "free text", "sample folder", "free text"};
const char* const kRecordFieldNames[] = {"pad",     "start frame", "length",       "root key",
                                         "name",    "sample file", "velocity low", "velocity high",
                                         "key low", "key high",    "gain left",    "gain right",
                                         "group",   "group limit", "set",          "mode"};
constexpr int32_t kRecordFields = 16;

// A path of the loader (backslashes) as this system writes it.
std::string nativePath(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    // A path that begins with two backslashes loses one of them before the rest are turned, so
    // \\kits\a.wav becomes /kits/a.wav and not //kits/a.wav. A single leading backslash is kept
    // and simply turns into the root slash.
    std::string text = path.compare(0, 2, "\\\\") == 0 ? path.substr(1) : path;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
#endif
}

struct FieldSeen {
    MapField field;
    std::string text; // text fields: the characters kept
};

struct SampleSeen {
    std::string path;
    bool recognized = false;
    AudioFileFailure failure = AudioFileFailure::None;
    int32_t channels = 0;
    int32_t bits = 0;
    float rate = 0.0f;
    int32_t frames = 0;
};

// A zone's values after its fields' rules, copied from the loader's zone.
struct ZoneSeen {
    // The two flags differ: `read` says that the loader reported the zone as a whole, `accepted`
    // that it also took it. While `read` is false the values below are only their defaults and say
    // nothing about the map; the fields and the sample may be filled in all the same.
    bool read = false;
    bool accepted = false;
    int32_t pad = 0, startFrame = 0, frameCount = 0, group = 0, groupLimit = 0;
    int rootKey = 0, keyLow = 0, keyHigh = 0, velocityLow = 0, velocityHigh = 0;
    double gainLeft = 1.0, gainRight = 1.0;
    bool stereo = false;
    std::string name;
    int32_t setNumber = 0;
    AlternativeMode setMode = AlternativeMode::RoundRobin;
    SetRole setRole = SetRole::Alone;
    // Counts from 0 like the index into `zones`, and -1 means that no leader is known. The report
    // adds 1 when it prints a zone.
    int32_t leader = -1; // an alternative's (or left-out zone's) leader
    std::vector<FieldSeen> fields;
    bool hasSample = false;
    SampleSeen sample;
};

// Everything the loader tells while it reads one map.
class MapRecorder : public SampleMapObserver {
  public:
    void fieldRead(const MapField& field) override {
        FieldSeen seen{field, field.text != nullptr ? field.text : ""};
        // The text has just been copied into `seen.text`, and the pointer is cleared so that
        // nothing in the report depends on how long the loader keeps its buffer.
        seen.field.text = nullptr;
        if (field.zone < 0)
            header.push_back(seen);
        else
            zone(field.zone).fields.push_back(seen);
    }
    void sampleOpened(int32_t index, const char* path, const AudioFile& file) override {
        // The entry may not exist yet, since a sample is reported on its own and not as part of
        // zoneRead; zone() makes it on demand. The path is stored in this system's form, ready for
        // printing.
        ZoneSeen& z = zone(index);
        z.hasSample = true;
        z.sample = {nativePath(path),    file.isRecognized(),  file.failure(),
                    file.channelCount(), file.bitsPerSample(), file.sampleRate(),
                    file.frameCount()};
    }
    void zoneRead(int32_t index, const SampleZone& loaded, bool wasAccepted) override {
        ZoneSeen& z = zone(index);
        z.read = true;
        z.accepted = wasAccepted;
        z.pad = loaded.pad;
        z.startFrame = loaded.startFrame;
        z.frameCount = loaded.frameCount;
        z.group = loaded.group;
        z.groupLimit = loaded.groupLimit;
        z.rootKey = loaded.rootKey;
        z.keyLow = loaded.keyLow;
        z.keyHigh = loaded.keyHigh;
        z.velocityLow = loaded.velocityLow;
        z.velocityHigh = loaded.velocityHigh;
        z.gainLeft = loaded.gainLeft;
        z.gainRight = loaded.gainRight;
        z.stereo = loaded.stereo;
        z.name = loaded.name;
        z.setNumber = loaded.setNumber;
        z.setMode = loaded.setMode;
        z.setRole = loaded.setRole;
        // Zones name their leader by address, while the report needs its index. An accepted leader
        // is therefore entered here under its address, and a later zone of the set finds the index
        // by that address. A leader that was not accepted is never entered, so a lookup for it
        // gives -1.
        if (wasAccepted && loaded.setRole == SetRole::Leader)
            leaders[&loaded] = index;
        if (loaded.leader != nullptr) {
            const auto found = leaders.find(loaded.leader);
            z.leader = found != leaders.end() ? found->second : -1;
        }
    }
    void mapEnded(const MapStop& ended, int32_t accepted) override {
        stop = ended;
        zonesAccepted = accepted;
    }

    // Gives the entry for a zone and grows the list up to it when needed, with default entries in
    // any gap. The index must not be negative, so header fields are sorted out before the call.
    // Growing can move the entries: a reference from an earlier call must not be used after the
    // next one.
    ZoneSeen& zone(int32_t index) {
        if (size_t(index) >= zones.size())
            zones.resize(size_t(index) + 1);
        return zones[size_t(index)];
    }

    std::vector<FieldSeen> header;
    std::vector<ZoneSeen> zones; // the last one may hold only the fields after the map's end
    std::map<const SampleZone*, int32_t> leaders; // leaders are kept until the load ends
    MapStop stop;
    int32_t zonesAccepted = 0;
};

// Writes the report from what the recorder saw and the map's bytes.
class MapExplainer {
  public:
    MapExplainer(const MapRecorder& seen, const std::string& bytes, std::ostream& out)
        : seen_(seen), bytes_(bytes), out_(out) {}

    std::string where(int64_t offset) const {
        int line = 1;
        int column = 1;
        for (int64_t i = 0; i < offset && size_t(i) < bytes_.size(); ++i) {
            if (bytes_[size_t(i)] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + " column " + std::to_string(column) + " (byte " +
               std::to_string(offset) + ")";
    }

    // The bytes the field took, without its comma and trailing line breaks.
    std::string raw(const MapField& field) const {
        // Both ends are held within the bytes that were read, so a field reaching past them yields
        // a shorter or empty string. Blanks in front of the text are kept; only those at its end
        // are trimmed.
        const size_t begin = std::min(size_t(field.begin), bytes_.size());
        size_t end = std::min(size_t(field.end), bytes_.size());
        if (field.ending == MapFieldEnd::Comma && end > begin && bytes_[end - 1] == ',')
            --end;
        while (end > begin && std::string(" \t\r\n").find(bytes_[end - 1]) != std::string::npos)
            --end;
        return std::string(bytes_, begin, end - begin);
    }

    static std::string shown(const std::string& text) {
        std::string out;
        for (const char c : text) {
            if (c == '\r' || c == '\n' || c == '\t')
                out += ' ';
            else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
                out += '?';
            else
                out += c;
        }
        if (out.size() > kShownRawLength)
            out = out.substr(0, kShownRawLength) + "...";
        return "'" + out + "'";
    }

    // Characters of `raw` that the field's reader drops (blanks and line breaks aside).
    static std::string dropped(const std::string& raw, bool textField, bool realField) {
        // Repeats the readers' rules for which characters count, so it has to change together with
        // them. Each dropped character is listed once, in the order met: a whole-number field
        // "3x6yx" gives "xy", and a gain "1.5dB" gives "dB" because only real fields keep the
        // point.
        std::string out;
        for (const char c : raw) {
            const bool digit = c >= '0' && c <= '9';
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            bool kept = digit || (realField && c == '.');
            if (textField)
                kept = digit || letter || c == '.' || c == ':' || c == '\\' || c == ' ';
            if (!kept && c != ' ' && c != '\r' && c != '\n' && c != '\t' &&
                out.find(c) == std::string::npos)
                out += c;
        }
        return out;
    }

    static std::string endingNote(const FieldSeen& seen) {
        // The limit is taken from the length of the text that was kept, as a field that ran over
        // holds just that many characters. A field that ended at its comma gives an empty note,
        // which the caller leaves out.
        switch (seen.field.ending) {
        case MapFieldEnd::Limit:
            return "ran over its limit of " + std::to_string(seen.text.size()) +
                   " characters: the rest starts the next field, so every later field moves by one";
        case MapFieldEnd::Hyphen:
            return "a '-' ends the number (negative numbers cannot be written): the rest starts "
                   "the next field, so every later field moves by one";
        case MapFieldEnd::TooLong:
            return "more than 10 characters end the number: the rest starts the next field, so "
                   "every later field moves by one";
        case MapFieldEnd::EndOfText:
            return "the text ends inside this field";
        case MapFieldEnd::Comma:
            break;
        }
        return "";
    }

    // One line: the field's number and name, its text as written, what was
    // read from it when that differs, and notes.
    void field(const char* name, const FieldSeen& seen, bool textField, bool realField,
               const std::string& value, const std::string& note) const {
        // An empty `value` means that there is nothing to add to the text as written. The widths
        // in the format are minimums, not cuts; the line start still fits its buffer because
        // shown() gives at most 45 characters (40, the dots and two quotes) and the names are
        // short.
        const std::string rawText = raw(seen.field);
        char start[160];
        std::snprintf(start, sizeof start, "  %2d %-14s %-20s", int(seen.field.field), name,
                      shown(rawText).c_str());
        std::string line = start;
        if (!value.empty() && value != rawText)
            line += " read as " + (textField ? shown(value) : value);
        std::string notes = note;
        const std::string ending = endingNote(seen);
        if (!ending.empty())
            notes += (notes.empty() ? "" : "; ") + ending;
        const std::string drop = dropped(rawText, textField, realField);
        if (!drop.empty() && seen.field.ending != MapFieldEnd::Limit &&
            seen.field.ending != MapFieldEnd::Hyphen)
            notes += (notes.empty() ? "" : "; ") + std::string("dropped: ") + drop;
        if (!notes.empty())
            line += "  [" + notes + "]";
        // The columns are padded with blanks, so a field without notes would otherwise end in
        // them. The field number is part of the line, so there is always a character to cut after.
        out_ << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }

    void header() const {
        out_ << "header\n";
        for (const FieldSeen& seen : seen_.header) {
            const int index = seen.field.field;
            const char* name = index >= 1 && index <= 4 ? kHeaderFieldNames[index - 1] : "?";
            std::string note;
            // The comparison uses the characters the reader kept, not the bytes in the file. What
            // the reader dropped is listed by field() as its own note.
            if (index == 1 && seen.text != "mox samples")
                note = "must be exactly 'mox samples'";
            if (index == 4 && declaresAlternatives())
                note = "declares alternatives: every zone carries a set and a mode";
            field(name, seen, true, false, seen.text, note);
        }
    }

    // The loader read a set field: the header declared alternatives.
    bool declaresAlternatives() const {
        // Judges by what was read, not by the header's text. A map that stops before any zone
        // reaches field 15 therefore answers false, even when its header asks for alternatives.
        for (const ZoneSeen& zone : seen_.zones)
            if (fieldOf(zone, 15) != nullptr)
                return true;
        return false;
    }

    // The loader's numbers are never printed as negative: a negative value stands for a field that
    // held no number. real() treats gains in the same way.
    static std::string number(int32_t value) { return value < 0 ? "none" : std::to_string(value); }

    static std::string real(float value) {
        if (value < 0.0f)
            return "none";
        char text[32];
        // "%g" gives up to six significant digits and no trailing zeros: 44100 prints as "44100"
        // and 0.5 as "0.5". recordField compares values in this printed form, so two gains that
        // differ only beyond the sixth digit count as equal.
        std::snprintf(text, sizeof text, "%g", double(value));
        return text;
    }

    static std::string sampleText(const SampleSeen& sample) {
        // For an unrecognized file the format values mean nothing, so only the reason is given. A
        // file can also be recognized and still fail; then its format is shown first and the
        // failure after it, which tells what kind of file was refused.
        if (!sample.recognized)
            return sample.path + ": " + audioFileFailureText(sample.failure);
        std::string text =
            sample.path + ": " + std::to_string(sample.bits) + "-bit " +
            (sample.channels == 1   ? "mono"
             : sample.channels == 2 ? "stereo"
                                    : std::to_string(sample.channels) + " channels") +
            " " + real(sample.rate) + " Hz, " + std::to_string(sample.frames) + " frames";
        if (sample.failure != AudioFileFailure::None)
            text += std::string(": ") + audioFileFailureText(sample.failure);
        return text;
    }

    // Returns null when the zone ended before that field. The pointer leads into the zone's own
    // list and is good only as long as that list does not change.
    static const FieldSeen* fieldOf(const ZoneSeen& zone, int32_t number) {
        for (const FieldSeen& seen : zone.fields)
            if (seen.field.field == number)
                return &seen;
        return nullptr;
    }

    // The value and the rule's outcome of one record field.
    void recordField(const ZoneSeen& zone, const FieldSeen& seen) const {
        const MapField& f = seen.field;
        const int index = f.field;
        const char* name =
            index >= 1 && index <= kRecordFields ? kRecordFieldNames[index - 1] : "?";
        const bool textField = index == 5 || index == 6;
        const bool realField = index == 11 || index == 12;
        std::string value = textField ? seen.text : realField ? real(f.real) : number(f.integer);
        // "1.0" reads as 1 and "007" as 7: only a different value is worth a word.
        if (!textField && (realField ? real(std::strtof(raw(f).c_str(), nullptr)) == value
                                     : number(std::atoi(raw(f).c_str())) == value))
            value.clear();
        std::string note;
        if (zone.read) {
            switch (index) {
            case 1:
                if (f.integer > kPadCount)
                    note = "pad " + std::to_string(f.integer) + " never plays (pads 1.." +
                           std::to_string(kPadCount) + ")";
                break;
            case 3:
                note = "not used: the file decides the length";
                break;
            case 6:
                if (zone.hasSample)
                    note = sampleText(zone.sample);
                break;
            case 8: {
                // The two velocity fields stand or fall together, so the pair is judged here, at
                // the second one, and field 7 gets no note of its own. If either written value
                // differs from what the zone ended up with, the loader did not keep the pair and
                // the rule is spelled out.
                note = "velocities " + std::to_string(zone.velocityLow) + ".." +
                       std::to_string(zone.velocityHigh);
                const FieldSeen* low = fieldOf(zone, 7);
                if (low == nullptr || low->field.integer != zone.velocityLow ||
                    f.integer != zone.velocityHigh)
                    note += " (kept only when both lie in 1..127 and low <= high)";
                break;
            }
            case 10: {
                // As with the velocities, the pair is judged at its second field. A high key above
                // 127 does not count as refused: 200 is compared as 127, and if the zone has 127
                // only the remark about higher keys is added. The root key takes part in the rule
                // as well.
                note = "keys " + std::to_string(zone.keyLow) + ".." + std::to_string(zone.keyHigh);
                const FieldSeen* low = fieldOf(zone, 9);
                if (low == nullptr || low->field.integer != zone.keyLow ||
                    std::min(f.integer, 127) != zone.keyHigh)
                    note += " (kept only when 1 <= low <= root key <= high)";
                else if (f.integer > 127)
                    note += " (there are no higher keys)";
                break;
            }
            case 11:
            case 12: {
                // Written as a negated "within range" test so that a NaN, for which every
                // comparison is false, also gets the note. Both limits are exclusive, and a
                // missing gain, which is negative, falls under the same rule.
                if (!(f.real > 0.0f && double(f.real) < kZoneGainLimit))
                    note = "gain 1 instead (kept only above 0 and below " +
                           real(float(kZoneGainLimit)) + ")";
                break;
            }
            case 14:
                // The group is explained at its limit field because the limit decides whether it
                // matters: with a limit of 0 neither branch gives a note, whatever the group
                // number. Groups count from 0 here, unlike pads and zones.
                if (zone.groupLimit > 0 && zone.group >= kVoiceGroupCount)
                    note = "group " + std::to_string(zone.group) + " does not exist (0.." +
                           std::to_string(kVoiceGroupCount - 1) + "): the zone joins no group";
                else if (zone.groupLimit > 0)
                    note = "group " + std::to_string(zone.group) + ", at most " +
                           std::to_string(zone.groupLimit) + " sounding";
                break;
            case 15:
                note = setNote(zone);
                break;
            case 16:
                // Shows the zone's own mode first. Only the leader's mode decides how the set
                // plays, so a member that asks for another one gets the leader's added in
                // brackets.
                note = modeText(zone.setMode);
                if (zone.setRole != SetRole::Leader && zone.leader >= 0 &&
                    seen_.zones[size_t(zone.leader)].setMode != zone.setMode)
                    note += std::string(" (the set plays as its leader says: ") +
                            modeText(seen_.zones[size_t(zone.leader)].setMode) + ")";
                break;
            default:
                break;
            }
        } else if (index == 6 && zone.hasSample) {
            note = sampleText(zone.sample);
        }
        field(name, seen, textField, realField, value, note);
    }

    static const char* modeText(AlternativeMode mode) {
        return mode == AlternativeMode::Random ? "random" : "round robin";
    }

    std::string setNote(const ZoneSeen& zone) const {
        const std::string set = "set " + std::to_string(zone.setNumber);
        const std::string leader = "zone " + std::to_string(zone.leader + 1);
        switch (zone.setRole) {
        case SetRole::Alone:
            return "in no set";
        case SetRole::Leader:
            return "leads " + set + ": its cells play the set";
        case SetRole::Alternative:
            return "an alternative in " + set + ", led by " + leader + "; enters no cells";
        case SetRole::LeftOut:
            return "left out: " + set + " already holds " + std::to_string(kMaxAlternatives) +
                   " zones";
        }
        return "";
    }

    void zone(int32_t index, const ZoneSeen& zone) const {
        // The section's place is the start of its first field, so an entry without fields cannot
        // be printed.
        if (zone.fields.empty())
            return;
        const int64_t first = zone.fields.front().field.begin;
        out_ << "\nzone " << index + 1 << " at " << where(first) << "\n";
        for (const FieldSeen& seen : zone.fields)
            recordField(zone, seen);
        if (!zone.read)
            return;
        // The order of the tests matters: left-out zones and alternatives are accepted too, but
        // they enter no cells. They must be caught before the plain accepted case, which would
        // print keys and velocities as if the zone answered to them.
        if (zone.accepted && zone.setRole == SetRole::LeftOut) {
            out_ << "  => left out of set " << zone.setNumber << ", never played\n";
        } else if (zone.accepted && zone.setRole == SetRole::Alternative) {
            out_ << "  => alternative of zone " << zone.leader + 1 << ", " << zone.frameCount
                 << " frames " << (zone.stereo ? "stereo" : "mono") << " at the host's rate\n";
        } else if (zone.accepted) {
            out_ << "  => pad " << zone.pad + 1 << ", keys " << zone.keyLow << ".." << zone.keyHigh
                 << ", velocities " << zone.velocityLow << ".." << zone.velocityHigh << ", "
                 << zone.frameCount << " frames " << (zone.stereo ? "stereo" : "mono")
                 << " at the host's rate\n";
        } else {
            out_ << "  => not accepted: the map stops here\n";
        }
    }

    // The first field before the stop that pushed the later fields along.
    void shiftBefore(const MapStop& stop) const {
        // Walks the fields in reading order up to the stop and reports only the first that ended
        // early, since that one can explain the errors after it. If field 2 is written "-5", the
        // '-' ends it, the 5 is read as field 3 and the real length as field 4. A stop in the
        // header has a negative zone, so nothing is searched.
        for (size_t z = 0; z < seen_.zones.size() && int32_t(z) <= stop.zone; ++z) {
            for (const FieldSeen& seen : seen_.zones[z].fields) {
                const MapFieldEnd ending = seen.field.ending;
                if (ending != MapFieldEnd::Limit && ending != MapFieldEnd::Hyphen &&
                    ending != MapFieldEnd::TooLong)
                    continue;
                if (int32_t(z) == stop.zone && seen.field.field >= stop.field)
                    return;
                out_ << "  note: zone " << z + 1 << " field " << seen.field.field << " ("
                     << kRecordFieldNames[seen.field.field - 1] << ") at "
                     << where(seen.field.begin)
                     << " did not end at its comma, so the fields after it were read one place "
                        "later\n";
                return;
            }
        }
    }

    void stop(const std::string& mapPath) const {
        const MapStop& stop = seen_.stop;
        out_ << "\n";
        // On a clean end `stop.zone` is the number of zones before it and is printed as it is; on
        // a failure it is the index of the failing zone and gets 1 added. After three zones it is
        // 3, which is also the index of the entry holding any leftover fields.
        if (stop.reason == MapFailure::None) {
            out_ << "end: the map ends after zone " << stop.zone << "\n";
            if (size_t(stop.zone) < seen_.zones.size()) {
                const ZoneSeen& rest = seen_.zones[size_t(stop.zone)];
                if (!rest.fields.empty() && !raw(rest.fields.front().field).empty())
                    out_ << "  ignored at the end: " << shown(raw(rest.fields.front().field))
                         << "\n";
            }
            return;
        }
        out_ << "stopped: ";
        // Field 0 marks a failure of the map as a whole, which has no place in the text. The map's
        // path is named instead, and no search for shifted fields follows.
        if (stop.field == 0) {
            out_ << mapPath << ": " << mapFailureText(stop.reason) << "\n";
            return;
        }
        // A negative zone means the header. The field number is clamped before it picks a name, so
        // a number outside the table shows the nearest name and cannot index past the end.
        if (stop.zone < 0)
            out_ << "header field " << stop.field << " ("
                 << kHeaderFieldNames[std::clamp(stop.field, 1, 4) - 1] << ")";
        else
            out_ << "zone " << stop.zone + 1 << " field " << stop.field << " ("
                 << kRecordFieldNames[std::clamp(stop.field, 1, kRecordFields) - 1] << ")";
        out_ << " at " << where(stop.offset) << ": " << mapFailureText(stop.reason);
        if (stop.reason == MapFailure::SampleRefused)
            out_ << ": " << audioFileFailureText(stop.sample);
        out_ << "\n";
        shiftBefore(stop);
    }

    // For every cell, the zone that owns it (-1: none), as the loader enters
    // them: zones alone and leaders, later ones winning.
    std::vector<int> cellOwners() const {
        // Replays the loader's entries with zone indices instead of zone pointers. Key 36 at
        // velocity 100 is cell 36 * kMidiVelocityCount + 100, the same layout as the key map.
        // Zones are taken in map order and simply overwrite, which is what makes the later one
        // win; both ranges include their ends.
        std::vector<int> owner(size_t(kKeyMapCells), -1);
        for (size_t z = 0; z < seen_.zones.size(); ++z) {
            const ZoneSeen& zone = seen_.zones[z];
            // Alternatives and left-out zones have key and velocity ranges too. Entering them
            // would take cells from their own leader and make it look hidden.
            if (!entersCells(zone))
                continue;
            for (int key = zone.keyLow; key <= zone.keyHigh; ++key)
                for (int velocity = zone.velocityLow; velocity <= zone.velocityHigh; ++velocity)
                    owner[size_t(key * kMidiVelocityCount + velocity)] = int(z);
        }
        return owner;
    }
    static bool entersCells(const ZoneSeen& zone) {
        return zone.accepted && (zone.setRole == SetRole::Alone || zone.setRole == SetRole::Leader);
    }

    // Zones accepted and entered, then hidden from every cell by later ones.
    void hidden(const std::vector<int>& owner) const {
        std::vector<std::string> hiddenZones;
        // A zone is hidden when its index is left in no cell at all; holding a single cell keeps
        // it off the list. Zones that never enter cells are passed over first, as they would all
        // look hidden.
        for (size_t z = 0; z < seen_.zones.size(); ++z)
            if (entersCells(seen_.zones[z]) &&
                std::find(owner.begin(), owner.end(), int(z)) == owner.end())
                hiddenZones.push_back("zone " + std::to_string(z + 1) + " (" + seen_.zones[z].name +
                                      ")");
        list("hidden: zones covered entirely by later zones, never played", hiddenZones);
    }

    // Each set: the cells its leader holds, its members in the order they
    // play, its mode, and what of the members' own fields does not count.
    void sets(const std::vector<int>& owner) const {
        bool first = true;
        for (size_t z = 0; z < seen_.zones.size(); ++z) {
            const ZoneSeen& lead = seen_.zones[z];
            if (!lead.accepted || lead.setRole != SetRole::Leader)
                continue;
            if (first)
                out_ << "sets of alternatives:\n";
            first = false;
            // Counts the cells the leader still holds, which can be fewer than its ranges suggest.
            // Keys 36..37 with velocities 1..127 make 254 cells; if a later zone takes all of key
            // 37, 127 remain.
            const auto cells = std::count(owner.begin(), owner.end(), int(z));
            out_ << "  set " << lead.setNumber << " (" << modeText(lead.setMode)
                 << "), led by zone " << z + 1 << " (" << lead.name << "): pad " << lead.pad + 1
                 << ", keys " << lead.keyLow << ".." << lead.keyHigh << " x velocities "
                 << lead.velocityLow << ".." << lead.velocityHigh << ", " << cells << " cell"
                 << (cells == 1 ? "" : "s");
            if (cells == 0)
                out_ << " (hidden by later zones: the set never plays)";
            out_ << "\n";
            std::vector<std::string> members{"zone " + std::to_string(z + 1)};
            std::vector<std::string> leftOut;
            std::vector<std::string> differ;
            // Members are looked for only after the leader, which the loader reports before the
            // zones that refer to it. Left-out zones carry the same leader index and are split off
            // into a list of their own, so the member count covers only zones that play.
            for (size_t m = z + 1; m < seen_.zones.size(); ++m) {
                const ZoneSeen& member = seen_.zones[m];
                if (!member.accepted || member.leader != int32_t(z))
                    continue;
                const std::string name = "zone " + std::to_string(m + 1);
                if (member.setRole == SetRole::LeftOut) {
                    leftOut.push_back(name);
                    continue;
                }
                members.push_back(name);
                // Collects the member's fields that differ from the leader's and so have no
                // effect. Group and limit count as one item, because one means little without the
                // other.
                std::vector<std::string> fields;
                if (member.pad != lead.pad)
                    fields.push_back("pad " + std::to_string(member.pad + 1));
                if (member.group != lead.group || member.groupLimit != lead.groupLimit)
                    fields.push_back("group " + std::to_string(member.group) + " limit " +
                                     std::to_string(member.groupLimit));
                if (member.keyLow != lead.keyLow || member.keyHigh != lead.keyHigh)
                    fields.push_back("keys " + std::to_string(member.keyLow) + ".." +
                                     std::to_string(member.keyHigh));
                if (member.velocityLow != lead.velocityLow ||
                    member.velocityHigh != lead.velocityHigh)
                    fields.push_back("velocities " + std::to_string(member.velocityLow) + ".." +
                                     std::to_string(member.velocityHigh));
                if (member.setMode != lead.setMode)
                    fields.push_back(std::string("mode ") + modeText(member.setMode));
                if (fields.empty())
                    continue;
                std::string text = name + ":";
                for (size_t f = 0; f < fields.size(); ++f)
                    text += (f == 0 ? " " : ", ") + fields[f];
                differ.push_back(text);
            }
            out_ << "    " << members.size() << " member" << (members.size() == 1 ? "" : "s")
                 << ":";
            for (const std::string& member : members)
                out_ << " " << member;
            out_ << "\n";
            if (!leftOut.empty()) {
                out_ << "    left out, beyond " << kMaxAlternatives << " members:";
                for (const std::string& name : leftOut)
                    out_ << " " << name;
                out_ << "\n";
            }
            for (const std::string& text : differ)
                out_ << "    " << text << " differs from the leader; the set plays with the "
                     << "leader's pad, group and cells\n";
        }
    }

    // Items after a heading, wrapped at about 90 columns.
    void list(const char* heading, const std::vector<std::string>& items) const {
        if (items.empty())
            return;
        out_ << heading << ":";
        // Starting at a full column forces a line break before the first item, so the heading
        // stands alone. After a break one blank is already written, hence column 1. At column 80
        // an item of 10 characters would reach 91 and moves to the next line; an item longer than
        // a line still gets one to itself.
        size_t column = 90;
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
            if (column + 1 + item.size() > 90) {
                out_ << "\n ";
                column = 1;
            }
            out_ << " " << item;
            column += 1 + item.size();
        }
        out_ << "\n";
    }

    // General MIDI drum keys with no playable zone at some or all velocities.
    void silentKeys(SampleZone* const* table) const {
        // Reads the key map the loader filled, not the replayed owners, so it shows what a note
        // really finds. A cell whose zone has a pad outside 0..kPadCount - 1 counts as silent,
        // since such a pad never plays.
        std::vector<std::string> none;
        std::vector<std::string> partly;
        for (int key = mapfile::kFirstGmStandardKey; key <= mapfile::kLastGmStandardKey; ++key) {
            int sounding = 0;
            int firstSilent = 0;
            int lastSilent = 0;
            for (int velocity = 1; velocity <= 127; ++velocity) {
                const SampleZone* zone = table[key * kMidiVelocityCount + velocity];
                if (zone != nullptr && zone->pad >= 0 && zone->pad < kPadCount) {
                    ++sounding;
                } else {
                    // Velocities start at 1, so 0 can mean "none found yet". Only the first and
                    // last silent velocity are kept, and sounding ones may lie between them:
                    // silence at 1..20 and 120..127 is reported as between 1 and 127.
                    if (firstSilent == 0)
                        firstSilent = velocity;
                    lastSilent = velocity;
                }
            }
            const std::string name = std::to_string(key) + " " + mapfile::gmDrum(key)->name;
            if (sounding == 0)
                none.push_back(name);
            else if (sounding < 127)
                partly.push_back(name + " (silent between velocities " +
                                 std::to_string(firstSilent) + " and " +
                                 std::to_string(lastSilent) + ")");
        }
        list("General MIDI drum keys without a sound", none);
        list("General MIDI drum keys silent at some velocities", partly);
    }

    void outcome(const std::string& mapFileName) const {
        out_ << "\nmodule: ";
        // Counts accepted zones, not playable ones, so a map whose zones all name a pad that never
        // plays still counts as played. The name of the fallback map is compared exactly,
        // including upper and lower case.
        if (seen_.zonesAccepted > 0) {
            out_ << "plays this map (" << seen_.zonesAccepted << " zone"
                 << (seen_.zonesAccepted == 1 ? "" : "s") << ")\n";
        } else if (mapFileName == kFallbackMap) {
            out_ << "finds no zone in the fallback map: every note is silent\n";
        } else {
            out_ << "finds no zone in this map and plays \"" << kFallbackMap << "\" instead\n";
        }
    }

  private:
    // The recorder, the bytes and the stream are only referred to and must outlive the explainer.
    // The recorder must also have its whole load behind it, since the methods take its lists as
    // final.
    const MapRecorder& seen_;
    const std::string& bytes_;
    std::ostream& out_;
};

// The folder as the module's loader writes paths: backslashes, no trailing one.
std::string moduleStyleFolder(const std::filesystem::path& folder) {
    std::string text = folder.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    // Stops at one character, so the root folder stays "\" and does not become empty. The result
    // for "/kits/rock/" is "\kits\rock"; nativePath turns such paths back for display.
    while (text.size() > 1 && text.back() == '\\')
        text.pop_back();
    return text;
}

// For scripts: each key's pads, as the key map holds them, with the
// parameter that routes the pad to an output.
void printKeyPads(SampleZone* const* table, std::ostream& out) {
    for (int key = 0; key < kMidiKeyCount; ++key) {
        std::vector<int32_t> pads;
        // Velocity 0 is left out. A pad is listed once per key, in the order of the lowest
        // velocity that reaches it, and keys without a playable pad print nothing. The pad is
        // printed from 1, while the parameter is counted from the pad's own 0-based number.
        for (int velocity = 1; velocity < kMidiVelocityCount; ++velocity) {
            const SampleZone* zone = table[key * kMidiVelocityCount + velocity];
            if (zone != nullptr && zone->pad >= 0 && zone->pad < kPadCount &&
                std::find(pads.begin(), pads.end(), zone->pad) == pads.end())
                pads.push_back(zone->pad);
        }
        for (const int32_t pad : pads)
            out << key << " " << pad + 1 << " " << kParamPadOutput + pad << "\n";
    }
}

} // namespace

int runCheckMap(const HostOptions& options, const HostConsole& console) {
    std::error_code failure;
    const std::filesystem::path mapPath = std::filesystem::absolute(options.mapPath, failure);
    // The map is read here a second time, apart from the loader, so that the report can quote it.
    // Binary mode matters: the loader's offsets are used as positions in these bytes, and a
    // translation of line ends would shift each one after the first line.
    std::ifstream file(mapPath, std::ios::binary);
    if (failure || !file) {
        console.err << "tamo-host: cannot open map " << options.mapPath << "\n";
        return kExitFailure;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());

    // The map's folder stands for the module's: relative sample folders are
    // taken from there, as for a map beside the module.
    const std::string folder = moduleStyleFolder(mapPath.parent_path());
    const std::string loaderPath = moduleStyleFolder(mapPath);
    MapRecorder recorder;
    // The loader fills this table with zones, which must be given back with releaseZones on each
    // way out. The recorder holds copies of their values, but silentKeys and printKeyPads follow
    // the pointers and have to run before the release.
    std::vector<SampleZone*> table(size_t(kKeyMapCells), nullptr);
    loadSampleMapFile(loaderPath.c_str(), folder.c_str(), table.data(), double(options.sampleRate),
                      &recorder);

    std::ostream& out = console.out;
    // The output for scripts holds nothing but the key lines, so this path leaves before any
    // heading is written. The lines are printed even if the map stopped early; the exit code tells
    // the script about that.
    if (options.mapPads) {
        printKeyPads(table.data(), out);
        releaseZones(table.data());
        return recorder.stop.reason == MapFailure::None ? kExitOk : kExitFailure;
    }
    const std::string fileName = mapPath.filename().string();
    out << "map: " << options.mapPath << " (" << bytes.size() << " bytes), read at "
        << options.sampleRate << " Hz\n";
    const std::string stem = mapPath.stem().string();
    if (mapPath.extension() == ".txt")
        out << "plays for a program named \"" << stem << "\" with this map beside the module\n";
    out << "\n";

    const MapExplainer explain(recorder, bytes, out);
    explain.header();
    // Entries that the loader never reported as a whole zone get no section. This covers the
    // fields after the map's end, which stop() shows as ignored text.
    for (size_t z = 0; z < recorder.zones.size(); ++z)
        if (recorder.zones[z].read)
            explain.zone(int32_t(z), recorder.zones[z]);
    explain.stop(options.mapPath);
    out << "\n";
    const std::vector<int> owner = explain.cellOwners();
    explain.hidden(owner);
    explain.sets(owner);
    explain.silentKeys(table.data());
    explain.outcome(fileName);
    releaseZones(table.data());
    // Success means that the loader reached the map's end without a failure. Hidden zones, silent
    // keys or even a map without any zone are only told in the report and do not change the exit
    // code.
    return recorder.stop.reason == MapFailure::None ? kExitOk : kExitFailure;
}

} // namespace tamohost
