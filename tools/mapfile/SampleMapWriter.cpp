#include "SampleMapWriter.h"

#include <charconv>

namespace mapfile {

namespace {

constexpr char kClassicFields[] =
    "pad start length root name file velocities keys gains group limit";
constexpr char kAlternativeFields[] = " alternatives set mode";

// Integers and gains through std::to_chars, so that no locale can put its
// decimal comma, the map's field separator, into a number.
void appendInteger(std::string* text, int value) {
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text->append(digits, static_cast<size_t>(result.ptr - digits));
}

// Fixed notation, at most four decimals, trailing zeros trimmed down to one
// decimal: 1 -> "1.0", 0.70710678 -> "0.7071".
void appendGain(std::string* text, double gain) {
    char digits[64];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, gain, std::chars_format::fixed, 4);
    if (result.ec != std::errc()) {
        text->append("1.0"); // too large to write: the reader's default
        return;
    }
    const char* end = result.ptr;
    while (end[-1] == '0' && end[-2] != '.')
        --end;
    text->append(digits, static_cast<size_t>(end - digits));
}

void appendField(std::string* text, int value) {
    appendInteger(text, value);
    text->push_back(',');
}

} // namespace

std::string sampleMapText(const std::string& comment, const std::string& folderField,
                          const std::vector<MapRecord>& records) {
    bool hasSets = false;
    for (const MapRecord& record : records)
        hasSets = hasSets || record.set != 0;

    std::string text = "mox samples,\r\n";
    text += comment + ",\r\n";
    text += folderField + ",\r\n";
    text += kClassicFields;
    if (hasSets)
        text += kAlternativeFields;
    text += ",\r\n";
    for (const MapRecord& r : records) {
        appendField(&text, r.pad);
        text += "0,0,"; // start frame and length: the whole file
        appendField(&text, r.rootKey);
        text += r.name + "," + r.file + ",";
        appendField(&text, r.velocityLow);
        appendField(&text, r.velocityHigh);
        appendField(&text, r.keyLow);
        appendField(&text, r.keyHigh);
        appendGain(&text, r.gainLeft);
        text += ',';
        appendGain(&text, r.gainRight);
        text += ',';
        appendField(&text, r.group);
        appendField(&text, r.groupLimit);
        if (hasSets) {
            appendField(&text, r.set);
            appendField(&text, static_cast<int>(r.mode));
        }
        text += "\r\n";
    }
    return text;
}

} // namespace mapfile
